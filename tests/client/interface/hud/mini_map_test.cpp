// The mini-map in the corner of the HUD: framed to the level's sector of the
// world map, it shows the squad's markers where the mercenaries stand and
// moves them as they walk; a level with its own picture is framed to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "client/interface/combat_hud.h"
#include "client/interface/mini_map.h"
#include "client/interface/satellite.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/side_relations.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "tools/dds/dds_writer.h"

namespace {

using Client::Interface::CStrategicMapSatellite;
using hud_test::CombatHudTest;

class MiniMapTest : public CombatHudTest {
 protected:
  CStrategicMapSatellite& Map() const { return *m_hud->GetMiniMap()->GetSatellite(); }
  // The squad member's marker as the last frame drew it; false for none.
  bool Drawn(int32_t member, CUIPoint& at) const {
    const int32_t id = Character(member).GetId();
    for (const auto& drawn : Map().GetDrawnCharacters()) {
      if (drawn.id != id) continue;
      at = drawn.point;
      return true;
    }
    return false;
  }
  // The view eases towards its zoom and centre as it is drawn.
  void FrameAndDraw(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
      Frame();
      Render();
    }
  }
};

TEST_F(MiniMapTest, TheSectorFramedShowsTheSquadWhereItStandsAndFollowsAWalk) {
  const std::array<float, 4>& area = m_instance->GetPlacement().GetArea();
  m_hud->SetLevelBounds(area[0], area[1], area[2], area[3]);
  FrameAndDraw(60);
  EXPECT_FLOAT_EQ(Map().GetTargetZoom(), 35.0f);
  EXPECT_EQ(Map().GetOptions(), Client::Interface::CMiniMap::kOptions);
  // Without the game's records of who is seen, the map shows the player's
  // own side only: the three mercenaries, not the raider.
  ASSERT_EQ(Map().GetDrawnCharacters().size(), 3u);
  const Logic::KS::CLevelMapPlacement& placement = m_instance->GetPlacement();
  for (int32_t member = 0; member < 3; ++member) {
    CUIPoint at;
    ASSERT_TRUE(Drawn(member, at)) << member;
    const CUIPoint expected =
        Map().Project(placement.LevelToMap(Member(member).GetPlayer().GetPosition()), false, false);
    EXPECT_EQ(at.x, expected.x) << member;
    EXPECT_EQ(at.y, expected.y) << member;
    EXPECT_TRUE(at.x > 0 && at.y > 0 && at.x < Map().GetRect().Width() && at.y < Map().GetRect().Height()) << member;
  }

  // The first mercenary walks east; its marker goes with it, the others
  // stay where they were.
  CUIPoint before, still;
  ASSERT_TRUE(Drawn(0, before));
  ASSERT_TRUE(Drawn(1, still));
  const CMatVector3 from = Member(0).GetPlayer().GetPosition();
  ASSERT_TRUE(Member(0).QueueGoto(from + CMatVector3(60.0f, 0.0f, 0.0f), 0, 1.5f));
  Frames(300);
  FrameAndDraw(2);
  const CMatVector3 to = Member(0).GetPlayer().GetPosition();
  ASSERT_GT(to.x, from.x + 30.0f) << "the mercenary walked";
  CUIPoint after, stayed;
  ASSERT_TRUE(Drawn(0, after));
  ASSERT_TRUE(Drawn(1, stayed));
  const CUIPoint expected = Map().Project(placement.LevelToMap(to), false, false);
  EXPECT_EQ(after.x, expected.x);
  EXPECT_EQ(after.y, expected.y);
  EXPECT_NE(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y));
  EXPECT_EQ(std::make_pair(stayed.x, stayed.y), std::make_pair(still.x, still.y));
}

TEST_F(MiniMapTest, ALevelWithItsOwnPictureIsFramedToItsWidth) {
  // A level 2880 units wide: the zoom that shows it whole is 50, and it may
  // go from half of that to a little over 1.2 times.
  struct Case {
    float request;
    float zoom;
  };
  m_hud->SetLevelBoundsWithImage(0.0f, 0.0f, 2880.0f, 2880.0f, "map_tutorial_kst");
  EXPECT_FLOAT_EQ(Map().GetTargetZoom(), 50.0f);
  EXPECT_FLOAT_EQ(Map().GetMapSize().x, 2880.0f);
  for (const Case& c : {Case{100.0f, 60.001f}, Case{1.0f, 25.0f}, Case{40.0f, 40.0f}}) {
    Map().SetZoom(c.request);
    EXPECT_FLOAT_EQ(Map().GetTargetZoom(), c.zoom) << c.request;
  }
  // Framed to a sector again, the world map's size comes back.
  m_hud->SetLevelBounds(1000.0f, 1000.0f, 1200.0f, 1200.0f);
  EXPECT_FLOAT_EQ(Map().GetMapSize().x, Client::Interface::CMiniMap::kMapSize);
  EXPECT_FLOAT_EQ(Map().GetTargetZoom(), 35.0f);
}

// The map's picture comes through the square at its own colours times the
// pulse colour (240 to 250 by day; 70 to 80, 100 to 110, 200 to 210 at
// night), never brighter than the picture: a picture of one flat colour,
// framed as a level's own, is measured inside the square, away from the
// squad's marks and below the monitor's scan lines.
TEST_F(MiniMapTest, ThePictureIsDrawnAtItsOwnColoursTimesThePulse) {
  constexpr uint8_t kFlat[3] = {96, 144, 64};  // red, green, blue
  constexpr uint32_t kSide = 64;
  Kit::Dds::Texture picture;
  picture.width = picture.height = kSide;
  std::vector<uint8_t> texels(kSide * kSide * 4);
  for (size_t i = 0; i < texels.size(); i += 4) {
    texels[i] = kFlat[2];
    texels[i + 1] = kFlat[1];
    texels[i + 2] = kFlat[0];
    texels[i + 3] = 255;
  }
  picture.levels = {{texels}};
  const std::vector<uint8_t> bytes = Kit::Dds::WriteDds(picture);
  ASSERT_FALSE(bytes.empty());
  std::ofstream(m_folder / "flat_map.dds", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::array<float, 4>& area = m_instance->GetPlacement().GetArea();
  m_hud->SetLevelBoundsWithImage(area[0], area[1], area[2], area[3], "flat_map.dds");
  ASSERT_NE(Map().GetLevelPicture(), nullptr);
  // The view eases in to the level's zoom.
  FrameAndDraw(90);

  struct Case {
    int32_t preset;
    float low[3];   // the pulse colour's least, over 255
    float high[3];  // and most
  };
  const Case cases[] = {
      {0, {240.0f, 240.0f, 240.0f}, {250.0f, 250.0f, 250.0f}},
      {Client::Interface::CCombatHUD::kNightLighting, {70.0f, 100.0f, 200.0f}, {80.0f, 110.0f, 210.0f}}};
  for (const Case& c : cases) {
    m_hud->SetLightingPreset(c.preset);
    FrameAndDraw(3);
    const std::vector<uint32_t> pixels = Render();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(hud_test::kWidth * hud_test::kHeight));
    // A box about the square's middle, where the camera's target is and so
    // inside the level's picture; the marks drawn there are left out.
    const CUIRect& square = Map().GetRect();
    const int32_t cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;
    std::vector<int32_t> channels[3];
    for (int32_t y = cy - 40; y < cy + 40; ++y) {
      for (int32_t x = cx - 60; x < cx + 60; ++x) {
        const bool nearMark =
            std::any_of(Map().GetDrawnCharacters().begin(), Map().GetDrawnCharacters().end(), [&](const auto& drawn) {
              const int32_t dx = square.left + drawn.point.x - x;
              const int32_t dy = square.top + drawn.point.y - y;
              return dx * dx + dy * dy < 14 * 14;
            });
        if (nearMark) continue;
        const uint32_t pixel = pixels[static_cast<size_t>(y) * hud_test::kWidth + static_cast<size_t>(x)];
        for (int32_t k = 0; k < 3; ++k) channels[k].push_back(static_cast<int32_t>(pixel >> (16 - 8 * k) & 0xFF));
      }
    }
    ASSERT_GT(channels[0].size(), 2000u) << c.preset;
    for (int32_t k = 0; k < 3; ++k) {
      std::vector<int32_t>& values = channels[k];
      // The brighter half of the rows lies between the scan lines.
      std::nth_element(values.begin(), values.begin() + values.size() * 3 / 4, values.end());
      const int32_t drawn = values[values.size() * 3 / 4];
      const float least = kFlat[k] * c.low[k] / 255.0f, most = kFlat[k] * c.high[k] / 255.0f;
      EXPECT_GE(drawn, static_cast<int32_t>(least) - 2) << "preset " << c.preset << " channel " << k;
      EXPECT_LE(drawn, static_cast<int32_t>(most) + 2) << "preset " << c.preset << " channel " << k;
      EXPECT_LE(*std::max_element(values.begin(), values.end()), static_cast<int32_t>(most) + 2)
          << "preset " << c.preset << " channel " << k;
    }
  }
}

TEST(MiniMapMarks, AnEnemyBlinksFastOnceAlertedAndTheSelectedCharacterAlways) {
  // Alert state 1: nothing noticed; 5: near the fight.
  struct Case {
    int32_t relation;
    bool selected;
    int32_t alert;
    bool fast;
  };
  const Case cases[] = {
      {Logic::KS::kRelationHostile, false, 1, false}, {Logic::KS::kRelationHostile, false, 5, true},
      {Logic::KS::kRelationHostile, true, 1, true},   {Logic::KS::kRelationFriendly, false, 6, false},
      {Logic::KS::kRelationFriendly, true, 6, true},  {Logic::KS::kRelationNeutral, false, 5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CStrategicMapSatellite::BlinksFast(c.relation, c.selected, c.alert), c.fast)
        << c.relation << " " << c.selected << " " << c.alert;
}

}  // namespace
