// What the game's combat presentation makes of the level's start and of
// hard hits, in the demo's Old Mine loaded through the campaign game system
// on the headless GL device: a door the level opened before the presentation
// listened shows its leaf open from the first frame, a hit worth it sends
// the camera on its flight unless walls hide the view, and the characters'
// steps print on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "code_shared/base/random_source.h"
#include "engine/game/entity.h"
#include "engine/game/ground_decals.h"
#include "engine/game/level.h"
#include "engine/logic/object.h"
#include "engine/visual/entity.h"
#include "presentation/action_camera.h"
#include "presentation/combat.h"
#include "presentation/dynamics.h"
#include "presentation/system.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/combat_ray_caster.h"
#include "tests/presentation/demo_level.h"
#include "tests/presentation/demo_level_system.h"
#include "tests/presentation/gl_level_devices.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_presence_gl_test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A crate of the Old Mine (content/demo/world/fight_visual.txt) stands in for
// the leaf of a door that the test level opens.
constexpr uint32_t kCrateEntity = 10;
const CMatVector3 kCrate(60.0f, 0.0f, -20.0f);

class CombatPresenceGl : public ::testing::Test {
 protected:
  void SetUp() override {
    BaseSrand(1);
    std::string error;
    ASSERT_TRUE(m_folder.Build(error)) << error;
    ASSERT_TRUE(m_devices.Open(m_folder.Root(), 160, 120));
    ASSERT_TRUE(demo_level::OpenSystem(m_folder, false, m_system));
  }
  void TearDown() override {
    m_system.reset();
    m_devices.Close();
  }

  demo_level::CDemoFolder m_folder{"presence_"};
  gl_level::CDevices m_devices;
  std::unique_ptr<Game::KS::CSystem> m_system;
};

TEST_F(CombatPresenceGl, a_door_the_level_opens_shows_its_leaf_open_from_the_first_frame) {
  Visual::CEntity* leaf = m_system->GetLevel()->FindStaticEntity(kCrateEntity)->GetVisualEntity();
  ASSERT_NE(leaf, nullptr);
  Logic::CObject doorway;
  doorway.position = kCrate;
  doorway.extents = CMatVector3(6.0f, 11.0f, 1.0f);
  doorway.lists[Logic::CObject::kListDisabledEntities] = {kCrateEntity};

  const struct {
    const char* what;
    bool open;
    bool settled;  // the opening has already run its time in the rules
    bool turned;
  } kCases[] = {
      {"opening when met", true, false, true},
      {"open when met", true, true, true},
      {"shut", false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The rules' level, made before anyone listens to it.
    tactical_fixtures::CTacticalWorld fight;
    Logic::KS::CCombatItemDoor& door = Logic::KS::CCombatItemDoor::CreateDoor(
        Logic::KS::CCombatItemDoor::kTypeHinged, *fight.combat, kCrate, &doorway, 1, c.open, -1, -1);
    if (c.settled) door.FinishMotion();
    EXPECT_EQ(door.IsOpen(), c.open);
    const float before = leaf->GetMotion().angles.y;
    m_system->GetCombat()->MeetObject(door);
    // The swing the door would make opening, now that it knows its leaf.
    const float swing =
        door.GetLeafMotion(Logic::KS::CCombatItem::kStateClosed, Logic::KS::CCombatItem::kStateActive, kCrateEntity)
            .rotation.y;
    ASSERT_NEAR(std::fabs(swing), 1.5707964f, 1e-4f);
    // One frame: the fixed entity is stepped as the scene steps moving ones.
    leaf->Update(kFrame);
    EXPECT_EQ(leaf->GetActionCount(), 0u);
    const float turn = std::remainder(leaf->GetMotion().angles.y - before, 6.2831853f);
    EXPECT_NEAR(turn, c.turned ? swing : 0.0f, 1e-3f);
    // Leave the crate as the level placed it for the next case.
    if (c.turned) {
      Visual::CRotMove back;
      back.angles = CMatVector3(0.0f, -swing, 0.0f);
      leaf->QueueAction(new Visual::CEntityActionRotMove(back, 0.0f));
      leaf->Update(kFrame);
    }
  }
}

TEST_F(CombatPresenceGl, a_hard_hit_sends_the_camera_flying_where_the_player_wants_it_and_can_see) {
  tactical_fixtures::CTacticalWorld fight;
  Game::KS::CCombat& shown = *m_system->GetCombat();
  Game::KS::CActionCamera& camera = m_system->GetActionCamera();
  // South of the building, in the open; the rules' rays see what the test
  // puts there.
  const CMatVector3 open(-20.0f, 0.0f, 60.0f);
  tactical_fixtures::CRayWorld world;
  Logic::KS::CCombatRayCaster rays(world, {});
  shown.SetRayCaster(&rays);
  tactical_fixtures::CFakePlayer& raider = fight.AddCharacter(1, "raider", 2, open);
  tactical_fixtures::CFakePlayer& merc = fight.AddCharacter(2, "merc", 0, open + CMatVector3(60.0f, 0.0f, 0.0f));
  tactical_fixtures::CFakePlayer& veteran = fight.AddCharacter(3, "veteran", 2, open + CMatVector3(0.0f, 0.0f, 60.0f));
  tactical_fixtures::CFakePlayer& novice = fight.AddCharacter(4, "novice", 2, open + CMatVector3(60.0f, 0.0f, 60.0f));
  using Experience = Logic::KS::CWorldCharacterExperience;
  veteran.GetWorldCharacter().GetExperience().AddExperience(static_cast<int32_t>(Experience::GetExperienceForLevel(6)));
  ASSERT_GT(veteran.GetWorldCharacter().GetExperience().GetLevel(), 5);
  ASSERT_LE(novice.GetWorldCharacter().GetExperience().GetLevel(), 5);

  const struct {
    const char* what;
    tactical_fixtures::CFakePlayer* shooter;
    tactical_fixtures::CFakePlayer* victim;
    bool critical, flightsAtOwnHits, flies;
  } kCases[] = {
      {"own character, hard hit", &raider, &merc, true, true, true},
      {"own character, flights off", &raider, &merc, true, false, false},
      {"own character, plain hit", &raider, &merc, false, true, false},
      {"veteran enemy, flights off", &merc, &veteran, false, false, true},
      {"novice enemy", &merc, &novice, true, true, false},
      {"walls in the way", &raider, &merc, true, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A high wall between the two, well past the shooter.
    if (std::string(c.what) == "walls in the way") world.AddWall(20.0f, 40.0f, 20.0f, 80.0f, 40.0f);
    camera.StopMove();
    camera.Reset();
    camera.SetFlags(c.flightsAtOwnHits ? Game::KS::CActionCamera::kFlightsAtOwnHits : 0u);
    Logic::KS::CCombatHitRecord record;
    record.critical = c.critical;
    shown.OnHit(c.shooter, c.victim, record);
    EXPECT_EQ(camera.IsMoving(), c.flies);
    if (!c.flies) continue;
    // From behind the shooter towards the one hit, in slow motion.
    EXPECT_NEAR(camera.GetMove().GetEndCamera().target.x, c.victim->position.x, 1e-3f);
    EXPECT_NEAR(camera.GetMove().GetEndCamera().target.z, c.victim->position.z, 1e-3f);
    Game::KS::CCameraControl& control = m_system->GetCameraControl();
    camera.Update(control, 0.5f);
    EXPECT_LT(camera.GetTimeFactor(), 1.0f);
  }
  shown.SetRayCaster(nullptr);
}

// The characters' steps reach the level's move effects through its dynamics:
// a toe set down on the Old Mine's ground prints a footprint there, the
// other toe its own.
TEST_F(CombatPresenceGl, a_characters_steps_leave_footprints_through_the_levels_dynamics) {
  Game::KS::CPlayerStepEffects& steps = *m_system->GetDynamics();
  Game::Ground::CManager* decals = m_system->GetLevel()->GetGroundManager();
  ASSERT_NE(decals, nullptr);
  const int32_t walking = steps.FindMoveType("HumanStanding");
  ASSERT_GE(walking, 0);
  EXPECT_EQ(steps.FindMoveType("Hovering"), -1);
  const int32_t left = steps.TakeFootKey();
  const int32_t right = steps.TakeFootKey();
  EXPECT_NE(left, right);
  const CMatTransform body(kMatIdentityMatrix33, CMatVector3(-60.0f, 0.0f, 60.0f));
  const CMatTransform toe(kMatIdentityMatrix33, CMatVector3(-60.0f, 1.0f, 60.0f));
  const CMatBoundingBox box(CMatVector3(-65.0f, 0.0f, 55.0f), CMatVector3(-55.0f, 18.0f, 65.0f));
  const CMatVector3 step(2.0f, 0.0f, 0.0f);
  const size_t before = decals->GetActiveCount();
  steps.EvaluateWater(steps.TakeWaterKey(), box, body, step, 10.0f, -1.5707964f);
  steps.EvaluateFoot(walking, left, 0, toe, box, body, step, 10.0f, false);
  EXPECT_EQ(decals->GetActiveCount(), before + 1);
  steps.EvaluateFoot(walking, right, 1, toe, box, body, step, 10.0f, false);
  EXPECT_EQ(decals->GetActiveCount(), before + 2);
  // Standing still prints nothing.
  steps.EvaluateFoot(walking, steps.TakeFootKey(), 0, toe, box, body, CMatVector3(), 0.0f, false);
  EXPECT_EQ(decals->GetActiveCount(), before + 2);
}

}  // namespace
}  // namespace combat_presence_gl_test
