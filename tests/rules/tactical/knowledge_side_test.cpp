/*
 * Feeds hand-made sightings to the human side's knowledge and to a single AI character's
 * knowledge, then checks what they keep, report, share and score. Each test builds a fresh
 * CProbeWorld and puts the knowledge on its combat, so nothing carries over from one test to the
 * next. The AI tests on sharing and on fallen friends fill a second, perception knowledge and pass
 * it to Absorb, which must leave it empty. Effects on characters are read from their event queues
 * and from the world's log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rules/campaign/ai_army_controller.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge_ai.h"
#include "rules/tactical/knowledge_human.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CKnowledge;
using Logic::KS::CKnowledgeAI;
using Logic::KS::CKnowledgeHuman;
using Logic::KS::CKnowledgePlayer;
using tactical_test::CProbePlayer;
using tactical_test::CProbeWorld;

// Visibility above 99 gives state 0, so 100 makes a sighting, while 99 or less gives state 1. The
// pose is at the origin whatever the id, so tests that depend on distance must place the
// characters themselves.
CKnowledgePlayer Record(int32_t id, int32_t side, float visibility, float age, int32_t observer = -1) {
  CKnowledgePlayer record;
  record.observerId = observer;
  record.pose = Logic::KS::CPlayerPose(id, CMatVector3(0.0f, 0.0f, 0.0f), 2, CMatVector3(1.0f, 0.0f, 0.0f));
  record.side = side;
  record.visibility = visibility;
  record.state = visibility > 99.0f ? 0 : 1;
  record.age = age;
  return record;
}

// Each comparison adds 0 or 1, and the events stay in the queue, so a later call counts the
// earlier ones again.
int32_t CountEvents(CProbePlayer& player, int32_t kind) {
  int32_t count = 0;
  for (const auto& event : player.GetWorldCharacter().GetEventQueue().GetEvents()) count += event->kind == kind;
  return count;
}

TEST(KnowledgeHumanTest, ReportsNoticedCharactersAndLostSightingsOnce) {
  CProbeWorld probes;
  CProbePlayer& merc = probes.Add(1, 0, CMatVector3(10.0f, 0.0f, 10.0f));
  CProbePlayer& enemy = probes.Add(2, 2, CMatVector3(50.0f, 0.0f, 10.0f));
  CKnowledgeHuman knowledge(probes.world.combat.get());

  EXPECT_EQ(knowledge.NoticePlayer(Record(2, 2, 100.0f, 9.9f, 1)), CKnowledge::kNoticedNew);
  EXPECT_EQ(probes.world.log.back(), "tracked 8 to 1");
  EXPECT_EQ(CountEvents(enemy, 13), 1);

  // The sighting starts at age 9.9 and two steps of 0.2 take it to 10.3. Over both updates the
  // loss may be reported just once to each of the two characters.
  knowledge.Update(0.2f, *probes.world.combat, false);
  knowledge.Update(0.2f, *probes.world.combat, false);
  EXPECT_EQ(CountEvents(merc, 11), 1);
  EXPECT_EQ(CountEvents(enemy, 14), 1);
}

TEST(KnowledgeHumanTest, WithNoHostileLeftNeutralsBecomeSeen) {
  CProbeWorld probes;
  probes.Add(1, 0, CMatVector3(10.0f, 0.0f, 10.0f));
  probes.Add(3, 5, CMatVector3(30.0f, 0.0f, 10.0f));
  CKnowledgeHuman knowledge(probes.world.combat.get());
  knowledge.Update(0.1f, *probes.world.combat, false);
  EXPECT_EQ(knowledge.FindPlayer(3), nullptr);
  // The same neutral of side 5 that the first update ignored is recorded as seen once the last
  // argument is true. The merc of side 0 stays out of its own side's knowledge in both cases.
  knowledge.Update(0.1f, *probes.world.combat, true);
  ASSERT_NE(knowledge.FindPlayer(3), nullptr);
  EXPECT_EQ(knowledge.FindPlayer(3)->state, CKnowledgePlayer::kStateSeen);
  EXPECT_EQ(knowledge.FindPlayer(1), nullptr);
}

TEST(KnowledgeHumanTest, HiddenItemsAreDiscoveredOnce) {
  CProbeWorld probes;
  probes.Add(1, 0, CMatVector3(10.0f, 0.0f, 10.0f));
  CKnowledgeHuman knowledge(probes.world.combat.get());
  auto mine = std::make_unique<Logic::KS::CCombatItemMine>(*probes.world.combat, CMatVector3(5.0f, 0.0f, 5.0f), 2);
  Logic::KS::CCombatItem& item = probes.world.combat->RegisterCombatItem(std::move(mine));
  item.Update(0.1f);
  EXPECT_FALSE(item.IsMaterialised());
  // Recording an item for the first time returns true and also materialises it in the world; a
  // second record of the same item returns false.
  EXPECT_TRUE(knowledge.RecordItem(Logic::KS::CKnowledgeItem(1, item, 0.0f)));
  EXPECT_TRUE(item.IsMaterialised());
  EXPECT_TRUE(knowledge.KnowsItem(item.GetId()));
  EXPECT_FALSE(knowledge.RecordItem(Logic::KS::CKnowledgeItem(1, item, 0.0f)));
}

// An AI control that keeps a knowledge, as friends share it.
class CSharingControl : public Logic::KS::CAIControl, public Logic::KS::CKnowledgeAIOwner {
 public:
  CSharingControl(CProbePlayer& owner, Logic::KS::CCombat& combat) : knowledge(owner, combat) {}
  CKnowledgeAI& GetKnowledgeAI() override { return knowledge; }
  CKnowledgeAI knowledge;
};

TEST(KnowledgeAITest, FriendsShareWhatTheyKnowWithin75Units) {
  for (float distance : {74.9f, 75.0f}) {
    SCOPED_TRACE(distance);
    CProbeWorld probes;
    CProbePlayer& owner = probes.Add(10, 2, CMatVector3(0.0f, 0.0f, 0.0f));
    CProbePlayer& mate = probes.Add(11, 2, CMatVector3(distance, 0.0f, 0.0f));
    Logic::KS::CAIArmyController army;
    auto control = std::make_unique<CSharingControl>(mate, *probes.world.combat);
    // The mate's knowledge has to be filled here, because the next step moves the control into the
    // army.
    control->knowledge.NoticePlayer(Record(20, 0, 100.0f, 1.0f, 11));
    army.AddControl(11, std::move(control));

    CKnowledgeAI knowledge(owner, *probes.world.combat);
    CKnowledge perception(2, 10, nullptr);
    // The owner must perceive the mate before it can learn from it. This record lies at the origin
    // for both distances, so the different outcomes come from where the mate really stands: 74.9
    // shares character 20, exactly 75.0 does not.
    perception.NoticePlayer(Record(11, 2, 100.0f, 0.0f, 10));
    knowledge.Absorb(perception, &army);
    EXPECT_EQ(knowledge.FindPlayer(20) != nullptr, distance < 75.0f);
    EXPECT_TRUE(perception.Players().empty());
  }
}

TEST(KnowledgeAITest, OnlyTheFirstNewFallenFriendCountsPerThink) {
  CProbeWorld probes;
  CProbePlayer& owner = probes.Add(10, 2, CMatVector3(0.0f, 0.0f, 0.0f));
  CKnowledgeAI knowledge(owner, *probes.world.combat);
  CKnowledge perception(2, 10, nullptr);
  for (int32_t id : {31, 32, 33}) perception.AddFallenId(id);
  // A null army is accepted here. Ids 32 and 33 are not kept for a later think, since the
  // perception is emptied along with them.
  knowledge.Absorb(perception, nullptr);
  EXPECT_EQ(knowledge.FallenIds(), std::vector<int32_t>{31});
  EXPECT_EQ(knowledge.KindAges()[CKnowledge::kAgeFallenFriend], 0.0f);
  EXPECT_TRUE(perception.FallenIds().empty());
}

TEST(KnowledgeAITest, ScoresByAgeDistanceAndRelation) {
  CProbeWorld probes;
  CProbePlayer& owner = probes.Add(10, 2, CMatVector3(0.0f, 0.0f, 0.0f));
  CKnowledgeAI knowledge(owner, *probes.world.combat);
  struct Case {
    int32_t id;
    int32_t side;
    float age;
    uint32_t flags;
    float recency;
    float proximity;
  };
  // Ages 0, 3 and 6 give recency 100, 50 and 0, a straight line down to zero at 6. All records lie
  // at the owner's own position, so proximity varies with age alone: 1, then 0.5 squared, then 0.
  // The friend and the dead one get -1 and 0.
  const std::vector<Case> cases = {
      {1, 0, 0.0f, 0, 100.0f, 1.0f},
      {2, 0, 3.0f, 0, 50.0f, 0.25f},
      {3, 0, 6.0f, 0, 0.0f, 0.0f},
      {4, 2, 0.0f, 0, -1.0f, 0.0f},
      {5, 0, 0.0f, CKnowledgePlayer::kFlagDead, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    CKnowledgePlayer record = Record(c.id, c.side, 100.0f, c.age);
    record.flags = c.flags;
    // Goes straight into the list, past the notice rules, so ages and flags stand exactly as the
    // case gives them.
    knowledge.Players().push_back(record);
  }
  knowledge.UpdateRecencyScores();
  knowledge.UpdateProximityScores();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_FLOAT_EQ(knowledge.FindPlayer(c.id)->recencyScore, c.recency);
    EXPECT_FLOAT_EQ(knowledge.FindPlayer(c.id)->proximityScore, c.proximity);
  }
  EXPECT_EQ(knowledge.GetBestByRecency()->GetCharacterId(), 1);
  EXPECT_EQ(knowledge.GetMostRecent()->GetCharacterId(), 1);
  std::vector<CKnowledgePlayer*> enemies;
  knowledge.CollectEnemies(enemies, CMatVector3(), 5.0f, 10.0f, Logic::KS::CSideFilter{2, 2});
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_EQ(knowledge.FindNearestReachableByRelation(5.0f, 10.0f, 2)->GetCharacterId(), 1);
  // The records are unchanged, so the null result comes from the owner having no agent.
  owner.hasAgent = false;
  EXPECT_EQ(knowledge.FindNearestReachableByRelation(5.0f, 10.0f, 2), nullptr);
}

}  // namespace
