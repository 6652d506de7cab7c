/*
 * Checks planting mines, planting and firing remote charges, and disarming, through the actions
 * that characters run in a combat. The fixture registers item records whose difficulty decides how
 * often a try fails; a test then gives a character an action and steps the combat until the
 * character has none left. Results are read where the work leaves its traces: the hand slot, the
 * bag, the statistics counters and the items lying in the combat. Work that cannot be done is
 * tested by calling Run directly, because there the first frame already decides.
 */
#include <gtest/gtest.h>

#include "rules/tactical/knowledge.h"

#include <memory>
#include <vector>

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/explosives_actions.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItemExplosion;
using Logic::KS::CCombatItemExplosivesSpot;
using Logic::KS::CCombatItemMine;
using Logic::KS::CPlayerActionDisarm;
using Logic::KS::CPlayerActionPlantExplosives;
using Logic::KS::CPlayerActionPlantMine;
using Logic::KS::CPlayerActionTriggerRemote;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacterInventory;

// A spot whose one access point is where the test says.
class CReachableSpot : public CCombatItemExplosivesSpot {
 public:
  CReachableSpot(Logic::KS::COrdnanceServices& services, const CMatVector3& at)
      : CCombatItemExplosivesSpot(services, 3, at, kMatIdentityMatrix33, nullptr), m_at(at) {}
  // The access point lies 5.5 before the spot on the x axis: a spot at (50, 0, 150) is reached
  // from (44.5, 0, 150). The remote charge test puts its planter down with the same offset, so the
  // two numbers have to change together.
  void GetAccessPoints(std::vector<CMatRay>& out) const override {
    out.emplace_back(m_at - CMatVector3(5.5f, 0.0f, 0.0f), m_at);
  }

 private:
  CMatVector3 m_at;
};

// Records: a mine and a remote charge that the characters' skill 55 plants
// about every other time, one beyond it, a defusing tool, and a mine whose
// disarm difficulty 54 leaves a chance of about one half.
enum : int16_t { kEvenMine = 80, kHardMine = 81, kDefuser = 82, kEvenDisarm = 83, kEvenRemote = 84 };

class ExplosivesWork : public tactical_test::OrdnanceTest {
 protected:
  ExplosivesWork() {
    AddUses(kEvenMine, 2, 0, 55, 300, 30.0f);
    AddUses(kHardMine, 2, 0, 90, 300, 30.0f);
    AddUses(kDefuser, 3, 0, 0, 0, 0.0f);
    // The 27 given here is half of the disarm difficulty of 54 named above.
    AddUses(kEvenDisarm, 2, 0, 27, 300, 30.0f);
    AddUses(kEvenRemote, 4, 2, 55, 500, 45.0f);
    // The top of the box is y = 0, the height at which the characters stand, and it reaches 400
    // along x and z, past the farthest place used below at about 250.
    rays.AddBox(CMatVector3(0.0f, -10.0f, 0.0f), CMatVector3(400.0f, 0.0f, 400.0f));  // the ground
  }

  // Steps the combat until the character's action is over.
  void RunOut(CTacticalCharacter& character) {
    // The cap of 4000 frames, 400 seconds of combat time, turns an action that does not end into a
    // failure instead of a hang. ASSERT_FALSE returns from this helper only, so the calling test
    // goes on to its own checks.
    for (int32_t frame = 0; frame < 4000 && character.HasAction(); ++frame) Step(0.1f);
    ASSERT_FALSE(character.HasAction());
  }

  static const Logic::KS::CItemSlot& Hand(CTacticalCharacter& character) {
    return character.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotHand, 0);
  }
  static int32_t Counter(CTacticalCharacter& character, int32_t counter) {
    return character.GetWorldCharacter().GetStatistics().GetCounter(counter);
  }

  const CMatVector3 kAt{50.0f, 0.0f, 50.0f};
};

// One action keeps trying until its mine lies, so three actions give three mines however many
// tries they take. Counter 28 rises with the mines laid and 29 with the failed tries, while the
// four uses in hand go 3, 2, 1.
TEST_F(ExplosivesWork, planting_retries_until_the_mine_lies_and_a_failed_try_costs_no_mine) {
  auto& planter = AddStanding(1, 0, kAt, kEvenMine, 4);
  for (int32_t n = 1; n <= 3; ++n) {
    planter.SetAction(std::make_unique<CPlayerActionPlantMine>(services, &planter, kAt + CMatVector3(3, 0, 0)));
    RunOut(planter);
    EXPECT_EQ(Hand(planter).usesLeft, 4 - n);
    EXPECT_EQ(Counter(planter, 28), n);
  }
  EXPECT_GT(Counter(planter, 29), 0);  // with a chance of one half some tries failed
  const auto mines = ItemsOf<CCombatItemMine>();
  ASSERT_EQ(mines.size(), 3u);
  EXPECT_EQ(mines.front()->GetOwnerId(), 1);
  EXPECT_EQ(mines.front()->GetSide(), 0);
  EXPECT_EQ(mines.front()->GetParam(), kEvenMine);
  EXPECT_EQ(mines.front()->GetPosition(), kAt + CMatVector3(3, 1, 0));
  EXPECT_EQ(planter.GetStance(), CTacticalCharacter::kStanceStanding);
  // The planter knows where its mines lie.
  for (const CCombatItemMine* mine : mines) {
    EXPECT_TRUE(planter.GetPerceptionKnowledge()->IsItemKnown(mine->GetId())) << mine->GetId();
  }
}

TEST_F(ExplosivesWork, a_character_who_cannot_do_the_work_is_told_so_and_the_work_fails) {
  auto& planter = AddStanding(1, 0, kAt, kHardMine, 1);
  Logic::KS::CCharacterEventQueue events;
  Logic::KS::PlayerListeners listeners;
  CPlayerActionPlantMine plant(services, &planter, kAt);
  // Difficulty 90 is out of reach for a skill of 55, so the first frame fails instead of starting
  // tries that could not succeed.
  EXPECT_EQ(plant.Run(0.1f, &events, listeners), Logic::KS::ActionResult::kFailed);
  ASSERT_FALSE(events.GetEvents().empty());
  EXPECT_EQ(events.GetEvents().front()->kind, 63);

  // An item of -1 leaves the hand empty and this character has planted nothing, so the trigger has
  // no charge to fire. Id 999 further down belongs to no item of the combat.
  auto& empty = AddStanding(2, 0, kAt + CMatVector3(30, 0, 0), -1, 0);
  CPlayerActionTriggerRemote trigger(services, &empty);
  EXPECT_EQ(trigger.Run(0.1f, &events, listeners), Logic::KS::ActionResult::kFailed);
  CPlayerActionDisarm nothing(services, &empty, 999);
  EXPECT_EQ(nothing.Run(0.1f, &events, listeners), Logic::KS::ActionResult::kFailed);
}

TEST_F(ExplosivesWork, disarming_uses_the_tool_every_try_and_pays_only_for_hostile_mines) {
  const Logic::KS::CItemRecord* mineItem = world.catalogue.FindItemOfKind(2, 0);
  ASSERT_NE(mineItem, nullptr);
  // The sappers are of side 0, so side 2 is the hostile pass and side 0 the friendly one. The
  // character ids also keep the passes 100 apart, at x = 150 and x = 250.
  for (int32_t mineSide : {2, 0}) {
    SCOPED_TRACE(mineSide);
    const int32_t id = mineSide == 2 ? 1 : 2;
    const int32_t count = mineSide == 2 ? 3 : 1;
    const CMatVector3 at = kAt + CMatVector3(100.0f * static_cast<float>(id), 0, 0);
    auto& sapper = AddStanding(id, 0, at, kDefuser, 20);
    for (int32_t n = 0; n < count; ++n) {
      auto& mine = Logic::KS::CreateMine(services, mineSide, -1, kEvenDisarm, at + CMatVector3(2, 0, 0));
      sapper.SetAction(std::make_unique<CPlayerActionDisarm>(services, &sapper, mine.GetId()));
      RunOut(sapper);
    }
    EXPECT_TRUE(ItemsOf<CCombatItemMine>().empty());
    EXPECT_TRUE(ItemsOf<CCombatItemExplosion>().empty());  // none went off under the sapper
    EXPECT_EQ(Counter(sapper, 26), count);
    // Every try, good or bad, takes one use of the tool: three mines cleared with two failures
    // leave 15 of the 20 uses, and both sides are 5.
    EXPECT_EQ(20 - Hand(sapper).usesLeft, Counter(sapper, 27) + count);
    // A cleared mine reaches the inventory as the item the catalogue finds for kind 2, 0, so that
    // record is counted and not kEvenDisarm by its number.
    EXPECT_EQ(sapper.GetWorldCharacter().GetInventory().CountItem(mineItem->GetItemIndex()), count);
    const uint32_t experience = sapper.GetWorldCharacter().GetExperience().GetExperience();
    if (mineSide == 2) {
      EXPECT_GT(Counter(sapper, 27), 0);  // with a chance of about one half some tries failed
      EXPECT_GT(experience, 0u);
    } else {
      EXPECT_EQ(experience, 0u);
    }
  }
}

TEST_F(ExplosivesWork, a_remote_charge_arms_the_spot_hands_over_a_detonator_and_fires_on_the_trigger) {
  // The passes differ in whether a detonator already sits in the bag. Both end with one in the
  // hand, where the used-up charge was, and none in the bag.
  for (bool inBag : {false, true}) {
    SCOPED_TRACE(inBag);
    const int32_t id = inBag ? 2 : 1;
    const CMatVector3 at = kAt + CMatVector3(0, 0, 100.0f * static_cast<float>(id));
    auto& spot = static_cast<CCombatItemExplosivesSpot&>(
        world.combat->RegisterCombatItem(std::make_unique<CReachableSpot>(services, at)));
    auto& planter = AddStanding(id, 0, at - CMatVector3(5.5f, 0, 0), kEvenRemote, 1);
    CWorldCharacterInventory& inventory = planter.GetWorldCharacter().GetInventory();
    if (inBag) inventory.AddToBag(tactical_test::kDetonator, 1, 100, 1);
    planter.SetAction(std::make_unique<CPlayerActionPlantExplosives>(services, &planter, spot.GetId(), 2));
    RunOut(planter);
    EXPECT_EQ(spot.GetState(), 4);
    EXPECT_EQ(spot.GetChargeKind(), 2);
    EXPECT_EQ(spot.GetParam(), id);
    EXPECT_EQ(Counter(planter, 30), 1);
    // The trigger later works through this list. It holds ids and not pointers, so an entry can
    // outlive its spot.
    EXPECT_EQ(planter.GetPlantedCharges(), std::vector<uint32_t>{static_cast<uint32_t>(spot.GetId())});
    EXPECT_EQ(Hand(planter).itemIndex, tactical_test::kDetonator);
    EXPECT_LT(inventory.FindInBag(tactical_test::kDetonator), 0);

    // A listed charge that is gone no longer matters; the others fire.
    planter.GetPlantedCharges().insert(planter.GetPlantedCharges().begin(), 9999u);
    planter.SetAction(std::make_unique<CPlayerActionTriggerRemote>(services, &planter));
    // The id is copied before the run, because firing lets the combat drop the spot, and the
    // reference must not be used after that.
    const int32_t spotId = spot.GetId();
    RunOut(planter);
    // The fired spot leaves the combat at its next update.
    const Logic::KS::CCombatItem* fired = world.combat->GetCombatItemById(spotId);
    EXPECT_TRUE(fired == nullptr || fired->GetState() == 5);
    EXPECT_FALSE(Hand(planter).IsOccupied());
    EXPECT_FALSE(ItemsOf<CCombatItemExplosion>().empty());
    Step(0.1f);
    EXPECT_TRUE(ItemsOf<CCombatItemExplosivesSpot>().empty());
  }
}

}  // namespace
