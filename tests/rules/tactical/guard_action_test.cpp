/*
 * Runs a guarding character against a scripted choice of target and checks what the guard queues.
 * The guard turns to its heading, waits out its sensor's look timer, lets the targeting object
 * choose among the characters the sensor learned of, and puts the attack it gets back among its
 * pre-actions. The tests read both that list and the targeting object's log. A look counts only
 * once the opening turn has ended.
 */
#include "rules/tactical/guard_action.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/knowledge_ai.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/sensing_fixture.h"

namespace {

using Logic::KS::CGuardTargeting;
using Logic::KS::CPlayerAction;
using Logic::KS::CPlayerActionGuard;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

// Answers with a set target and records the attacks it is asked to make.
class CFakeTargeting : public CGuardTargeting {
 public:
  // Counts the call even when it then refuses, so choices tells how often the guard asked. The
  // record points into the knowledge passed in, so it holds only until that knowledge is emptied.
  bool ChooseBest(Logic::KS::CTacticalPlayer&, Logic::KS::CKnowledgeAI& knowledge, CTarget& out) override {
    ++choices;
    known = knowledge.Players().size();
    if (knowledge.Players().empty() || !answer) return false;
    out = target;
    out.record = &knowledge.Players().front();
    return true;
  }
  // Returns a stagger action because the tests check only that an action was queued, not which
  // attack it is.
  std::unique_ptr<CPlayerAction> MakeCharacterAttack(Logic::KS::CCombat* combat, Logic::KS::CTacticalPlayer* guard,
                                                     int32_t targetId, int32_t zone) override {
    made.push_back("character " + std::to_string(targetId) + " zone " + std::to_string(zone));
    return std::make_unique<Logic::KS::CPlayerActionStagger>(combat, guard);
  }
  std::unique_ptr<CPlayerAction> MakePointAttack(Logic::KS::CCombat* combat, Logic::KS::CTacticalPlayer* guard,
                                                 const CMatVector3& point) override {
    made.push_back("point " + std::to_string(static_cast<int>(point.y)));
    return std::make_unique<Logic::KS::CPlayerActionStagger>(combat, guard);
  }

  bool answer = true;
  CTarget target;
  int choices = 0;
  size_t known = 0;
  std::vector<std::string> made;
};

class GuardActionTest : public tactical_test::SensingTest {
 protected:
  CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at, float heading = 0.0f) {
    return SensingTest::Add(id, side, at, heading);
  }

  // Starts the guard (its first turn ends at once) and runs it until its
  // sensor has looked around once.
  void RunUntilLooked(CPlayerActionGuard& guard) {
    world.combat->Update(0.0f, true);
    guard.Run(0.0f, nullptr, {});
    guard.Run(0.0f, nullptr, {});
    ASSERT_TRUE(guard.GetPreActions().empty());
    LookAgain(guard);
  }

  // Runs just past the sensor's look timer, then once more with no time passing. Callers read the
  // queue only after both runs.
  void LookAgain(CPlayerActionGuard& guard) {
    guard.Run(guard.GetSensor()->GetLookTimer() + 0.01f, nullptr, {});
    guard.Run(0.0f, nullptr, {});
  }

  // Guards are given this object's address, so a test resets it by assigning over it in place.
  CFakeTargeting targeting;
};

TEST_F(GuardActionTest, StartsByFacingItsHeadingAndWatchesThroughAScope) {
  CTacticalCharacter& merc = Add(1, 0, CMatVector3(50.0f, 0.0f, 50.0f), 0.5f);
  CPlayerActionGuard guard(world.combat.get(), &merc, &targeting);
  EXPECT_EQ(guard.GetTypeCode(), Logic::KS::ActionType::kGuard);
  EXPECT_FLOAT_EQ(guard.GetGuardHeading(), 0.5f);
  ASSERT_NE(guard.GetSensor(), nullptr);
  EXPECT_TRUE(guard.GetSensor()->IsScoped());
  EXPECT_EQ(guard.Start(nullptr), Logic::KS::ActionResult::kRunning);
  ASSERT_EQ(guard.GetPreActions().size(), 1u);
  const auto* turn = dynamic_cast<const Logic::KS::CPlayerActionRotateTo*>(guard.GetPreActions().front().get());
  ASSERT_NE(turn, nullptr);
  // Heading 0 points along +x and grows toward +z, so 0.5 rad at 10 units puts the look point near
  // x 58.8, z 54.8.
  EXPECT_NEAR((turn->GetLookPoint() - merc.GetPosition()).Length(), 10.0f, 1e-4f);
  EXPECT_NEAR(std::atan2(turn->GetLookPoint().z - 50.0f, turn->GetLookPoint().x - 50.0f), 0.5f, 1e-5f);
}

TEST_F(GuardActionTest, KnowingNobodyItQueuesNothingUnlessTurnedAway) {
  CTacticalCharacter& merc = Add(1, 0, CMatVector3(50.0f, 0.0f, 50.0f));
  CPlayerActionGuard guard(world.combat.get(), &merc, &targeting);
  RunUntilLooked(guard);
  EXPECT_TRUE(guard.GetPreActions().empty());
  EXPECT_EQ(targeting.choices, 0);

  // The guard heading was taken as 0 when the guard was made, so 0.1 rad away from it is enough to
  // queue a turn back.
  merc.SetHeading(0.1f);
  LookAgain(guard);
  ASSERT_EQ(guard.GetPreActions().size(), 1u);
  EXPECT_NE(dynamic_cast<const Logic::KS::CPlayerActionRotateTo*>(guard.GetPreActions().front().get()), nullptr);
}

TEST_F(GuardActionTest, AttacksWhatItSees) {
  struct Case {
    const char* name;
    float hitValue;
    bool attackable;
    std::array<bool, 4> zones;
    std::vector<std::string> made;
  };
  // A hit value of 0.5 leads to an attack on the character, in a zone picked from the visible
  // ones. At 0 the attackable flag decides between an attack on a point and nothing at all.
  const std::vector<Case> cases = {
      {"hittable, torso visible", 0.5f, false, {true, true, true, true}, {"character 2 zone 1"}},
      {"hittable, legs only", 0.5f, false, {false, false, false, true}, {"character 2 zone 3"}},
      {"attackable where last seen", 0.0f, true, {}, {"point 12"}},
      {"neither", 0.0f, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last pass's guard is already destroyed here, so ids 1 and 2 can be freed and used again.
    world.combat->RemovePlayer(1);
    world.combat->RemovePlayer(2);
    targeting = CFakeTargeting();
    targeting.target.hitValue = c.hitValue;
    targeting.target.attackable = c.attackable;
    targeting.target.visibleZones = c.zones;
    CTacticalCharacter& merc = Add(1, 0, CMatVector3(50.0f, 0.0f, 50.0f));
    Add(2, 2, CMatVector3(70.0f, 0.0f, 50.0f));
    CPlayerActionGuard guard(world.combat.get(), &merc, &targeting);
    RunUntilLooked(guard);
    EXPECT_EQ(targeting.choices, 1);
    EXPECT_EQ(targeting.known, 1u);
    EXPECT_EQ(targeting.made, c.made);
    EXPECT_EQ(guard.GetPreActions().size(), c.made.size());
    // The guard empties its sensor's knowledge after each look.
    EXPECT_TRUE(guard.GetSensor()->GetKnowledge().Players().empty());
  }
}

// The zones rank 1, 0, 2, 3. Zone 3 is also the answer when nothing is visible, so the result
// alone does not show that a zone can be seen.
TEST(GuardAttackZone, PrefersTorsoThenHeadThenLeftLeg) {
  using Zones = std::array<bool, 4>;
  EXPECT_EQ(CPlayerActionGuard::ChooseAttackZone(Zones{true, true, true, true}), 1);
  EXPECT_EQ(CPlayerActionGuard::ChooseAttackZone(Zones{true, false, true, true}), 0);
  EXPECT_EQ(CPlayerActionGuard::ChooseAttackZone(Zones{false, false, true, true}), 2);
  EXPECT_EQ(CPlayerActionGuard::ChooseAttackZone(Zones{false, false, false, false}), 3);
}

}  // namespace
