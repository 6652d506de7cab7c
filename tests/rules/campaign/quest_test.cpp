/*
 * Follows quests from their text definitions to the rewards they pay. The first tests parse
 * definitions, the next drive a single quest state with a condition whose count is scripted, and
 * the last work on the quest manager of a demo campaign. There, updating evaluates the conditions,
 * reporting a complete quest queues its rewards, and the following update applies them. The record
 * tests require that a load either succeeds in full or leaves the earlier state as it was.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_condition.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/transactions.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "tests/rules/campaign/campaign_fixture.h"
#include "tools/quests_file/quests_file_writer.h"

namespace {

using namespace Logic::KS;
using CampaignFixture::Bytes;
using CampaignFixture::CDemoCampaign;
using CampaignFixture::CFakePlayer;

CQuestDefinitionMap Read(const std::string& text) {
  CQuestDefinitionMap definitions;
  ReadQuestDefinitions(text, definitions);
  return definitions;
}

TEST(QuestFileTest, EntriesTakeTheirKeysInOrderWithDefaults) {
  // Quest 3 leaves out most keys to show the defaults, while quest 4 sets them. The mixture of
  // quote signs and the lower-case setdestinationnpc show that either quote is accepted and that
  // the case of a key does not matter.
  const std::string text = Kit::WriteQuestsFile({
      {3, "Giver", 2, {"ConditionKillType \"Raider\" 4", "RewardMoney 1500", "TimeLimit 5", "UnlockedByDefault"}},
      {4,
       "Other",
       0,
       {"ConditionItems 7 2", "ConditionConquerLocation 3", "ConditionVisitArea 'well' 1", "RewardItem 7 1",
        "RewardItem 8 2", "RewardJoin 5", "RewardUnlockQuest 3", "RewardUnlockTrader \"Mira\"", "RewardAchievement 9",
        "RewardEmail 12", "setdestinationnpc \"Dest\"", "ReportFile 2", "ActiveByDefault"}},
  });
  // The comment and the unknown words in front must be passed over without losing the first quest.
  const CQuestDefinitionMap definitions = Read("// quests\nSomething else here\n" + text);
  ASSERT_EQ(definitions.size(), 2u);
  const CQuestDefinition& three = *definitions.at(3);
  EXPECT_EQ(three.giver, "Giver");
  EXPECT_EQ(three.lineCount, 2);
  // Without a destination of its own, a quest is reported to its giver.
  EXPECT_EQ(three.destination, "Giver");
  EXPECT_FALSE(three.locked);
  EXPECT_FALSE(three.activeAtStart);
  EXPECT_EQ(three.timeLimitDays, 5);
  EXPECT_EQ(three.reportDocument, -1);
  ASSERT_EQ(three.conditions.size(), 1u);
  const auto* kill = dynamic_cast<const CWorldQuestConditionNPCKilled*>(three.conditions[0].get());
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ(kill->GetTypeName(), "Raider");
  EXPECT_EQ(kill->GetTarget(), 4);
  EXPECT_TRUE(kill->Accumulates());
  EXPECT_TRUE(kill->CountsBeforeActivation());
  ASSERT_EQ(three.rewards.size(), 1u);
  EXPECT_EQ(three.rewards[0], CQuestReward(CQuestReward::kMoney, 1500));

  const CQuestDefinition& four = *definitions.at(4);
  EXPECT_TRUE(four.locked);
  EXPECT_TRUE(four.activeAtStart);
  EXPECT_EQ(four.destination, "Dest");
  EXPECT_EQ(four.reportDocument, 2);
  ASSERT_EQ(four.conditions.size(), 3u);
  EXPECT_EQ(four.conditions[0]->GetTarget(), 2);
  EXPECT_FALSE(four.conditions[0]->Accumulates());
  // The 3 in the text is the location and not an amount, so the target is a single conquest.
  EXPECT_EQ(four.conditions[1]->GetTarget(), 1);
  EXPECT_EQ(dynamic_cast<const CWorldQuestConditionAreaEntered&>(*four.conditions[2]).GetAreaName(), "well");
  // Rewards keep the order of the text. The number after RewardJoin is not kept, as the expected
  // entry has none.
  std::vector<CQuestReward> expected = {CQuestReward(CQuestReward::kItem),
                                        CQuestReward(CQuestReward::kItem),
                                        CQuestReward(CQuestReward::kJoin),
                                        CQuestReward(CQuestReward::kUnlockQuest, 3),
                                        CQuestReward(CQuestReward::kUnlockTrader, std::string("Mira")),
                                        CQuestReward(CQuestReward::kAchievement, 9),
                                        CQuestReward(CQuestReward::kEmail, 12)};
  expected[0].AddItem(7, 1);
  expected[1].AddItem(8, 2);
  EXPECT_EQ(four.rewards, expected);
}

TEST(QuestFileTest, MalformedEntriesAreSkippedAndLaterNumbersWin) {
  struct CCase {
    const char* text;
    std::vector<int32_t> numbers;
    int32_t lineCountOfFirst;
  };
  // The third column is the line count of the lowest quest number found, which tells what became
  // of it. In the first case 0 shows that the later entry won, since it names no count; in the
  // third, 3 shows that quest 1 took over the block of quest 2.
  const CCase cases[] = {
      {"Quest(1, 'a', 3) { }\nQuest(1, 'b') { }", {1}, 0},           // the later entry replaces the earlier
      {"Quest 1, 'a', 3) { }\nQuest(2, 'b', 1) { }", {2}, 1},        // no '(': ignored
      {"Quest(1, 'a', 3 { }\nQuest(2, 'b', 1) { }", {1}, 3},         // ')' only in the next header: swallows it
      {"Quest(1, 'a', 3)\nQuest(2, 'b', 1) { }", {2}, 1},            // no '{' after ')': ignored
      {"Quest(1, 'a', 3) { }\n#\nQuest(2, 'b', 1) { }", {1}, 3},     // no word: the file ends
      {"Quest(1, 'a', 3) { TimeLimit 2 'x' TimeLimit 7 }", {1}, 3},  // a string ends the block
  };
  for (const CCase& test : cases) {
    const CQuestDefinitionMap definitions = Read(test.text);
    std::vector<int32_t> numbers;
    for (const auto& [number, definition] : definitions) numbers.push_back(number);
    EXPECT_EQ(numbers, test.numbers) << test.text;
    // Guards the access to the first entry, because a failed EXPECT above does not end the loop.
    if (!definitions.empty()) {
      EXPECT_EQ(definitions.begin()->second->lineCount, test.lineCountOfFirst) << test.text;
    }
  }
  // The string ends the block before the second TimeLimit is read, so the first value stands.
  EXPECT_EQ(Read("Quest(1, 'a', 3) { TimeLimit 2 'x' TimeLimit 7 }").at(1)->timeLimitDays, 2);
  EXPECT_EQ(Read("Quest(1, 'a') { }").at(1)->giver, "a");
}

// A condition whose counts the test sets.
class CScriptedCondition : public CWorldQuestCondition {
 public:
  // Takes the count by reference, so that a test can change its variable between two updates.
  CScriptedCondition(int32_t target, bool accumulates, bool early, const int32_t& count)
      : CWorldQuestCondition(target, accumulates, early), m_count(count) {}
  int32_t EvaluateWorld(const CWorld&) const override { return m_count; }

 private:
  const int32_t& m_count;
};

class QuestStateTest : public ::testing::Test {
 protected:
  CDemoCampaign demo;
  int32_t count = 0;

  // The text supplies the flags and the time limit. The scripted condition is added afterwards and
  // watches the fixture's count, which must therefore outlive the definition.
  std::unique_ptr<CQuestDefinition> Definition(const std::string& body, int32_t target, bool accumulates, bool early) {
    auto definition = std::make_unique<CQuestDefinition>(9, "Giver", 1, body);
    definition->conditions.push_back(std::make_unique<CScriptedCondition>(target, accumulates, early, count));
    return definition;
  }
  void SetDay(uint32_t day, uint32_t hour = 10) {
    demo.world->SetTime(CGameTime(day * CGameTime::kSecondsPerDay + hour * CGameTime::kSecondsPerHour));
  }
};

TEST_F(QuestStateTest, TimeLimitCountsFromTheFirstActiveUpdateAndFailsOnTheLastDay) {
  const auto definition = Definition("TimeLimit 3 ActiveByDefault", 5, false, false);
  CQuestState quest(*definition);
  // The days left are the limit minus the days since the start: on day 12 that is 3 - (12 - 10) =
  // 1.
  const int32_t expected[] = {3, 2, 1};
  for (uint32_t day = 10; day < 13; ++day) {
    SetDay(day);
    quest.Update(*demo.world, nullptr, nullptr);
    EXPECT_EQ(quest.state, CQuestState::kActive);
    EXPECT_EQ(quest.startDay, 10);
    EXPECT_EQ(quest.daysLeft, expected[day - 10]);
  }
  // Midnight of day 13 is enough: whole days count, not the hour at which the quest began. None
  // are left, so the quest fails.
  SetDay(13, 0);
  EXPECT_TRUE(quest.Update(*demo.world, nullptr, nullptr));
  EXPECT_EQ(quest.state, CQuestState::kFailed);

  // Fulfilled, the clock stops; unfulfilled again it resumes from the same start.
  CQuestState kept(*definition);
  SetDay(10);
  kept.Update(*demo.world, nullptr, nullptr);
  count = 5;
  SetDay(20);
  // Day 20 is far past the limit, yet the quest stays active. The condition has to be evaluated
  // before the time limit, or the quest would fail in the same update that fulfils it.
  EXPECT_TRUE(kept.Update(*demo.world, nullptr, nullptr));
  EXPECT_TRUE(kept.complete);
  EXPECT_EQ(kept.state, CQuestState::kActive);
  count = 1;
  // The start is still day 10, so ten days have passed against a limit of three and the quest
  // fails at once.
  EXPECT_TRUE(kept.Update(*demo.world, nullptr, nullptr));
  EXPECT_EQ(kept.state, CQuestState::kFailed);

  // Without a TimeLimit key a quest never runs out, not even on day 400.
  const auto endless = Definition("ActiveByDefault", 5, false, false);
  CQuestState never(*endless);
  SetDay(400);
  never.Update(*demo.world, nullptr, nullptr);
  EXPECT_EQ(never.state, CQuestState::kActive);
}

TEST_F(QuestStateTest, CountingBeforeActivationAccumulationAndSignedTargets) {
  const auto early = Definition("", 3, true, true);
  CQuestState locked(*early);
  ASSERT_EQ(locked.state, CQuestState::kLocked);
  count = 2;
  // A condition that counts early also adds up while the quest is locked: 2 + 2 = 4 passes the
  // target of 3. The quest still does not become complete, and Update reports no change.
  EXPECT_FALSE(locked.Update(*demo.world, nullptr, nullptr));
  EXPECT_FALSE(locked.Update(*demo.world, nullptr, nullptr));
  EXPECT_EQ(locked.progress[0].count, 4);
  EXPECT_FALSE(locked.complete);
  locked.state = CQuestState::kActive;
  // Nothing new is counted now, so completion rests on the 4 gathered while the quest was locked.
  count = 0;
  EXPECT_TRUE(locked.Update(*demo.world, nullptr, nullptr));
  EXPECT_TRUE(locked.complete);

  const auto late = Definition("UnlockedByDefault", 3, false, false);
  CQuestState available(*late);
  EXPECT_EQ(available.state, CQuestState::kAvailable);
  count = 9;
  // This quest is available but not active, and its condition does not count early, so the 9 is
  // ignored.
  available.Update(*demo.world, nullptr, nullptr);
  EXPECT_EQ(available.progress[0].count, 0);

  // A negative count never meets a target, and counts stop at the limit.
  const auto plain = Definition("ActiveByDefault", 1, false, false);
  CQuestState negative(*plain);
  count = -5;
  negative.Update(*demo.world, nullptr, nullptr);
  EXPECT_FALSE(negative.progress[0].done);
  const auto adding = Definition("ActiveByDefault", 1, true, false);
  CQuestState saturated(*adding);
  count = INT32_MAX;
  saturated.Update(*demo.world, nullptr, nullptr);
  // A second addition of INT32_MAX would overflow a signed integer, which is undefined behaviour;
  // the sum must stop at the limit instead.
  saturated.Update(*demo.world, nullptr, nullptr);
  EXPECT_EQ(saturated.progress[0].count, INT32_MAX);
  EXPECT_TRUE(saturated.progress[0].done);

  const CQuestDefinition empty(1, "g", 0, "ActiveByDefault");
  CQuestState none(empty);
  // With no conditions there is nothing left to meet, so the first update completes the quest.
  EXPECT_TRUE(none.Update(*demo.world, nullptr, nullptr));
  EXPECT_TRUE(none.complete);
}

TEST_F(QuestStateTest, BodyRoundTripsAndRefusesWhatItCannotHold) {
  const auto definition = Definition("TimeLimit 4", 3, true, true);
  CQuestState quest(*definition);
  quest.state = CQuestState::kActive;
  quest.startDay = 7;
  quest.daysLeft = 2;
  quest.changed = true;
  quest.complete = true;
  quest.progress[0] = {11, true};
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(quest.SaveBody(out));
  const Bytes bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  // 21 bytes in all. The 3 are single bytes from offset 9 on, beginning with the state and the
  // changed flag, and the final 5 are the one condition's count and its done flag.
  ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 3 + 4 + 5);
  CQuestState copy(*definition);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(copy.LoadBody(in));
  EXPECT_EQ(copy.state, quest.state);
  EXPECT_EQ(copy.startDay, 7);
  EXPECT_EQ(copy.daysLeft, 2);
  EXPECT_TRUE(copy.changed);
  EXPECT_TRUE(copy.complete);
  EXPECT_EQ(copy.progress, quest.progress);

  Bytes twos = bytes;
  twos[10] = 2;  // the changed flag: only 1 counts as set
  CQuestState flags(*definition);
  CBaseMemoryStreamIn twoIn(twos.data(), static_cast<uint32_t>(twos.size()), false, false);
  ASSERT_TRUE(flags.LoadBody(twoIn));
  EXPECT_FALSE(flags.changed);

  Bytes badState = bytes;
  // 5 is not a valid state, so the load must fail although the length is right.
  badState[9] = 5;
  // Tries each shortened length and then, in one extra round, the full length with the bad state.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    const Bytes& source = cut == bytes.size() ? badState : bytes;
    const size_t size = cut == bytes.size() ? bytes.size() : cut;
    CQuestState kept(*definition);
    CBaseMemoryStreamIn cutIn(source.data(), static_cast<uint32_t>(size), false, false);
    EXPECT_FALSE(kept.LoadBody(cutIn)) << cut;
    // Shows that a failed load leaves no half-read values behind: the quest stays locked, as its
    // definition starts it, with a count of 0.
    EXPECT_EQ(kept.state, CQuestState::kLocked) << cut;
    EXPECT_EQ(kept.progress[0].count, 0) << cut;
  }
}

class QuestManagerTest : public ::testing::Test {
 protected:
  CDemoCampaign demo;
  // The references below depend on demo and on each other, so they must be declared in this order.
  CWorld& world = *demo.world;
  CWorldQuestManager& quests = world.GetQuests();
  CWorldCharacter& aldo = *world.FindCharacter("Aldo Venn");
};

TEST_F(QuestManagerTest, DemoQuestsStartByTheirFlagsAndCharactersFindTheirTopic) {
  ASSERT_EQ(quests.GetQuests().size(), 5u);
  EXPECT_EQ(quests.FindQuestById(1)->state, CQuestState::kActive);
  EXPECT_EQ(quests.FindQuestById(2)->state, CQuestState::kLocked);
  EXPECT_EQ(quests.FindQuestById(3)->state, CQuestState::kAvailable);
  EXPECT_EQ(quests.FindQuestById(99), nullptr);
  // Mira offers 3 before 4; Aldo reminds of 1 until it is complete, then
  // takes its report, and receives the report of 4 once that is complete.
  EXPECT_EQ(quests.FindQuestForCharacter("Mira Holt"), quests.FindQuestById(3));
  EXPECT_EQ(quests.FindQuestForCharacter("Aldo Venn"), quests.FindQuestById(1));
  quests.FindQuestById(1)->complete = true;
  quests.ActivateQuest(4);
  quests.FindQuestById(4)->complete = true;
  // Both reports are now ready for Aldo, and the lower number comes first.
  EXPECT_EQ(quests.FindQuestForCharacter("Aldo Venn"), quests.FindQuestById(1));
  quests.FindQuestById(1)->complete = false;
  // A report that can be handed in goes before the reminder of unfinished quest 1.
  EXPECT_EQ(quests.FindQuestForCharacter("Aldo Venn"), quests.FindQuestById(4));
  // Names are compared with their exact case.
  EXPECT_EQ(quests.FindQuestForCharacter("aldo venn"), nullptr);

  std::vector<std::string> offers;
  quests.CollectQuestTexts(offers, CQuestState::kAvailable, false);
  // Quest 4 has been activated above, so just quest 3 is still on offer.
  EXPECT_EQ(offers, std::vector<std::string>({"Mira Holt"}));
  EXPECT_TRUE(quests.HasOpenQuestFor("Hill Raider") == false);
  quests.ActivateQuest(3);
  EXPECT_TRUE(quests.HasOpenQuestFor("Hill Raider"));
  // The two quests activated here, 4 and 3. Setting complete by hand does not enter a quest in
  // this list.
  EXPECT_EQ(quests.GetChanged().size(), 2u);
  quests.ClearChanged();
  EXPECT_TRUE(quests.GetChanged().empty());
}

TEST_F(QuestManagerTest, ReportedQuestPaysItsRewardsAtTheNextUpdate) {
  CWorldObjectLocation& block = *world.GetMap().GetLocations().GetLocation(3);
  CFakePlayer player(aldo);
  EXPECT_FALSE(quests.CompleteQuest(1, player));  // not complete yet: refused
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_FALSE(quests.FindQuestById(1)->complete);
  // Side 1 or side 0 holding the location fulfils the quest and side 2 does not. Completion
  // follows the present owner, so it is lost again when the location changes hands before the
  // report.
  block.SetSide(1);
  world.UpdateQuests(nullptr, nullptr);
  ASSERT_TRUE(quests.FindQuestById(1)->complete);
  block.SetSide(2);
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_FALSE(quests.FindQuestById(1)->complete);
  block.SetSide(0);
  world.UpdateQuests(nullptr, nullptr);
  ASSERT_TRUE(quests.CanReport(1, aldo));

  const int32_t balance = world.GetFinances().GetBalance();
  ASSERT_TRUE(quests.CompleteQuest(1, player));
  EXPECT_EQ(quests.FindQuestById(1)->state, CQuestState::kCompleted);
  // Reporting just queues the rewards, together with the id of the character who receives them.
  // The balance and quest 2 must stay as they are until the next update.
  ASSERT_EQ(quests.GetPendingRewards().size(), 2u);
  EXPECT_EQ(quests.GetPendingRewards()[0].characterId, aldo.GetId());
  EXPECT_EQ(world.GetFinances().GetBalance(), balance);
  EXPECT_EQ(quests.FindQuestById(2)->state, CQuestState::kLocked);

  world.UpdateQuests(nullptr, nullptr);
  EXPECT_TRUE(quests.GetPendingRewards().empty());
  EXPECT_EQ(world.GetFinances().GetBalance(), balance + 1500);
  EXPECT_EQ(world.GetFinances().GetTransactions().GetEntries().back().kind, CWorldFinances::kKindQuestReward);
  EXPECT_EQ(quests.FindQuestById(2)->state, CQuestState::kAvailable);

  // An unlock of a quest that is not locked changes nothing; an e-mail
  // reward posts its message.
  CQuestState& three = *quests.FindQuestById(3);
  // Set by hand, as the test is about the rewards and not about how quest 3 is fulfilled.
  three.state = CQuestState::kActive;
  three.complete = true;
  ASSERT_TRUE(quests.CompleteQuest(3, player));
  // Counted after the report and before the update, so the extra message can come just from
  // applying the rewards.
  const size_t messages = world.GetMessages().GetMessages().size();
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_EQ(demo.statistics.unlocked, std::vector<int32_t>({3}));
  ASSERT_EQ(world.GetMessages().GetMessages().size(), messages + 1);
  EXPECT_EQ(world.GetMessages().GetMessages().back().kind, 13);
  EXPECT_EQ(world.GetMessages().GetMessages().back().text, u"none");
}

TEST_F(QuestManagerTest, ItemConditionCountsSquadMembersAndTakesBagThenEquipment) {
  CWorldCharacter& brann = *world.FindCharacter("Brann Tolle");
  ASSERT_TRUE(world.JoinPlayer(brann, nullptr));
  CWorldCharacterInventory& bag = aldo.GetInventory();
  ASSERT_NE(bag.AddNewItem(CampaignFixture::kQuestItem, false), -1);
  const CWorldQuestConditionItems condition(CampaignFixture::kQuestItem, 2);
  // Aldo already carries one unit, but the condition looks through the squad's inventories. Brann
  // is in the squad, so his unit below is counted.
  EXPECT_EQ(condition.EvaluateWorld(world), 0);  // Aldo is in no squad
  ASSERT_NE(brann.GetInventory().AddNewItem(CampaignFixture::kQuestItem, false), -1);
  EXPECT_EQ(condition.EvaluateWorld(world), 1);

  EXPECT_FALSE(condition.CanFulfil(aldo));
  // Taking is not undone when there are too few: one of two is removed and the result is false.
  // Callers need to ask CanFulfil first if nothing may be lost.
  EXPECT_FALSE(condition.Fulfil(aldo));  // takes the one it has
  EXPECT_EQ(bag.CountItem(CampaignFixture::kQuestItem), 0);

  // One unit in the bag and one equipped: both are handed over.
  bag.AddNewItem(CampaignFixture::kQuestItem, false);
  bag.SetSlot(CWorldCharacterInventory::kSlotHand, -1, CItemSlot().SetFromCatalogue(demo.catalogue, 5, 1));
  // The count covers the bag and the equipped hand slot alike.
  ASSERT_EQ(bag.CountItem(CampaignFixture::kQuestItem), 2);
  EXPECT_TRUE(condition.CanFulfil(aldo));
  EXPECT_TRUE(condition.Fulfil(aldo));
  EXPECT_EQ(bag.CountItem(CampaignFixture::kQuestItem), 0);
}

TEST_F(QuestManagerTest, RewardsReachTheReceiverOrTheWorld) {
  CFakePlayer player(aldo);
  CQuestReward items(CQuestReward::kItem);
  items.AddItem(CampaignFixture::kRewardItem, 3);
  // A reward has room for three item entries. One with an amount of 0 and one for an unknown item
  // also take up a place, so the fourth is refused.
  EXPECT_TRUE(items.AddItem(7, 0));
  EXPECT_TRUE(items.AddItem(8, 1));  // no such item: nothing fits
  EXPECT_FALSE(items.AddItem(9, 1));
  items.Apply("Aldo Venn", world, &player, nullptr, nullptr);
  EXPECT_EQ(aldo.GetInventory().CountItem(CampaignFixture::kRewardItem), 3);
  // Items need a player to receive them, whereas the money reward below goes to the campaign's
  // balance without one.
  items.Apply("Aldo Venn", world, nullptr, nullptr, nullptr);  // no receiver: nothing
  EXPECT_EQ(aldo.GetInventory().CountItem(CampaignFixture::kRewardItem), 3);

  const int32_t balance = world.GetFinances().GetBalance();
  CQuestReward(CQuestReward::kMoney, 0).Apply("x", world, &player, nullptr, nullptr);
  CQuestReward(CQuestReward::kMoney, 500).Apply("x", world, nullptr, nullptr, nullptr);
  EXPECT_EQ(world.GetFinances().GetBalance(), balance + 500);

  CWorldTrader& trader = *world.FindTrader("Mira Holt");
  ASSERT_TRUE(trader.IsLocked());
  // An unknown trader name is passed over and unlocks nobody.
  CQuestReward(CQuestReward::kUnlockTrader, std::string("Nobody")).Apply("x", world, nullptr, nullptr, nullptr);
  EXPECT_TRUE(trader.IsLocked());
  CQuestReward(CQuestReward::kUnlockTrader, std::string("Mira Holt")).Apply("x", world, nullptr, nullptr, nullptr);
  EXPECT_FALSE(trader.IsLocked());
  // The first argument names the character who joins, and the reward sets a flag on that character
  // without needing a player.
  CQuestReward(CQuestReward::kJoin).Apply("Aldo Venn", world, nullptr, nullptr, nullptr);
  EXPECT_TRUE(aldo.HasFlags(CQuestReward::kFlagJoins));
}

TEST_F(QuestManagerTest, RecordRoundTripsAndAFailedLoadKeepsTheProgress) {
  CFakePlayer player(aldo);
  quests.ActivateQuest(3);
  CQuestState& three = *quests.FindQuestById(3);
  three.progress[0] = {3, true};
  three.complete = true;
  three.startDay = 2;
  // Leaves rewards waiting in the queue, so that the saved record contains them as well.
  ASSERT_TRUE(quests.CompleteQuest(3, player));
  const Bytes bytes = CampaignFixture::SaveRecord(quests);

  CDemoCampaign other;
  CWorldQuestManager& copy = other.world->GetQuests();
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  // Saving the loaded copy again must give the same bytes, which also covers fields that have no
  // getter here.
  EXPECT_EQ(CampaignFixture::SaveRecord(copy), bytes);
  EXPECT_EQ(copy.GetPendingRewards(), quests.GetPendingRewards());
  // The list of changed quests is not part of the record and starts out empty after a load.
  EXPECT_TRUE(copy.GetChanged().empty());

  CDemoCampaign third;
  CWorldQuestManager& kept = third.world->GetQuests();
  const Bytes before = CampaignFixture::SaveRecord(kept);
  // Samples the cuts at 6, 13, 20 and so on instead of trying each length. The same manager is
  // used throughout, so progress altered by one failed load would show in the comparison that
  // follows.
  for (size_t cut = 6; cut < bytes.size(); cut += 7) {
    CBaseMemoryStreamIn cutIn(bytes.data(), static_cast<uint32_t>(cut), false, false);
    EXPECT_FALSE(kept.Load(cutIn)) << cut;
    EXPECT_EQ(CampaignFixture::SaveRecord(kept), before) << cut;
  }
  // A saved quest that the definitions do not hold fails the load.
  Bytes unknown = bytes;
  unknown[10] = 77;  // the first quest number
  CBaseMemoryStreamIn unknownIn(unknown.data(), static_cast<uint32_t>(unknown.size()), false, false);
  EXPECT_FALSE(kept.Load(unknownIn));
  EXPECT_EQ(CampaignFixture::SaveRecord(kept), before);
}

}  // namespace
