/*
 * Checks which remarks and achievements a tactical event tracker raises as a fight changes. Each
 * test alters the world by hand, through health, state flags, attacks or sightings, then calls the
 * tracker and looks for event kinds in the characters' own queues. The tracker compares successive
 * updates, so most tests need a first update that sets the starting picture before the change they
 * are about. Game time is fixed when the fixture is built, and the network and the sightings are
 * replaced by small recording or scripted classes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rules/campaign/character_event.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/network.h"
#include "rules/tactical/combat_event_tracker.h"
#include "rules/tactical/knowledge.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_event_tracker_test {

using namespace Logic::KS;
using tactical_fixtures::CFakePlayer;

// Keeps the unlocked achievements in the order they arrive; the statistics calls do nothing,
// because no test here looks at them.
class CAchievements : public CNetwork {
 public:
  void UnlockAchievement(int32_t achievement) override { unlocked.push_back(achievement); }
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  void AddStatInt(int32_t, int32_t) override {}
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
  std::vector<int32_t> unlocked;
};

class CSightings : public CPlayerSideSightings {
 public:
  // Leaves the age untouched when the id is unknown, so callers must go by the return value.
  bool FindAge(int32_t id, float& age) const override {
    auto found = ages.find(id);
    if (found == ages.end()) return false;
    age = found->second;
    return true;
  }
  std::map<int32_t, float> ages;
};

// The pool limit is raised to at least 1, so a fraction above 0 gives health above 0 even for a
// character whose limit is 0.
void SetFraction(CFakePlayer& player, float fraction) {
  CWorldCharacter& character = player.GetWorldCharacter();
  character.SetHealth(fraction * static_cast<float>(std::max(character.GetPoolLimit(0), 1)));
}

// (kind, delay) of every queued event of the character.
std::vector<std::pair<int32_t, float>> Events(CFakePlayer& player) {
  // Builds a fresh list at every call, so sizes taken before and after an update can be compared.
  std::vector<std::pair<int32_t, float>> events;
  for (const auto& event : player.GetWorldCharacter().GetEventQueue().GetEvents()) {
    events.push_back({event->kind, event->delay});
  }
  return events;
}

bool Has(CFakePlayer& player, int32_t kind) {
  for (const auto& [k, delay] : Events(player)) {
    if (k == kind) return true;
  }
  return false;
}

class Tracker : public ::testing::Test {
 protected:
  // 15 days of 86400 seconds are 1296000, so the default is the last second before that mark.
  explicit Tracker(uint32_t seconds = 1295999) : time(seconds), world(nullptr, &network, nullptr, &time) {}
  // Side 0 at full health, so that no health remark mixes into tests about something else. The
  // name, such as merc1, is also the key under which the tracker files its record.
  CFakePlayer& Mercenary(int32_t id) {
    CFakePlayer& player = world.AddCharacter(id, "merc" + std::to_string(id), 0, CMatVector3());
    SetFraction(player, 1.0f);
    return player;
  }
  CFakePlayer& Enemy(int32_t id, const std::string& name = "") {
    return world.AddCharacter(id, name.empty() ? "enemy" + std::to_string(id) : name, 2, CMatVector3());
  }

  // The order of these members matters: the world receives the addresses of the network and the
  // time, and the tracker that of the sightings, so they must be built earlier and destroyed
  // later.
  CGameTime time;
  CAchievements network;
  CSightings sightings;
  tactical_fixtures::CTacticalWorld world;
  CTacticalEventTracker tracker{&sightings};
};

TEST_F(Tracker, the_antagonist_falling_staggers_comments_four_seconds_apart) {
  std::vector<CFakePlayer*> mercs = {&Mercenary(1), &Mercenary(2), &Mercenary(3)};
  CFakePlayer& antagonist = Enemy(10, "Morvane");
  // The first update finds the antagonist by name among the characters and remembers the id; the
  // second shows that nothing happens while he stands.
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(tracker.GetAntagonistState(), CTacticalEventTracker::kStateWatching);
  EXPECT_EQ(tracker.GetAntagonistId(), 10);
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(tracker.GetAntagonistState(), CTacticalEventTracker::kStateWatching);
  // Clearing the state flags is one way to count as fallen; the next test uses the dead flag
  // instead.
  antagonist.stateFlags = 0;
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(tracker.GetAntagonistState(), CTacticalEventTracker::kStateDone);
  // Each remark gets its own slot of 4 seconds after a lead of 0.2. The three mercenaries fill
  // slots 0 to 2 with kind 69, and kind 70 follows in slots 3 to 5, so the second mercenary speaks
  // at 0.2 + 4 and at 0.2 + 16.
  const float down[3] = {0.2f, 4.2f, 8.2f};
  const float gone[3] = {12.2f, 16.2f, 20.2f};
  for (size_t i = 0; i < 3; ++i) {
    bool sawDown = false, sawGone = false;
    for (const auto& [kind, delay] : Events(*mercs[i])) {
      if (kind == 69) {
        EXPECT_NEAR(delay, down[i], 1e-5f);
        sawDown = true;
      }
      if (kind == 70) {
        EXPECT_NEAR(delay, gone[i], 1e-5f);
        sawGone = true;
      }
    }
    EXPECT_TRUE(sawDown && sawGone) << i;
  }
  EXPECT_EQ(network.unlocked, (std::vector<int32_t>{0}));
  // Once done, the tracker stays done, and a further update must not unlock again.
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(network.unlocked.size(), 1u);
}

// Starts one second later than the base fixture, exactly on the 15-day mark, where the achievement
// is no longer given.
class TrackerDay15 : public Tracker {
 protected:
  TrackerDay15() : Tracker(1296000) {}
};

TEST_F(TrackerDay15, no_achievement_from_day_fifteen_and_none_without_the_antagonist) {
  Mercenary(1);
  CFakePlayer& antagonist = Enemy(10, "Morvane");
  tracker.Update(0.1f, *world.combat);
  antagonist.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(tracker.GetAntagonistState(), CTacticalEventTracker::kStateDone);
  EXPECT_TRUE(network.unlocked.empty());

  // A separate world without the antagonist: the first update switches the watch off for good, and
  // no remark about him is made.
  tactical_fixtures::CTacticalWorld quiet;
  CTacticalEventTracker other;
  CFakePlayer& merc = quiet.AddCharacter(1, "solo", 0, CMatVector3());
  other.Update(0.1f, *quiet.combat);
  EXPECT_EQ(other.GetAntagonistState(), CTacticalEventTracker::kStateOff);
  other.Update(0.1f, *quiet.combat);
  EXPECT_FALSE(Has(merc, 69));
  EXPECT_FALSE(Has(merc, 70));
}

TEST_F(Tracker, three_different_attackers_within_three_seconds) {
  CFakePlayer& merc = Mercenary(1);
  // An update of no time is enough to create the record for a new mercenary.
  tracker.Update(0.0f, *world.combat);
  ASSERT_NE(tracker.FindRecord("merc1"), nullptr);
  // Eight attacks within one second, but from two attackers only: repeated ids do not add up.
  for (int32_t round = 0; round < 4; ++round) {
    tracker.NoteAttack(20, merc);
    tracker.NoteAttack(21, merc);
    tracker.Update(0.25f, *world.combat);
  }
  EXPECT_FALSE(Has(merc, 58));
  // The third attacker raises the event at once, without waiting for an update.
  tracker.NoteAttack(22, merc);
  EXPECT_TRUE(Has(merc, 58));
  // A stale first attacker does not count.
  CFakePlayer& other = Mercenary(2);
  tracker.Update(0.0f, *world.combat);
  tracker.NoteAttack(30, other);
  // 3.5 seconds push attacker 30 out of the 3-second window, so 31 and 32 make only two.
  tracker.Update(3.5f, *world.combat);
  tracker.NoteAttack(31, other);
  tracker.NoteAttack(32, other);
  EXPECT_FALSE(Has(other, 58));
  // Only side 0 is tracked.
  CFakePlayer& enemy = Enemy(40);
  tracker.NoteAttack(20, enemy);
  tracker.NoteAttack(21, enemy);
  tracker.NoteAttack(22, enemy);
  EXPECT_FALSE(Has(enemy, 58));
}

TEST_F(Tracker, health_thresholds_are_announced_once_each) {
  CFakePlayer& merc = Mercenary(1);
  SetFraction(merc, 0.7f);
  tracker.Update(0.1f, *world.combat);
  // Health falls from 0.7 to 0.1 between two updates, and both kinds must be there afterwards: a
  // big drop may not swallow a threshold.
  SetFraction(merc, 0.1f);
  tracker.Update(0.1f, *world.combat);
  EXPECT_TRUE(Has(merc, 60));
  EXPECT_TRUE(Has(merc, 61));
  const size_t posted = Events(merc).size();
  tracker.Update(0.1f, *world.combat);
  EXPECT_EQ(Events(merc).size(), posted);
}

TEST_F(Tracker, enemy_count_drops_raise_few_left_and_all_clear) {
  struct CCase {
    float health;
    int32_t clearKind;
  };
  // Every case gets its own world and tracker, since events and the remembered enemy count would
  // otherwise carry over. The mercenary's health picks the all-clear remark: 55 at 0.9, 56 at 0.5,
  // 57 at 0.2.
  for (const CCase& c : {CCase{0.9f, 55}, CCase{0.5f, 56}, CCase{0.2f, 57}}) {
    tactical_fixtures::CTacticalWorld fight;
    CTacticalEventTracker fresh;
    CFakePlayer& merc = fight.AddCharacter(1, "m", 0, CMatVector3());
    SetFraction(merc, c.health);
    std::vector<CFakePlayer*> enemies;
    for (int32_t id = 10; id < 15; ++id)
      enemies.push_back(&fight.AddCharacter(id, "e" + std::to_string(id), 2, CMatVector3()));
    fresh.Update(0.1f, *fight.combat);
    EXPECT_EQ(fresh.GetEnemyCategory(), 2);
    // Three of five enemies drop out, and the two that remain count as few.
    for (size_t i = 0; i < 3; ++i) enemies[i]->stateFlags = 0;
    fresh.Update(0.1f, *fight.combat);
    EXPECT_TRUE(Has(merc, 54));
    for (CFakePlayer* enemy : enemies) enemy->stateFlags = 0;
    fresh.Update(0.1f, *fight.combat);
    EXPECT_TRUE(Has(merc, c.clearKind)) << c.health;
    // 0 -> 3 raises nothing.
    const size_t before = Events(merc).size();
    // Three active enemies are category 1, where five were category 2. The count is rising here,
    // and only drops are remarked on.
    for (size_t i = 0; i < 3; ++i) enemies[i]->stateFlags = CPlayer::kStateActive;
    fresh.Update(0.1f, *fight.combat);
    EXPECT_EQ(Events(merc).size(), before);
    EXPECT_EQ(fresh.GetEnemyCategory(), 1);
  }
}

TEST_F(Tracker, noticed_hostiles_are_announced_once_and_filtered_by_age) {
  struct CCase {
    int32_t id;
    bool known;
    float age;
    bool posted;
  };
  sightings.ages = {{50, 10.0f}, {51, 50.0f}};
  // A sighting 10 old is too fresh to be announced again, one 50 old is announced, and so is a
  // hostile with no sighting at all.
  const std::vector<CCase> cases = {{50, true, 10.0f, false}, {51, true, 50.0f, true}, {52, false, 0.0f, true}};
  CFakePlayer* merc = nullptr;
  for (const CCase& c : cases) {
    merc = &Mercenary(c.id);
    tracker.Update(0.1f, *world.combat);
    auto event = std::make_unique<CCharacterEvent>();
    event->Init(8, 0.0f);
    // The value carries the id of the noticed character, which is what the tracker looks up in the
    // sightings.
    event->value = c.id;
    tracker.PostCharacterEvent(*world.combat, merc->GetWorldCharacter(), std::move(event));
    EXPECT_EQ(Has(*merc, 8), c.posted) << c.id;
    // Kind 59 is raised even where the notice itself is held back.
    EXPECT_TRUE(Has(*merc, 59));
  }
  EXPECT_EQ(tracker.FindRecord("merc52")->count, 1);
  // Other sides pass untouched.
  CFakePlayer& enemy = Enemy(40);
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(8, 0.0f);
  // Id 50 is the one held back for a mercenary above, so its passing here shows that the filter is
  // skipped for side 2.
  event->value = 50;
  tracker.PostCharacterEvent(*world.combat, enemy.GetWorldCharacter(), std::move(event));
  EXPECT_TRUE(Has(enemy, 8));
}

TEST_F(Tracker, the_player_side_knowledge_gives_the_sighting_age) {
  CFakePlayer& enemy = Enemy(40);
  CKnowledge knowledge(0, -1, world.combat.get());
  CKnowledgePlayer record(1, enemy, 100.0f);
  // The age is set before the record is handed to the knowledge, which is where the lookup finds
  // it.
  record.age = 12.5f;
  knowledge.NoticePlayer(record);
  // Hides the fixture's scripted sightings: here the age comes from actual knowledge.
  const CKnowledgeSightings sightings(knowledge);
  float age = 0.0f;
  ASSERT_TRUE(sightings.FindAge(40, age));
  EXPECT_FLOAT_EQ(age, 12.5f);
  EXPECT_FALSE(sightings.FindAge(41, age));
}

}  // namespace combat_event_tracker_test
