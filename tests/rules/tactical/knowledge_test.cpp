/*
 * Pins down the saved form of knowledge records and the rules by which CKnowledge keeps, replaces,
 * ages, forgets and merges them. Saved turns an object into bytes, which doubles as a full
 * comparison: a loaded copy must save to the same bytes, and a failed load must leave the target's
 * bytes as they were. Most tests run without a combat; those that need real characters or items
 * build a CProbeWorld first.
 */
#include "rules/tactical/knowledge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CCombatItem;
using Logic::KS::CKnowledge;
using Logic::KS::CKnowledgeItem;
using Logic::KS::CKnowledgePlayer;
using tactical_test::CProbeWorld;

// The bytes are copied because the stream is local, and its position after the save is the number
// of bytes written. The check is an EXPECT since a fatal ASSERT cannot be used in a function that
// returns a value.
std::vector<uint8_t> Saved(Logic::KS::CFileObject& record) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(record.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// State 0 gets visibility 100 and other states get 30, so state and visibility agree. The three
// coordinates differ, which lets the round trip notice swapped axes.
CKnowledgePlayer Record(int32_t id, int32_t side, int32_t state, float age) {
  CKnowledgePlayer record;
  record.pose = Logic::KS::CPlayerPose(id, CMatVector3(1.0f, 2.0f, 3.0f), 2, CMatVector3(1.0f, 0.0f, 0.0f));
  record.side = side;
  record.state = state;
  record.visibility = state == 0 ? 100.0f : 30.0f;
  record.age = age;
  return record;
}

TEST(KnowledgeRecords, ByteCountsAndRoundTrip) {
  CProbeWorld probes;
  probes.Add(3, 2, CMatVector3(10.0f, 0.0f, 5.0f));
  CCombatItem& grenade = probes.world.AddItem(CCombatItem::kKindGrenade, CMatVector3(4.0f, 1.0f, 2.0f));
  grenade.SetOwner(2, 3);

  CKnowledgePlayer seen(7, *probes.world.combat->GetPlayerById(3), 100.0f);
  EXPECT_EQ(seen.state, CKnowledgePlayer::kStateSeen);
  EXPECT_EQ(seen.age, 0.0f);
  EXPECT_EQ(seen.side, 2);
  const std::vector<uint8_t> player = Saved(seen);
  // Each saved object starts with 6 bytes, the tag being the first four. A player record is
  // therefore 74 bytes long and an item record 47.
  ASSERT_EQ(player.size(), 6u + 68u);
  // The tag goes to disk as a little-endian value: "plnk".
  EXPECT_EQ(std::memcmp(player.data(), "plnk", 4), 0);

  CKnowledgeItem item(7, grenade, 40.0f);
  EXPECT_EQ(item.ownerId, 3);
  EXPECT_EQ(item.side, 2);
  EXPECT_FALSE(item.hidden);
  ASSERT_EQ(Saved(item).size(), 6u + 41u);

  CKnowledge knowledge(2, 7, probes.world.combat.get());
  knowledge.NoticePlayer(seen);
  knowledge.NoticePlayer(Record(4, 1, 1, 2.0f));
  knowledge.RecordItem(item);
  knowledge.KindAges()[5] = 12.5f;
  const std::vector<uint8_t> whole = Saved(knowledge);
  // In order: header, age count, 22 ages of 4 bytes, player count, two player records, item count
  // and one item record, 301 bytes in all. A new field in any of them changes this sum.
  ASSERT_EQ(whole.size(), 6u + 4u + 88u + 4u + 2u * 74u + 4u + 47u);

  CKnowledge copy(2, 7, probes.world.combat.get());
  CBaseMemoryStreamIn in(whole.data(), static_cast<uint32_t>(whole.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  // Compares every saved byte, so fields without a check of their own are covered too.
  EXPECT_EQ(Saved(copy), whole);
  EXPECT_EQ(copy.KindAges()[5], 12.5f);
  ASSERT_NE(copy.FindPlayer(4), nullptr);
  EXPECT_EQ(copy.FindPlayer(4)->GetPosition().z, 3.0f);
  EXPECT_TRUE(copy.IsItemKnown(grenade.GetId()));
}

TEST(KnowledgeRecords, DamagedRecordsFailAndChangeNothing) {
  CKnowledge source(0, -1, nullptr);
  source.NoticePlayer(Record(4, 2, 0, 1.0f));
  CKnowledgeItem item;
  item.itemId = 9;
  item.kind = 1;
  source.RecordItem(item);
  const std::vector<uint8_t> good = Saved(source);
  // The first player record starts at 102, just after the player count at 98; the item count
  // follows that record at 176. These offsets hold only while the source has exactly one player.
  const size_t playerAt = 6 + 4 + 88 + 4;
  const size_t itemCountAt = playerAt + 74;

  // Overwrites four bytes in a copy, so the good bytes serve every case.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"age count other than 22", patched(6, 23)},
      {"player count above the cap", patched(playerAt - 4, CKnowledge::kMaxSavedRecords + 1)},
      {"player record with the item tag", patched(playerAt, Logic::KS::FileTag::kKnowledgeItem)},
      {"item count beyond the data", patched(itemCountAt, 2)},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKnowledge target(0, -1, nullptr);
    // The target already holds a record of its own, so a load that clears or fills it before
    // failing shows up in the comparison.
    target.NoticePlayer(Record(11, 2, 1, 3.0f));
    const std::vector<uint8_t> before = Saved(target);
    CBaseMemoryStreamIn in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), false, false);
    // The last two cases fail only after the ages and the player record have been read intact, so
    // nothing may be taken over until the whole record has loaded.
    EXPECT_FALSE(target.Load(in));
    EXPECT_EQ(Saved(target), before);
  }
}

TEST(KnowledgeNotice, ReplacementRulesAtTheirEdges) {
  struct Case {
    const char* name;
    int32_t oldState;
    float oldAge;
    int32_t newState;
    float newAge;
    bool replaced;
  };
  // Within one state the younger record wins. A sound replaces a sighting only when that is older
  // than 5 s, and a sighting replaces a sound only when it is itself younger than 5 s, so exactly
  // 5.0 keeps the old record both ways.
  const std::vector<Case> cases = {
      {"same state, younger", 1, 2.0f, 1, 1.0f, true},
      {"same state, older", 0, 1.0f, 0, 2.0f, false},
      {"sound over a sighting 5.0 s old", 0, 5.0f, 1, 0.0f, false},
      {"sound over a sighting just past 5 s", 0, 5.01f, 1, 0.0f, true},
      {"sighting 4.9 s old over a sound", 1, 0.0f, 0, 4.9f, true},
      {"sighting 5.0 s old over a sound", 1, 0.0f, 0, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKnowledge knowledge(2, 7, nullptr);
    CKnowledgePlayer old = Record(4, 0, c.oldState, c.oldAge);
    // The score marks the old record: 9 means it was kept, 0 that a new one took its place.
    old.recencyScore = 9.0f;
    EXPECT_EQ(knowledge.NoticePlayer(old), CKnowledge::kNoticedNew);
    // The return value is the state held before the call, whether or not the record is replaced.
    EXPECT_EQ(knowledge.NoticePlayer(Record(4, 0, c.newState, c.newAge)), c.oldState);
    const CKnowledgePlayer& stored = *knowledge.FindPlayer(4);
    EXPECT_EQ(stored.state, c.replaced ? c.newState : c.oldState);
    EXPECT_EQ(stored.recencyScore, c.replaced ? 0.0f : 9.0f);
  }
  // A record of the owner itself is never kept; a death always replaces.
  CKnowledge knowledge(2, 7, nullptr);
  // The result is the same as for a new character although nothing is stored, so it does not prove
  // that a record exists.
  EXPECT_EQ(knowledge.NoticePlayer(Record(7, 0, 0, 0.0f)), CKnowledge::kNoticedNew);
  EXPECT_EQ(knowledge.FindPlayer(7), nullptr);
  knowledge.NoticePlayer(Record(4, 0, 0, 0.0f));
  // By state and age alone this would lose to the fresh sighting, so only the dead flag can make
  // it win.
  CKnowledgePlayer dead = Record(4, 0, 1, 9.0f);
  dead.flags = CKnowledgePlayer::kFlagDead;
  knowledge.NoticePlayer(dead);
  EXPECT_TRUE(knowledge.FindPlayer(4)->IsDead());
}

TEST(KnowledgeNotice, FriendsSetAlertAgesAndFallenIds) {
  CKnowledge knowledge(2, 7, nullptr);
  CKnowledgePlayer friendSeen = Record(4, 2, 0, 1.5f);
  friendSeen.alertState = 3;
  knowledge.NoticePlayer(friendSeen);
  // Alert ages start at index 12, one for each alert state, and take the age of the sighting, here
  // 1.5 at index 15.
  EXPECT_EQ(knowledge.KindAges()[12 + 3], 1.5f);
  CKnowledgePlayer fallen = Record(5, 2, 0, 0.0f);
  fallen.flags = CKnowledgePlayer::kFlagDowned;
  knowledge.NoticePlayer(fallen);
  // Noticing the same fallen friend again must not add the id twice.
  knowledge.NoticePlayer(fallen);
  EXPECT_EQ(knowledge.FallenIds(), std::vector<int32_t>{5});
  // A friend only sensed does neither.
  knowledge.NoticePlayer(Record(6, 2, 1, 0.0f));
  EXPECT_EQ(knowledge.KindAges()[12 + 0], CKnowledge::kNever);
}

TEST(KnowledgeItems, ForgettingAndKindRules) {
  CKnowledge knowledge(0, -1, nullptr);
  // Impact 0 and grenade 1 are forgotten, the container stays; the grenade
  // moves into the impact's place and is aged there once.
  for (int32_t kind : {0, 1, 6}) {
    CKnowledgeItem item;
    item.itemId = kind + 10;
    item.kind = kind;
    item.age = kind == 6 ? 4.8f : 4.95f;
    knowledge.NoticeItem(item);
  }
  EXPECT_EQ(knowledge.KindAges()[6], 4.8f);
  knowledge.Update(0.1f);
  ASSERT_EQ(knowledge.Items().size(), 2u);
  // Item 10 reaches 5.05 and goes, and the last item, 16, takes its index. It reads 4.8 + 0.1 =
  // 4.9, while ageing it a second time after the move would give 5.0.
  EXPECT_EQ(knowledge.Items()[0].itemId, 16);
  EXPECT_FLOAT_EQ(knowledge.Items()[0].age, 4.9f);
  EXPECT_EQ(knowledge.Items()[1].itemId, 11);
  // Item 16 now reaches 5.1 and is dropped, while item 11 of kind 1 stays at 5.25.
  knowledge.Update(0.2f);
  ASSERT_EQ(knowledge.Items().size(), 1u);
  EXPECT_EQ(knowledge.Items()[0].kind, 1);

  // Doors, ladders, spots and emissions only set their kind's age.
  for (int32_t kind : {2, 3, 9, 10, 11}) {
    CKnowledgeItem item;
    item.kind = kind;
    item.itemId = 100 + kind;
    item.age = 0.0f;
    knowledge.NoticeItem(item);
    EXPECT_FALSE(knowledge.IsItemKnown(100 + kind));
    EXPECT_EQ(knowledge.KindAges()[static_cast<size_t>(kind)], 0.0f);
  }
}

TEST(KnowledgeItems, FreshItemsMayGiveTheirOwnerAway) {
  CProbeWorld probes;
  probes.Add(3, 2, CMatVector3(10.0f, 0.0f, 5.0f));
  CCombatItem& grenade = probes.world.AddItem(CCombatItem::kKindGrenade, CMatVector3(4.0f, 1.0f, 2.0f));
  grenade.SetOwner(2, 3);
  CCombatItem& mine = probes.world.AddItem(CCombatItem::kKindMine, CMatVector3(4.0f, 1.0f, 2.0f));
  mine.SetOwner(2, 3);

  CKnowledge knowledge(0, 8, probes.world.combat.get());
  // The cases that must reveal nothing come first, because once the owner is known they could no
  // longer show a wrong reveal.
  knowledge.NoticeItem(CKnowledgeItem(8, mine, 100.0f));     // mines never tell
  knowledge.NoticeItem(CKnowledgeItem(9, grenade, 100.0f));  // another observer's
  CKnowledgeItem stale(8, grenade, 100.0f);
  stale.age = 0.5f;
  knowledge.NoticeItem(stale);
  EXPECT_EQ(knowledge.FindPlayer(3), nullptr);
  knowledge.NoticeItem(CKnowledgeItem(8, grenade, 0.0f));
  EXPECT_EQ(knowledge.FindPlayer(3), nullptr);
  // Own observer, age 0 and full visibility together reveal the owner, even though this grenade
  // was noticed before. The owner is only sensed, at 50.
  knowledge.NoticeItem(CKnowledgeItem(8, grenade, 100.0f));
  const CKnowledgePlayer* owner = knowledge.FindPlayer(3);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->visibility, 50.0f);
  EXPECT_EQ(owner->state, CKnowledgePlayer::kStateSensed);
  EXPECT_EQ(owner->observerId, 8);
}

TEST(KnowledgeMerge, HostilesAreNoticedAndFriendsRefreshTheirAlertAge) {
  CKnowledge pooled(0, -1, nullptr);
  CKnowledge perception(0, 5, nullptr);
  perception.NoticePlayer(Record(4, 2, 0, 0.0f));
  // A friend that is only sensed, with an age of 3.0. The merge sets the age of its alert state to
  // 0 all the same, and does not add the friend to the pool.
  CKnowledgePlayer ally = Record(6, 0, 1, 3.0f);
  ally.alertState = 2;
  perception.NoticePlayer(ally);
  CKnowledgeItem item;
  item.kind = 7;
  item.itemId = 3;
  perception.RecordItem(item);

  // The last argument decides whether items come along: false leaves item 3 behind, true in the
  // next merge brings it.
  pooled.Merge(perception, false);
  EXPECT_NE(pooled.FindPlayer(4), nullptr);
  EXPECT_EQ(pooled.FindPlayer(6), nullptr);
  EXPECT_EQ(pooled.KindAges()[12 + 2], 0.0f);
  EXPECT_FALSE(pooled.IsItemKnown(3));
  pooled.MergeAndReset(perception, true);
  EXPECT_TRUE(pooled.IsItemKnown(3));
  EXPECT_TRUE(perception.Players().empty());
  EXPECT_EQ(perception.KindAges()[0], CKnowledge::kNever);
}

}  // namespace
