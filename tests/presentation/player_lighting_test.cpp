// A character's own lights: the sun and the scene's lights weakened by what
// blocks them, followed smoothly between staggered refreshes, and the two
// fill lights that follow the camera.

#include "presentation/player_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/scene/list.h"
#include "rules/tactical/combat_ray_caster.h"
#include "tests/presentation/demo_stage.h"

namespace player_lighting_test {

using Game::KS::CPlayerLighting;

// Rays that something static blocks: all of them, or those that start
// west of a line.
class CBlockingRays : public Logic::KS::CCombatRays {
 public:
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction, uint32_t,
               float length, bool) override {
    hit = Logic::KS::CCombatRayHit{};
    if (!everything && origin.x >= westOf) return false;
    hit.hit = true;
    hit.distance = length * 0.5f;
    hit.point = origin + direction * hit.distance;
    hit.group = 1;
    return true;
  }
  bool everything = false;
  float westOf = -1e9f;
};

class Lighting : public presentation_test::DemoStage {
 protected:
  static constexpr int32_t kId = 1;

  void SetUp() override {
    DemoStage::SetUp();
    transform.position = CMatVector3(50.0f, 0.0f, 50.0f);
    Stage().Look(camera, transform.position);
    base.SetDirectionalLight(CDspDirectionalLight(CMatVector3(0.3f, -1.0f, 0.2f), CMatColor(0.5f, 0.5f, 0.5f)));
  }
  // One frame: a list with the given scene lights, the context computed.
  const CDspContext& Frame(const std::vector<CDspSpotLight>& lights) {
    CScnList list(8);
    list.Begin(*Stage().view, 0.0f, 0.0f);
    for (const CDspSpotLight& light : lights) list.AddSpotLight(light);
    return lighting.Compute(base, list, transform, bounds, points, kId, camera, &caster);
  }
  // An all-round light of a colour at a place, reaching 40 units.
  static CDspSpotLight Lamp(const CMatVector3& at) {
    return CDspSpotLight(CMatColor(1.0f, 0.8f, 0.6f), 40.0f, 0.0f, at, CMatVector3(0.0f, -1.0f, 0.0f), 7.0f, 0.0f,
                         1.0f);
  }

  CPlayerLighting lighting;
  CBlockingRays rays;
  Logic::KS::CCombatRayCaster caster{rays, {}};
  CDspContext base;
  CMatTransform transform = kMatIdentityTransform;
  CMatBoundingBox bounds{CMatVector3(-3.0f, 0.0f, -3.0f), CMatVector3(3.0f, 18.0f, 3.0f)};
  std::vector<CMatVector3> points{CMatVector3(0.0f, 4.0f, 0.0f), CMatVector3(0.0f, 10.0f, 0.0f),
                                  CMatVector3(0.0f, 16.0f, 0.0f), CMatVector3(1.0f, 12.0f, 0.0f)};
  CMatVector3 camera{50.0f, 40.0f, 120.0f};
};

TEST_F(Lighting, the_sun_goes_in_full_shadow_and_comes_back_gradually_after_a_refresh) {
  // The first computation refreshes at once: in full shadow, no sun.
  rays.everything = true;
  EXPECT_EQ(Frame({}).DirectionalPresent, 0);
  rays.everything = false;
  // The next refresh is due when id + frame is a multiple of 13.
  std::vector<float> red;
  for (int32_t frame = 1; frame <= 16; ++frame) {
    const CDspContext& context = Frame({});
    red.push_back(context.DirectionalPresent != 0 ? context.DirectionalColor[0] : 0.0f);
  }
  const int32_t refresh = CPlayerLighting::kRefreshPeriod - kId;  // the frame of the next refresh
  for (int32_t frame = 1; frame < refresh; ++frame) EXPECT_EQ(red[static_cast<size_t>(frame - 1)], 0.0f) << frame;
  // Then the smoothed value climbs by 15 % of the way each frame, the
  // colour being it times 1.8.
  float smoothed = 0.0f;
  for (int32_t frame = refresh; frame <= 16; ++frame) {
    smoothed += (1.0f - smoothed) * CPlayerLighting::kSmoothing;
    EXPECT_NEAR(red[static_cast<size_t>(frame - 1)], 0.5f * smoothed * 1.8f, 1e-5f) << frame;
  }
  // Shadow again: the sun fades and is gone once below 0.01.
  rays.everything = true;
  int32_t gone = -1;
  for (int32_t frame = 17; frame < 120 && gone < 0; ++frame)
    if (Frame({}).DirectionalPresent == 0) gone = frame;
  EXPECT_GT(gone, 17 + CPlayerLighting::kRefreshPeriod);
  EXPECT_LT(lighting.GetSunVisibility(), 0.01f);
}

TEST_F(Lighting, scene_lights_are_weakened_by_what_blocks_them_and_dropped_after_two_refreshes_unseen) {
  const CDspSpotLight open = Lamp(CMatVector3(70.0f, 12.0f, 50.0f));
  const CDspSpotLight walled = Lamp(CMatVector3(30.0f, 12.0f, 50.0f));
  rays.westOf = 40.0f;  // the walled lamp's rays are all blocked
  const CDspContext& first = Frame({open, walled});
  EXPECT_EQ(lighting.GetLightRecordCount(), 2u);
  EXPECT_NEAR(lighting.GetLightVisibility(CPlayerLighting::KeyOf(open)), CPlayerLighting::kSmoothing, 1e-6f);
  EXPECT_EQ(lighting.GetLightVisibility(CPlayerLighting::KeyOf(walled)), 0.0f);
  // The open lamp comes in weakened; the walled one not at all; then the
  // two fill lights.
  ASSERT_EQ(first.LocalLightCount, 3);
  EXPECT_NEAR(first.LightRecords[0][4], 1.0f * CPlayerLighting::kSmoothing, 1e-5f);
  EXPECT_NEAR(first.LightRecords[0][5], 0.8f * CPlayerLighting::kSmoothing, 1e-5f);
  EXPECT_EQ(first.LightRecords[0][0], 70.0f);

  // The open lamp leaves: its record lives through the next refresh and
  // goes at the one after.
  const int32_t refresh = CPlayerLighting::kRefreshPeriod - kId;
  for (int32_t frame = 1; frame <= refresh; ++frame) Frame({walled});
  EXPECT_GE(lighting.GetLightVisibility(CPlayerLighting::KeyOf(open)), 0.0f);
  for (int32_t frame = 0; frame < CPlayerLighting::kRefreshPeriod; ++frame) Frame({walled});
  EXPECT_EQ(lighting.GetLightVisibility(CPlayerLighting::KeyOf(open)), -1.0f);
  EXPECT_EQ(lighting.GetLightRecordCount(), 1u);
}

TEST_F(Lighting, two_fill_lights_follow_the_camera_round_the_character) {
  for (const CMatVector3& eye : {CMatVector3(50.0f, 40.0f, 120.0f), CMatVector3(-20.0f, 30.0f, 50.0f)}) {
    camera = eye;
    const CDspContext& context = Frame({});
    ASSERT_EQ(context.LocalLightCount, 2);
    const CMatVector3 toCharacter = (transform.position - eye).GetNormalized();
    const CMatVector3 right = toCharacter.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)).GetNormalized();
    const struct {
      float length, range, red, blue;
    } fills[2] = {{std::sqrt(49.1624f * 49.1624f + 25.9001f * 25.9001f + 400.0f), 81.3505f, 0.4f, 0.35f},
                  {std::sqrt(41.9581f * 41.9581f + 18.5f * 18.5f + 1600.0f), 83.2003f, 0.32f, 0.4f}};
    float side[2];
    for (int32_t i = 0; i < 2; ++i) {
      const float* record = context.LightRecords[i];
      const CMatVector3 at(record[0], record[1], record[2]);
      EXPECT_NEAR((at - transform.position).Length(), fills[i].length, 1e-3f);
      EXPECT_FLOAT_EQ(context.LightRanges[i], fills[i].range);
      EXPECT_FLOAT_EQ(record[4], fills[i].red);
      EXPECT_FLOAT_EQ(record[6], fills[i].blue);
      side[i] = (at - transform.position).Dot(right);
    }
    // One light on either side of the line of sight.
    EXPECT_LT(side[0] * side[1], 0.0f);
  }
}

}  // namespace player_lighting_test
