/*
 * Checks how a combat answers questions about its characters and items, and how it reacts to
 * dropped items and to what characters perceive. Each test builds a small tactical world, changes
 * it through the combat, and compares returned ids, the shared text log or the characters' event
 * queues with exact expectations. Plain lookups work at once, while the radius tests run an update
 * of zero length before they query. The last test covers the record of recent attackers on its
 * own, advancing its timers by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_queries_test {

using namespace Logic::KS;
using tactical_fixtures::CFakePlayer;
using tactical_fixtures::CLoggedListener;
using tactical_fixtures::CTacticalWorld;

std::vector<int32_t> IdsOf(const std::vector<CPlayer*>& players) {
  std::vector<int32_t> ids;
  for (const CPlayer* player : players) ids.push_back(player->GetWorldCharacter().GetId());
  return ids;
}

std::vector<int32_t> IdsOf(const std::vector<CCombatItem*>& items) {
  std::vector<int32_t> ids;
  for (const CCombatItem* item : items) ids.push_back(item->GetId());
  return ids;
}

CItemSlot Slot(int16_t index, int16_t amount) {
  CItemSlot slot;
  slot.itemIndex = index;
  slot.amount = amount;
  return slot;
}

// Side 0 the player's, 1 an ally, 2 hostile, 5 neutral.
struct CPopulatedWorld : CTacticalWorld {
  // Seen from Vera at (100, 0, 100), Odo and Cid stand 5 away, Ann 8 and Bob about 71. Ann is dead
  // but still active, while Cid is alive but inactive because his state flags are cleared. The
  // tests rely on this difference, since some queries leave out the dead, some the inactive and
  // some neither.
  CPopulatedWorld() {
    AddCharacter(1, "Vera", 0, CMatVector3(100, 0, 100), 3);
    AddCharacter(2, "Odo", 2, CMatVector3(105, 0, 100), 7);
    AddCharacter(3, "Ann", 2, CMatVector3(100, 0, 108), 7);
    AddCharacter(4, "Bob", 5, CMatVector3(150, 0, 150), 7);
    AddCharacter(5, "Cid", 0, CMatVector3(100, 0, 95), 3).stateFlags = 0;
    combat->GetPlayerById(3)->GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  }
};

TEST(CombatLookups, FindCharactersItemsAndContainersByIdNameAndKind) {
  CPopulatedWorld world;
  EXPECT_EQ(world.combat->GetPlayerById(-1), nullptr);
  EXPECT_EQ(world.combat->GetPlayerById(9), nullptr);
  EXPECT_EQ(world.combat->FindPlayerByName("Ann"), world.combat->GetPlayerById(3));
  EXPECT_EQ(world.combat->FindPlayerByName("ann"), nullptr);
  EXPECT_EQ(world.combat->GetVehicleById(0), nullptr);

  Logic::CObject source;
  source.id = 77;
  // The heap is registered first and so gets id 0, which the lookups below use directly. The door
  // gets the next id.
  auto heap = std::make_unique<CCombatItemContainer>(*world.combat, CMatVector3(10, 0, 10), &source, 4, 0,
                                                     std::vector<CItemSlot>{Slot(tactical_fixtures::kFood, 2)});
  world.combat->RegisterCombatItem(std::move(heap));
  auto& door = static_cast<CCombatItemDoor&>(world.combat->RegisterCombatItem(
      std::make_unique<CCombatItemDoor>(*world.combat, CMatVector3(20, 0, 10), nullptr, 3, -1)));
  ASSERT_NE(world.combat->GetContainerById(0), nullptr);
  EXPECT_EQ(world.combat->GetContainerById(0)->GetSlots().size(), 1u);
  // The typed lookups return null when the id exists but belongs to another kind of item: the door
  // is no container, and the heap below is no door.
  EXPECT_EQ(world.combat->GetContainerById(door.GetId()), nullptr);
  EXPECT_EQ(world.combat->GetDoorById(door.GetId()), &door);
  EXPECT_EQ(world.combat->GetDoorById(0), nullptr);
  EXPECT_EQ(world.combat->FindItemBySourceObject(77), world.combat->GetCombatItemById(0));
  // The door was made without a source object, so the search must pass over it and find no match
  // for 78.
  EXPECT_EQ(world.combat->FindItemBySourceObject(78), nullptr);
  EXPECT_EQ(world.combat->GetCombatItemByIdConst(5), nullptr);
}

TEST(CombatLookups, ListsBySideRelationAndGroup) {
  CPopulatedWorld world;
  // The null entry shows that the list calls replace what is in the vector. If they appended,
  // IdsOf would dereference the null.
  std::vector<CPlayer*> out{nullptr};
  world.combat->GetActivePlayers(out);
  // Cid is missing because he is inactive. Ann is listed, since death alone does not take a
  // character off the active list.
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{1, 2, 3, 4}));
  world.combat->GetPlayersOfSide(out, 2);
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{2, 3}));
  world.combat->GetPlayersByRelation(out, 0, kRelationHostile);
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{2, 3}));
  // A side counts as friendly to itself, so Vera is found. Cid is on the same side but inactive,
  // and stays out.
  world.combat->GetPlayersByRelation(out, 0, kRelationFriendly);
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{1}));

  // Appends; inactive and dead members are left out.
  world.combat->GetActiveGroupMembers(3, out);
  world.combat->GetActiveGroupMembers(7, out);
  world.combat->GetActiveGroupMembers(99, out);
  // The vector still holds Vera from the friendly query. Group 3 adds Vera again without the
  // inactive Cid, group 7 adds Odo and Bob without the dead Ann, and the unknown group 99 adds
  // nothing: 1, then 1, then 2 and 4.
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{1, 1, 2, 4}));
}

TEST(CombatLookups, HostilityAnswersFollowActivityAndAlertState) {
  CPopulatedWorld world;
  EXPECT_TRUE(world.combat->HasHostiles());
  EXPECT_FALSE(world.combat->HasAlertedEnemy());
  auto& dead = static_cast<CFakePlayer&>(*world.combat->GetPlayerById(3));
  dead.alertState = 8;  // dead but still active: counts
  EXPECT_TRUE(world.combat->HasAlertedEnemy());
  dead.stateFlags = 0;
  // With Ann and Odo both inactive no active character of side 2 is left, so Ann's alert state of
  // 8 no longer counts either.
  static_cast<CFakePlayer&>(*world.combat->GetPlayerById(2)).stateFlags = 0;
  EXPECT_FALSE(world.combat->HasHostiles());
  EXPECT_FALSE(world.combat->HasAlertedEnemy());
  // A neutral on full alert is no enemy.
  static_cast<CFakePlayer&>(*world.combat->GetPlayerById(4)).alertState = 8;
  EXPECT_FALSE(world.combat->HasAlertedEnemy());
}

TEST(CombatQueries, CharactersInRadiusHonourFilterAndExcludedFlags) {
  CPopulatedWorld world;
  // No time passes and item updates are skipped. The step comes before the queries because they
  // look characters up through the grid.
  world.combat->Update(0.0f, true);
  struct CCase {
    CSideFilter filter;
    uint32_t excluded;
    float radius;
    std::vector<int32_t> ids;
  };
  // The first two rows differ only in the excluded flag: with it the dead Ann at distance 8 drops
  // out, without it she is found. Cid appears although he is inactive, so this query does not look
  // at activity. At radius 200 Bob is in reach, but as a neutral he is not friendly to side 0. A
  // radius of 0 finds nobody, not even Vera at distance 0, because the comparison is strict.
  const std::vector<CCase> cases = {
      {{kSideNone, kRelationAny}, CWorldCharacter::kFlagDead, 10.0f, {1, 2, 5}},
      {{kSideNone, kRelationAny}, 0, 10.0f, {1, 2, 3, 5}},
      {{0, kRelationHostile}, 0, 10.0f, {2, 3}},
      {{0, kRelationFriendly}, 0, 200.0f, {1, 5}},
      {{2, kRelationAny}, 0, 8.0f, {1, 2, 5}},  // 8 is strict: Ann at 8 is out
      {{kSideNone, kRelationAny}, 0, 0.0f, {}},
  };
  for (const CCase& test : cases) {
    std::vector<CPlayer*> out;
    world.combat->QueryPlayersInRadius(CMatVector3(100, 0, 100), test.radius, out, CCombat::kGridMaskAll, test.filter,
                                       test.excluded);
    std::vector<int32_t> ids = IdsOf(out);
    // Sorting keeps the expectation independent of the order in which the query visits characters.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, test.ids) << test.filter.side << "/" << test.filter.relation << " r " << test.radius;
  }
  // The grid mask excludes one id.
  std::vector<CPlayer*> out;
  world.combat->QueryPlayersInRadius(CMatVector3(100, 0, 100), 6.0f, out, 1, CSideFilter{}, 0);
  std::vector<int32_t> ids = IdsOf(out);
  std::sort(ids.begin(), ids.end());
  // Vera stands at the centre but has the masked id 1. Odo and Cid at 5 are inside the radius of
  // 6, Ann at 8 is not.
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 5}));
}

TEST(CombatQueries, ItemsByKindAndRadius) {
  CTacticalWorld world;
  world.AddItem(CCombatItem::kKindMine, CMatVector3(50, 0, 50));
  world.AddItem(CCombatItem::kKindContainer, CMatVector3(55, 0, 50));
  world.AddItem(CCombatItem::kKindMine, CMatVector3(58, 0, 50));
  world.AddItem(CCombatItem::kKindDoor, CMatVector3(150, 0, 50));
  world.combat->Update(0.0f, true);

  // As with the character lists, the null entry must be gone after the first call.
  std::vector<CCombatItem*> out{nullptr};
  world.combat->GetCombatItemsOfKind(out, CCombatItem::kKindAny);
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{0, 1, 2, 3}));
  // The exact variant takes the kind literally. The value that means every kind in the call above
  // matches no item here.
  world.combat->GetCombatItemsOfKindExact(out, CCombatItem::kKindAny);
  EXPECT_TRUE(out.empty());
  world.combat->GetCombatItemsOfKindConst(out, CCombatItem::kKindMine);
  EXPECT_EQ(IdsOf(out), (std::vector<int32_t>{0, 2}));

  // One switch for each item kind, indexed by the kind's number. The container lies only 3 from
  // the query point but its switch is off, so just the mines at 2 and 6 are found.
  std::array<bool, 12> kinds{};
  kinds[CCombatItem::kKindMine] = true;
  // Emptied first, so the result does not depend on whether the query replaces or appends.
  out.clear();
  world.combat->QueryCombatItemsInRadius(CMatVector3(52, 0, 50), 10.0f, kinds, out, CCombat::kGridMaskAll);
  std::vector<int32_t> ids = IdsOf(out);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));

  // From x 57 the mine with id 2 is 1 away, the container 2 and the other mine 7, so both searches
  // give 2.
  EXPECT_EQ(world.combat->FindNearestCombatItem(CMatVector3(57, 0, 50), 10.0f, CCombatItem::kKindAny)->GetId(), 2);
  EXPECT_EQ(world.combat->FindNearestCombatItem(CMatVector3(57, 0, 50), 10.0f, CCombatItem::kKindMine)->GetId(), 2);
  // The mine with id 0 is only 1 away from here, but the kind is filtered before the distance
  // decides, and the container at 4 wins.
  EXPECT_EQ(world.combat->FindNearestCombatItem(CMatVector3(51, 0, 50), 10.0f, CCombatItem::kKindContainer)->GetId(),
            1);
  // The closest item to this point is about 65 away, far outside the radius of 10, and the answer
  // is null.
  EXPECT_EQ(world.combat->FindNearestCombatItem(CMatVector3(100, 0, 100), 10.0f, CCombatItem::kKindAny), nullptr);
}

TEST(CombatKillNames, CountWithinAFrameAndClear) {
  CTacticalWorld world;
  world.combat->AddName("guard");
  world.combat->AddName("guard");
  world.combat->AddName("boss");
  EXPECT_EQ(world.combat->CountName("guard"), 2);
  // Names are compared with their case, so this spelling was never added.
  EXPECT_EQ(world.combat->CountName("Guard"), 0);
  world.combat->ClearNames();
  EXPECT_EQ(world.combat->CountName("guard"), 0);
}

TEST(CombatDropItems, ADeadCharactersItemsFallIntoAHeapThatLaterDropsJoin) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  // An empty list of slots must not leave an empty heap behind.
  world.combat->DropItems(true, true, CMatVector3(60, 0, 60), {});
  EXPECT_TRUE(world.combat->GetCombatItems().empty());

  world.log.clear();
  world.combat->DropItems(true, true, CMatVector3(60, 0, 60),
                          {Slot(tactical_fixtures::kRifle, 1), Slot(tactical_fixtures::kFood, 3)});
  ASSERT_EQ(world.combat->GetCombatItems().size(), 1u);
  CCombatItem& heap = *world.combat->GetCombatItemById(0);
  EXPECT_EQ(heap.GetState(), CCombatItem::kStateActive);
  // The new heap is registered first, then learned of, and only then turns active (0>4). The order
  // of the log fixes this sequence.
  const std::vector<std::string> expected = {"listener object 0", "learn -1 0", "listener state 0 0>4"};
  EXPECT_EQ(world.log, expected);

  // Within 10 units, in the same frame: the new heap is already in the grid.
  world.combat->DropItems(false, false, CMatVector3(65, 0, 60), {Slot(tactical_fixtures::kFood, 4)});
  ASSERT_EQ(world.combat->GetCombatItems().size(), 1u);
  // The second drop passes false for both flags and puts the shared heap back into the default
  // state.
  EXPECT_EQ(heap.GetState(), CCombatItem::kStateDefault);
  const CContainer& contents = *world.combat->GetContainerById(0);
  // Food stacks up to 5 here. The 4 new pieces first fill the existing slot from 3 to 5, and the
  // remaining 2 open a third slot behind the rifle and the full stack.
  ASSERT_EQ(contents.GetSlots().size(), 3u);
  EXPECT_EQ(contents.GetSlots().at(1).amount, 5);
  EXPECT_EQ(contents.GetSlots().at(2).amount, 2);

  // Far away, a second heap.
  world.combat->DropItems(false, true, CMatVector3(80, 0, 60), {Slot(tactical_fixtures::kMine, 1)});
  // The mine falls 20 from the first heap, outside the joining distance.
  EXPECT_EQ(world.combat->GetCombatItems().size(), 2u);
}

TEST(CombatDropItems, AContainerOfAnotherKindGetsAHeapBesideIt) {
  CTacticalWorld world;
  world.combat->RegisterCombatItem(std::make_unique<CCombatItemContainer>(*world.combat, CMatVector3(60, 0, 60),
                                                                          nullptr, 12, 3, std::vector<CItemSlot>{}));
  // The container was registered directly, so this update runs before the drop searches its
  // surroundings.
  world.combat->Update(0.0f, true);
  world.combat->DropItems(false, false, CMatVector3(61, 0, 60), {Slot(tactical_fixtures::kMedikit, 1)});
  ASSERT_EQ(world.combat->GetCombatItems().size(), 2u);
  // The existing container is only 1 away but not of the heap kind 0, so it is passed over and
  // stays empty.
  EXPECT_TRUE(world.combat->GetContainerById(0)->IsEmpty());
  EXPECT_EQ(world.combat->GetContainerById(1)->GetKind(), 0);
  EXPECT_EQ(world.combat->GetCombatItemById(1)->GetState(), CCombatItem::kStateDefault);
}

TEST(CombatPerceptionHooks, DiscoveredItemsMaterialiseAndTellTheKnower) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  CFakePlayer& merc = world.AddCharacter(1, "Vera", 0, CMatVector3(10, 0, 10));
  world.AddItem(CCombatItem::kKindMine, CMatVector3(20, 0, 10));
  world.log.clear();

  world.combat->OnItemDiscovered(CKnownItemInfo{1, CCombatItem::kKindMine, 0, CMatVector3(20, 0, 10)});
  // There is no character 9. The call adds nothing to the log, and the count of one event below
  // shows that nobody else is told in its place.
  world.combat->OnItemDiscovered(CKnownItemInfo{9, CCombatItem::kKindMine, 0, CMatVector3(20, 0, 10)});
  const std::vector<std::string> expected = {"listener added 0", "listener event 0"};
  EXPECT_EQ(world.log, expected);
  const auto& events = merc.GetWorldCharacter().GetEventQueue().GetEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->kind, 10);
  EXPECT_EQ(events[0]->position, CMatVector3(20, 0, 10));
  EXPECT_EQ(events[0]->value, -1);
  EXPECT_FLOAT_EQ(events[0]->delay, 0.2f);

  // Only item 0 exists in this world, so 42 matches none, yet the knower still gets an event. Its
  // kind is 7 for a container, where the mine gave 10.
  world.combat->OnItemDiscovered(CKnownItemInfo{1, CCombatItem::kKindContainer, 42, CMatVector3()});
  EXPECT_EQ(merc.GetWorldCharacter().GetEventQueue().GetEvents().back()->kind, 7);
}

TEST(CombatPerceptionHooks, NoticedAndRecognisedEnemiesPostEventsToBothSides) {
  CTacticalWorld world;
  CFakePlayer& merc = world.AddCharacter(1, "Vera", 0, CMatVector3(10, 0, 10));
  CFakePlayer& guard = world.AddCharacter(2, "Odo", 2, CMatVector3(40, 0, 10));
  // These are references to the live queues, so events posted later show up in them without asking
  // again.
  const auto& mercEvents = merc.GetWorldCharacter().GetEventQueue().GetEvents();
  const auto& guardEvents = guard.GetWorldCharacter().GetEventQueue().GetEvents();

  // Character 1 knows of character 2 on side 2, with no flags, not seen before, at knowledge level
  // 50. The variants below each change one field of this record.
  CKnownPlayerInfo record{1, 2, 2, 0, false, 50, CMatVector3(40, 0, 10)};
  CKnownPlayerInfo silent = record;
  silent.flags = 4;
  world.combat->OnPlayerNoticed(silent);
  CKnownPlayerInfo friendly = record;
  friendly.knownSide = 0;
  world.combat->OnPlayerNoticed(friendly);
  EXPECT_TRUE(world.log.empty());

  world.combat->OnPlayerNoticed(record);
  EXPECT_EQ(world.log, std::vector<std::string>{"tracked 8 to 1"});
  // A single event after three calls also proves that the silent and the friendly record posted
  // nothing.
  ASSERT_EQ(mercEvents.size(), 1u);
  EXPECT_EQ(mercEvents[0]->value, 2);
  ASSERT_EQ(guardEvents.size(), 1u);
  EXPECT_EQ(guardEvents[0]->kind, 13);
  // The noticed character's own event carries his own position.
  EXPECT_EQ(guardEvents[0]->position, guard.GetReferencePoint());

  // A second world gives empty queues and an empty log. Here the enemy was seen before and cannot
  // act, so the scout gets kind 9, nothing is tracked and the sentry hears nothing.
  CTacticalWorld second;
  CFakePlayer& scout = second.AddCharacter(1, "Vera", 0, CMatVector3(10, 0, 10));
  CFakePlayer& sentry = second.AddCharacter(2, "Odo", 2, CMatVector3(40, 0, 10));
  sentry.canAct = false;
  record.seenBefore = true;
  second.combat->OnPlayerNoticed(record);
  ASSERT_EQ(scout.GetWorldCharacter().GetEventQueue().GetEvents().size(), 1u);
  EXPECT_EQ(scout.GetWorldCharacter().GetEventQueue().GetEvents()[0]->kind, 9);
  EXPECT_TRUE(second.log.empty());
  EXPECT_TRUE(sentry.GetWorldCharacter().GetEventQueue().GetEvents().empty());

  // Recognition needs a level of 100. At 99 the scout's queue keeps its single event.
  record.knowledgeLevel = 99;
  second.combat->OnPlayerRecognised(record);
  EXPECT_EQ(scout.GetWorldCharacter().GetEventQueue().GetEvents().size(), 1u);
  record.knowledgeLevel = 100;
  second.combat->OnPlayerRecognised(record);
  EXPECT_EQ(scout.GetWorldCharacter().GetEventQueue().GetEvents().back()->kind, 11);
  // The sentry still cannot act, but unlike being noticed, being recognised reaches him.
  ASSERT_EQ(sentry.GetWorldCharacter().GetEventQueue().GetEvents().size(), 1u);
  EXPECT_EQ(sentry.GetWorldCharacter().GetEventQueue().GetEvents()[0]->kind, 14);
}

TEST(CombatEventRecord, ThreeAttackersWithinThreeSeconds) {
  CTacticalWorld world;
  CFakePlayer& merc = world.AddCharacter(1, "Vera", 0, CMatVector3(10, 0, 10));
  merc.GetWorldCharacter().SetHealth(27.5f);
  CCombatEventRecord record;
  record.Init(merc);
  // Health of 27.5 counts as 28. The pool limit is raised to at least 1 so that the division
  // cannot be by zero.
  EXPECT_FLOAT_EQ(record.healthFraction,
                  28.0f / static_cast<float>(std::max(merc.GetWorldCharacter().GetPoolLimit(0), 1)));
  EXPECT_FALSE(record.HasThreeRecentAttackers());

  // After the third attacker the entries are 2, 1 and 0 seconds old. One more second brings the
  // oldest to exactly 3.0, which still counts, and a further 0.01 puts it over the limit.
  record.RecordAttacker(10);
  record.AdvanceTimers(1.0f);
  record.RecordAttacker(11);
  record.AdvanceTimers(1.0f);
  record.RecordAttacker(12);
  EXPECT_TRUE(record.HasThreeRecentAttackers());
  record.AdvanceTimers(1.0f);  // oldest at 3.0
  EXPECT_TRUE(record.HasThreeRecentAttackers());
  record.AdvanceTimers(0.01f);
  EXPECT_FALSE(record.HasThreeRecentAttackers());

  // A known key is refreshed; a new one takes the oldest slot.
  record.RecordAttacker(11);
  // Attacker 11 already holds slot 1, so only its timer goes back to zero and no slot is given up.
  EXPECT_EQ(record.seconds[1], 0.0f);
  record.RecordAttacker(13);
  // The ages were 3.01, 0 and 1.01, so 13 replaces 10 in slot 0. All three are then recent again.
  EXPECT_EQ(record.attackers, (std::array<int32_t, 3>{13, 11, 12}));
  EXPECT_TRUE(record.HasThreeRecentAttackers());

  // Equal values: the lower slot is taken.
  CCombatEventRecord fresh;
  fresh.RecordAttacker(5);
  EXPECT_EQ(fresh.attackers, (std::array<int32_t, 3>{5, -1, -1}));
  // Slot 0 was just refreshed, so the unused slots, marked -1, are tried before it and the lower
  // of them is taken.
  fresh.RecordAttacker(6);
  EXPECT_EQ(fresh.attackers, (std::array<int32_t, 3>{5, 6, -1}));
}

}  // namespace combat_queries_test
