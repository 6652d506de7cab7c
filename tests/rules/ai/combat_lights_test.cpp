#include "rules/ai/combat_lights.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rules/tactical/combat_ray_caster.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace {

using Logic::KS::CCombatLight;
using Logic::KS::CCombatLights;

class CombatLightsTest : public ::testing::Test {
 protected:
  CombatLightsTest() : lights(probes.world.bounds, &caster) {}

  tactical_test::CProbeWorld probes;
  tactical_fixtures::CRayWorld rays;
  Logic::KS::CCombatRayCaster caster{rays, {}};
  CCombatLights lights;
};

TEST_F(CombatLightsTest, OpenSunOnTopOfTheAmbientLevel) {
  tactical_test::CProbePlayer& merc = probes.Add(1, 0, CMatVector3(100.0f, 0.0f, 100.0f));
  EXPECT_EQ(lights.ComputeIllumination(merc), 0.0f);
  lights.Ambient = 0.2f;
  lights.SunStrength = 0.6f;
  lights.SunDirection = CMatVector3(0.0f, -1.0f, 0.0f);
  EXPECT_FLOAT_EQ(lights.ComputeIllumination(merc), 0.8f);
  // A roof keeps the sun off every body point.
  rays.AddBox(CMatVector3(90.0f, 40.0f, 90.0f), CMatVector3(110.0f, 41.0f, 110.0f));
  EXPECT_FLOAT_EQ(lights.ComputeIllumination(merc), 0.2f);
}

TEST_F(CombatLightsTest, LampAttenuationAndConeFalloff) {
  tactical_test::CProbePlayer& merc = probes.Add(1, 0, CMatVector3(100.0f, 0.0f, 100.0f));
  const Logic::KS::CPlayerPose pose = merc.MakePose();
  const CMatVector3 torso = pose.GetHitZonePoint(1);
  struct Case {
    const char* name;
    float distance;  // along the axis from the torso, range 100
    float offAxis;   // radians from the axis
    float falloff;
    float expected;
  };
  const float half = 0.4f;  // cone 0.8
  const std::vector<Case> cases = {
      {"on the axis at 0.8 of the range", 80.0f, 0.0f, 0.2f, 1.0f - 0.1f / 0.3f},
      {"at the cone's edge", 50.0f, half, 0.2f, 1.0f},
      {"at the end of the falloff", 50.0f, half + 0.2f, 0.2f, 0.0f},
      {"no falloff fades over 0.01", 50.0f, half + 0.005f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lights.ClearLights();
    CCombatLight lamp;
    // The lamp hangs off the torso so that the other hit zones are farther
    // off its axis and the torso decides.
    const CMatVector3 axis(std::cos(c.offAxis), 0.0f, std::sin(c.offAxis));
    lamp.Position = torso - axis * c.distance;
    lamp.Direction = CMatVector3(2.0f, 0.0f, 0.0f);
    lamp.ConeAngle = 2.0f * half;
    lamp.FalloffAngle = c.falloff;
    lamp.Range = 100.0f;
    lights.AddLight(lamp);
    EXPECT_NEAR(lights.GetLights()[0].Direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(lights.ComputeIllumination(merc), c.expected, 2e-3f);
  }
}

// The light handed over each frame: the sun and sky take the new values, a
// lamp handed over again stays, one no longer handed over goes dark.
TEST_F(CombatLightsTest, LightHandedOverAgainReplacesTheLampsOnlyWhenTheyChange) {
  tactical_test::CProbePlayer& merc = probes.Add(1, 0, CMatVector3(100.0f, 0.0f, 100.0f));
  CCombatLight lamp;
  lamp.Position = merc.MakePose().GetHitZonePoint(1) + CMatVector3(0.0f, 20.0f, 0.0f);
  lamp.Direction = CMatVector3(0.0f, -3.0f, 0.0f);
  lamp.ConeAngle = 1.0f;
  lamp.Range = 100.0f;
  const CMatVector3 down(0.0f, -1.0f, 0.0f);
  lights.SetLighting({lamp}, down, 0.2f, 0.1f);
  EXPECT_FLOAT_EQ(lights.ComputeIllumination(merc), 1.0f);
  lights.SetLighting({lamp}, down, 0.2f, 0.1f);
  ASSERT_EQ(lights.GetLights().size(), 1u);
  EXPECT_FLOAT_EQ(lights.GetLights()[0].Direction.y, -1.0f);
  EXPECT_FLOAT_EQ(lights.ComputeIllumination(merc), 1.0f);
  lights.SetLighting({}, down, 0.4f, 0.05f);
  EXPECT_TRUE(lights.GetLights().empty());
  EXPECT_FLOAT_EQ(lights.ComputeIllumination(merc), 0.05f + 0.4f);
  // Put out behind the handing over's back, the same lamp handed over again
  // comes back.
  lights.SetLighting({lamp}, down, 0.2f, 0.1f);
  lights.ClearLights();
  lights.SetLighting({lamp}, down, 0.2f, 0.1f);
  EXPECT_EQ(lights.GetLights().size(), 1u);
}

}  // namespace
