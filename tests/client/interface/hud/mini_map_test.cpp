// The mini-map in the corner of the HUD: framed to the level's sector of the
// world map, it shows the squad's markers where the mercenaries stand and
// moves them as they walk; a level with its own picture is framed to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "client/interface/combat_hud.h"
#include "client/interface/mini_map.h"
#include "client/interface/satellite.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/side_relations.h"
#include "tests/client/interface/hud/hud_fixture.h"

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
    const CUIPoint expected = Map().Project(placement.LevelToMap(Member(member).GetPlayer().GetPosition()), false, false);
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
