/*
 * Places characters, items and walls in a small test world and reads back what a character's
 * perception sensor has put into its knowledge. Many cases go through LookOnce, which steps the
 * combat until the observer's sensor has looked; others drive the sensor's own Update, hand it a
 * sighting or call its static geometry functions. Obstacles and items have to be in place before
 * the look, because the knowledge is filled at that moment. Positions are laid out so that one
 * cause, such as a wall, a range or an owner id, decides each result.
 */
#include "rules/tactical/perception_sensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/sensing_fixture.h"

namespace {

using Logic::KS::CKnowledge;
using Logic::KS::CPerceptionSensor;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

constexpr float kNorth = std::numbers::pi_v<float> * 0.5f;  // facing +z

class PerceptionSensorTest : public tactical_test::SensingTest {
 protected:
  // With this default, observers at z 40 face the south wall at z 60; cases that look along +x
  // pass heading 0.
  CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at, float heading = kNorth) {
    return SensingTest::Add(id, side, at, heading);
  }

  // Runs the combat until the character's sensor has looked around once.
  void LookOnce(CTacticalCharacter& observer) {
    world.combat->Update(0.0f, true);
    // The first look comes at a time that differs per sensor, so the wait is read from the timer;
    // the extra 0.01 makes sure that it is passed and not just reached.
    const float wait = observer.GetPerceptionSensor().GetLookTimer();
    world.combat->Update(wait + 0.01f, true);
    world.combat->Update(0.0f, true);
  }

  // The building of the test ground: its south wall, 30 high along z 60,
  // open only in the doorway at x 84-96.
  void BuildSouthWall() {
    // The two pieces cover x 61-84 and x 96-119, so a sight line passes when it crosses z 60
    // between 84 and 96.
    rays.AddWall(61.0f, 60.0f, 84.0f, 60.0f, 30.0f, 2.0f);
    rays.AddWall(96.0f, 60.0f, 119.0f, 60.0f, 30.0f, 2.0f);
  }
};

TEST_F(PerceptionSensorTest, SeesThroughTheDoorwayButNotThroughTheWall) {
  BuildSouthWall();
  CTacticalCharacter& merc = Add(1, 0, CMatVector3(90.0f, 0.0f, 40.0f));
  // The line from the merc to character 2 crosses z 60 at x 90, inside the doorway. The line to
  // character 3 crosses it at about x 78.6, inside the western wall piece.
  Add(2, 2, CMatVector3(90.0f, 0.0f, 75.0f));
  Add(3, 2, CMatVector3(70.0f, 0.0f, 75.0f));
  // Character 2 stands 35 units away, so with this range the sighting cannot fail for distance.
  ASSERT_GT(merc.GetSightCone(false).range, 40.0f);

  LookOnce(merc);
  const CKnowledge& known = *merc.GetPerceptionKnowledge();
  ASSERT_NE(known.FindPlayer(2), nullptr);
  EXPECT_EQ(known.FindPlayer(2)->visibility, 100.0f);
  EXPECT_EQ(known.FindPlayer(2)->observerId, 1);
  EXPECT_EQ(known.FindPlayer(3), nullptr);
}

TEST_F(PerceptionSensorTest, LooksWithinTheFirstSecondThenEverySecond) {
  CTacticalCharacter& merc = Add(1, 0, CMatVector3(90.0f, 0.0f, 40.0f));
  CPerceptionSensor& sensor = merc.GetPerceptionSensor();
  EXPECT_GE(sensor.GetLookTimer(), 0.0f);
  EXPECT_LT(sensor.GetLookTimer(), 1.0f);
  int calls = 0;
  while (!sensor.Update(0.25f, merc.MakePose(), *world.combat)) ++calls;
  // Here calls counts the updates that did not look. The timer starts below 1.0 and four steps of
  // 0.25 cover a full second, so the fifth update at the latest must look.
  EXPECT_LE(calls, 4);
  calls = 0;
  do {
    ++calls;
  } while (!sensor.Update(0.25f, merc.MakePose(), *world.combat));
  // This count includes the update that looks. Four steps make exactly one second, without
  // rounding, and still bring no look; the fifth passes it.
  EXPECT_EQ(calls, 5);
}

TEST_F(PerceptionSensorTest, ThePlayersSideLooksForFewerItemKinds) {
  const std::array<bool, 12> player = Add(1, 0, {}).GetPerceptionSensor().GetNoticedKinds();
  const std::array<bool, 12> other = Add(2, 2, {}).GetPerceptionSensor().GetNoticedKinds();
  // The index is the item kind: side 0 notices kinds 0, 1, 3, 6, 7 and 8. Comparing the whole
  // array also catches two kinds that trade places.
  const std::array<bool, 12> expected = {true, true, false, true, false, false, true, true, true, false, false, false};
  EXPECT_EQ(player, expected);
  for (bool kind : other) EXPECT_TRUE(kind);
}

TEST_F(PerceptionSensorTest, HandedOverSightingsCarryTheObserverByKind) {
  CTacticalCharacter& merc = Add(1, 0, {});
  CTacticalCharacter& shooter = Add(2, 2, CMatVector3(30.0f, 0.0f, 0.0f));
  CPerceptionSensor& sensor = merc.GetPerceptionSensor();
  sensor.NoticeCharacter(0, shooter);
  // Kind 0 stores the sighting without an observer, as -1; kind 1 below stores the id of the
  // sensor's owner.
  EXPECT_EQ(sensor.GetKnowledge().FindPlayer(2)->observerId, -1);
  // Without the reset the second sighting would meet the entry that the first one left.
  sensor.GetKnowledge().Reset();
  sensor.NoticeCharacter(1, shooter);
  EXPECT_EQ(sensor.GetKnowledge().FindPlayer(2)->observerId, 1);
  EXPECT_EQ(sensor.GetKnowledge().FindPlayer(2)->state, Logic::KS::CKnowledgePlayer::kStateSeen);
}

TEST_F(PerceptionSensorTest, SectorEdges) {
  Logic::KS::CPlayerSightCone cone;
  cone.eye = CMatVector3(0.0f, 10.0f, 0.0f);
  // Heading 0 looks along +x and the angle counts to each side: (10, 9) lies at about 42 degrees
  // and is inside, (10, 11) at about 47.7 and is outside.
  cone.heading = 0.0f;
  // The range is measured on the ground. The point (50, 0, 0) is about 50.99 from the raised eye
  // in space but exactly 50 horizontally, and counts as inside.
  cone.range = 50.0f;
  cone.angle = 45.0f;
  struct Case {
    CMatVector3 point;
    bool inside;
  };
  const std::vector<Case> cases = {
      {CMatVector3(0.0f, 10.0f, 0.0f), true},   // at the eye
      {CMatVector3(0.0f, 300.0f, 0.0f), true},  // straight above: horizontally at the eye
      {CMatVector3(50.0f, 0.0f, 0.0f), true},   // exactly at the range
      {CMatVector3(50.01f, 0.0f, 0.0f), false}, {CMatVector3(10.0f, 0.0f, 9.0f), true},
      {CMatVector3(10.0f, 0.0f, 11.0f), false},  // beyond 45 degrees
      {CMatVector3(-10.0f, 0.0f, 0.0f), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CPerceptionSensor::IsInSector(cone, c.point), c.inside);
  // The falloff is linear: 1 - 5 / 20 = 0.75.
  EXPECT_FLOAT_EQ(CPerceptionSensor::Falloff(CMatVector3(), CMatVector3(5.0f, 0.0f, 0.0f), 20.0f), 0.75f);
  // At 25 of 20 units the formula would give -0.25; the result stops at zero.
  EXPECT_EQ(CPerceptionSensor::Falloff(CMatVector3(), CMatVector3(25.0f, 0.0f, 0.0f), 20.0f), 0.0f);
}

TEST_F(PerceptionSensorTest, ItemDistancesAndSureSight) {
  BuildSouthWall();
  CTacticalCharacter& guard = Add(1, 2, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
  // The mine is 120 units away and the grenade a hair more, so a reach above 121 rules out the
  // sight cone as the reason for the missing mine.
  ASSERT_GT(std::max(guard.GetSightCone(false).range, guard.GetSightCone(false).nearRange), 121.0f);
  // A container 20 units ahead in plain view is seen for sure; a mine 120
  // units away is not looked at, a grenade there is.
  Logic::KS::CCombatItem& container = world.AddItem(Logic::KS::CCombatItem::kKindContainer, CMatVector3(40, 0, 20));
  Logic::KS::CCombatItem& farMine = world.AddItem(Logic::KS::CCombatItem::kKindMine, CMatVector3(140, 0, 20));
  Logic::KS::CCombatItem& grenade = world.AddItem(Logic::KS::CCombatItem::kKindGrenade, CMatVector3(140, 0, 21));
  farMine.GetAttractor().AddStimulus(0, 100.0f);
  LookOnce(guard);
  const CKnowledge& known = *guard.GetPerceptionKnowledge();
  EXPECT_TRUE(known.IsItemKnown(container.GetId()));
  EXPECT_EQ(known.Items()[0].revealChance, 100.0f);
  EXPECT_FALSE(known.IsItemKnown(farMine.GetId()));
  // The grenade is checked through the age kept for its kind, which stays at kNever until that
  // kind is noticed.
  EXPECT_LT(known.KindAges()[6], CKnowledge::kNever);
  (void)grenade;
}

TEST_F(PerceptionSensorTest, AScopedSensorDoesNotHear) {
  BuildSouthWall();
  CTacticalCharacter& guard = Add(1, 2, CMatVector3(90.0f, 0.0f, 40.0f));
  // A loud impact behind the wall: heard, never seen.
  Logic::KS::CCombatItem& impact = world.AddItem(Logic::KS::CCombatItem::kKindBulletImpact, CMatVector3(70, 0, 70));
  impact.GetAttractor().AddStimulus(0, 100.0f);
  impact.Update(0.0f);
  // Both sensors share the guard, the caster and the combat; the last constructor argument alone
  // differs, so it must account for the different results.
  CPerceptionSensor scoped(guard, *world.combat, true);
  scoped.SetSenses(&caster, nullptr);
  CPerceptionSensor open(guard, *world.combat, false);
  open.SetSenses(&caster, nullptr);
  world.combat->Update(0.0f, true);  // fills the position grids
  while (!scoped.Update(0.25f, guard.MakePose(), *world.combat)) {}
  while (!open.Update(0.25f, guard.MakePose(), *world.combat)) {}
  EXPECT_TRUE(scoped.GetKnowledge().Items().empty());
  EXPECT_EQ(scoped.GetKnowledge().KindAges()[0], CKnowledge::kNever);
  // The open sensor is the counter-check: it proves that the impact can be noticed from here at
  // all.
  EXPECT_LT(open.GetKnowledge().KindAges()[0], CKnowledge::kNever);
}

TEST_F(PerceptionSensorTest, AnItemsOwnShapeDoesNotHideIt) {
  // A container's box sits in the physics kit's object group with the
  // item's id as owner word; another object's box in front hides it.
  constexpr int16_t kObjectGroup = 6;
  CTacticalCharacter& merc = Add(1, 0, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
  Logic::KS::CCombatItem& own = world.AddItem(Logic::KS::CCombatItem::kKindContainer, CMatVector3(40, 0, 20));
  Logic::KS::CCombatItem& hidden = world.AddItem(Logic::KS::CCombatItem::kKindContainer, CMatVector3(40, 0, 40));
  // The box encloses the container, so a ray to the item meets this box first and must pass it
  // because of the matching owner word.
  rays.AddBox(CMatVector3(39, 0, 19), CMatVector3(41, 3, 21), kObjectGroup).ownerWord =
      static_cast<uint32_t>(own.GetId());
  // The line from (20, 20) to (40, 40) runs through the middle of this box. It has the same group
  // as the other, but its owner 77 is not the hidden item.
  rays.AddBox(CMatVector3(29, 0, 29), CMatVector3(31, 20, 31), kObjectGroup).ownerWord = 77;
  LookOnce(merc);
  const CKnowledge& known = *merc.GetPerceptionKnowledge();
  EXPECT_TRUE(known.IsItemKnown(own.GetId()));
  EXPECT_FALSE(known.IsItemKnown(hidden.GetId()));
}

TEST_F(PerceptionSensorTest, AComputerObserverSeesAMercWithin15UnitsForSure) {
  CTacticalCharacter& guard = Add(1, 2, CMatVector3(50.0f, 0.0f, 50.0f), 0.0f);
  // The merc is 10 units away, straight along the guard's heading and with no wall between them.
  Add(2, 0, CMatVector3(60.0f, 0.0f, 50.0f));
  LookOnce(guard);
  const Logic::KS::CKnowledgePlayer* seen = guard.GetPerceptionKnowledge()->FindPlayer(2);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->visibility, 100.0f);
  EXPECT_EQ(seen->state, Logic::KS::CKnowledgePlayer::kStateSeen);
}

}  // namespace
