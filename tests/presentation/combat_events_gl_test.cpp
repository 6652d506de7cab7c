// What the game's combat presentation shows of the fight's events in the
// demo's Old Mine, loaded through the campaign game system on the headless
// GL device: a bullet's impact plays its effect where the shot landed, and a
// door's opening turns the level entity that is its leaf.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "code_shared/base/random_source.h"
#include "engine/game/entity.h"
#include "engine/game/level.h"
#include "engine/logic/object.h"
#include "engine/visual/entity.h"
#include "presentation/combat.h"
#include "presentation/dynamics.h"
#include "presentation/system.h"
#include "rules/campaign/combat_item.h"
#include "tests/presentation/demo_level.h"
#include "tests/presentation/demo_level_system.h"
#include "tests/presentation/gl_level_devices.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_events_gl_test {
namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr float kFrame = 1.0f / 60.0f;
// A crate of the Old Mine (content/demo/world/fight_visual.txt), standing in
// for a door's leaf.
constexpr uint32_t kCrateEntity = 10;
const CMatVector3 kCrate(60.0f, 0.0f, -20.0f);

class CombatEventsGl : public ::testing::Test {
 protected:
  void SetUp() override {
    BaseSrand(1);
    std::string error;
    ASSERT_TRUE(m_folder.Build(error)) << error;
    ASSERT_TRUE(m_devices.Open(m_folder.Root(), kWidth, kHeight));
    ASSERT_TRUE(demo_level::OpenSystem(m_folder, true, m_system));
    ASSERT_NE(m_system->GetDynamics(), nullptr);
  }
  void TearDown() override {
    m_system.reset();
    m_devices.Close();
  }

  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
      m_system->Update(kFrame, 100000.0f, m_frame++, false);
  }

  demo_level::CDemoFolder m_folder{"events_"};
  gl_level::CDevices m_devices;
  std::unique_ptr<Game::KS::CSystem> m_system;
  int32_t m_frame = 2;
};

TEST_F(CombatEventsGl, a_bullets_impact_plays_its_effect_where_the_shot_landed_and_a_door_turns_its_leaf) {
  // The rules' side of the fight: a combat whose events the game's combat
  // presentation hears.
  tactical_fixtures::CTacticalWorld fight;
  Game::KS::CCombat& shown = *m_system->GetCombat();
  fight.combat->AddListener(&shown);
  Game::KS::CDynamics& dynamics = *m_system->GetDynamics();
  ASSERT_EQ(dynamics.GetActiveCount(), 0);

  // Impacts by surface: those the demo has an effect for play it; one
  // without an effect (7), 60 (nothing to show) and unlisted subtypes none.
  const struct {
    int32_t subtype;
    int32_t effects;
  } kImpacts[] = {{1, 1}, {2, 1}, {41, 1}, {7, 0}, {60, 0}, {99, 0}};
  for (const auto& impact : kImpacts) {
    SCOPED_TRACE(impact.subtype);
    Logic::KS::CCombatItem hit(*fight.combat, Logic::KS::CCombatItem::kKindBulletImpact,
                               CMatVector3(-20.0f, 0.0f, 40.0f), nullptr, 0.0f);
    hit.SetParam(impact.subtype);
    hit.SetParamVector(CMatVector3(0.0f, 1.0f, 0.0f));
    shown.OnItemEvent(hit);
    EXPECT_EQ(dynamics.GetActiveCount(), impact.effects);
    // The effect burns out.
    Run(3.0f);
    EXPECT_EQ(dynamics.GetActiveCount(), 0);
  }

  // A hinged door whose leaf is the crate: registered, it learns where its
  // leaf stands; opening it turns the crate a quarter about its hinge.
  Game::CStaticEntity* crate = m_system->GetLevel()->FindStaticEntity(kCrateEntity);
  ASSERT_NE(crate, nullptr);
  Visual::CEntity* leaf = crate->GetVisualEntity();
  ASSERT_NE(leaf, nullptr);
  Logic::CObject doorway;
  doorway.position = kCrate;
  doorway.extents = CMatVector3(6.0f, 11.0f, 1.0f);
  doorway.lists[Logic::CObject::kListDisabledEntities] = {kCrateEntity};
  Logic::KS::CCombatItemDoor& door = Logic::KS::CCombatItemDoor::CreateDoor(
      Logic::KS::CCombatItemDoor::kTypeHinged, *fight.combat, kCrate, &doorway, 1, false, -1, -1);
  shown.OnObjectAdded(door);
  EXPECT_FLOAT_EQ(leaf->GetMotion().angles.y, 0.0f);
  door.SetState(Logic::KS::CCombatItem::kStateOpen);
  EXPECT_EQ(door.GetState(), Logic::KS::CCombatItem::kStateActive) << "the door swings";
  EXPECT_EQ(leaf->GetActionCount(), 1u);
  // The level's entities are all fixed ones, which the scene does not step:
  // the leaf is stepped here as the scene steps its moving entities.
  for (int i = 0; i < 60; ++i) leaf->Update(kFrame);
  EXPECT_EQ(leaf->GetActionCount(), 0u);
  EXPECT_NEAR(std::fabs(leaf->GetMotion().angles.y), 1.5707964f, 1e-3f);
}

}  // namespace
}  // namespace combat_events_gl_test
