/*
 * Keeps timed records of the characters and combat items one observer knows of, and decides which
 * new observation may replace a stored one. Observations enter through NoticePlayer and
 * NoticeItem, either directly or from another knowledge by Merge; NoticeItem can itself call
 * NoticePlayer when an item gives its owner away. Update ages the records and drops stale items,
 * so a low age means recent knowledge. NoticePlayer and RecordItem are virtual, and their return
 * values tell derived classes what changed. Saving and loading share one field order, and a load
 * changes the object only after its whole body has been read.
 */
#include "rules/tactical/knowledge.h"

#include <algorithm>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Recorded by NoticeItem, forgotten after 5 s, may give its owner away; by
// item kind.
constexpr bool kRecorded[12] = {true, true, false, false, true, true, true, true, true, false, false, false};
constexpr bool kForgotten[12] = {true, false, true, true, true, true, true, false, true, false, true, true};
constexpr bool kRevealing[12] = {true, false, false, false, false, false, true, false, true, false, false, false};

// Kinds outside 0 to 11 answer false, so an item record with the default kind 12 is neither
// recorded, forgotten nor revealing.
bool KindFlag(const bool (&table)[12], int32_t kind) { return kind >= 0 && kind < 12 && table[kind]; }

void WriteVector(CBaseStreamOut& stream, const CMatVector3& v) {
  StreamWriteF32(stream, v.x);
  StreamWriteF32(stream, v.y);
  StreamWriteF32(stream, v.z);
}

void ReadVector(CBaseStreamIn& stream, CMatVector3& v) {
  StreamReadF32(stream, v.x);
  StreamReadF32(stream, v.y);
  StreamReadF32(stream, v.z);
}

}  // namespace

// Characters that are not tactical players get a pose built from their position, with stance 2 and
// a fixed facing along +x.
CPlayerPose CapturePlayerPose(const CPlayer& character) {
  if (const auto* tactical = dynamic_cast<const CTacticalPlayer*>(&character)) return tactical->MakePose();
  return CPlayerPose(character.GetWorldCharacter().GetId(), character.GetPosition(), 2, CMatVector3(1.0f, 0.0f, 0.0f));
}

CKnowledgePlayer::CKnowledgePlayer() : CFileObject(FileTag::kKnowledgePlayer, FileVersion::kKnowledgePlayer) {}

// The state follows from the visibility by a strict comparison: 100 gives seen, while exactly 99
// or the 50 used for revealed owners gives sensed.
CKnowledgePlayer::CKnowledgePlayer(int32_t observer, const CPlayer& character, float visibilityValue)
    : CFileObject(FileTag::kKnowledgePlayer, FileVersion::kKnowledgePlayer), observerId(observer),
      pose(CapturePlayerPose(character)), visibility(visibilityValue),
      state(visibilityValue > kSeenVisibility ? kStateSeen : kStateSensed), age(0.0f),
      side(character.GetWorldCharacter().GetSide()), alertState(character.GetAlertState()),
      flags(character.GetWorldCharacter().GetFlags()) {}

// The order and widths must match LoadBody. The 4-byte fields and two 12-byte vectors add up to
// kBodySize: 11 * 4 + 2 * 12 = 68.
bool CKnowledgePlayer::SaveBody(CBaseStreamOut& stream) {
  StreamWriteI32(stream, observerId);
  StreamWriteF32(stream, recencyScore);
  StreamWriteF32(stream, proximityScore);
  StreamWriteI32(stream, pose.GetCharacterId());
  WriteVector(stream, pose.GetPosition());
  StreamWriteI32(stream, pose.GetStance());
  WriteVector(stream, pose.GetFacing());
  StreamWriteF32(stream, visibility);
  StreamWriteI32(stream, state);
  StreamWriteF32(stream, age);
  StreamWriteI32(stream, side);
  StreamWriteI32(stream, alertState);
  StreamWriteU32(stream, flags);
  return true;
}

// Reads into a temporary and checks the stream once at the end, so a short body leaves this record
// as it was. The pose is assembled last because its parts are read separately.
bool CKnowledgePlayer::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  CKnowledgePlayer loaded;
  int32_t id = -1;
  int32_t stance = 0;
  CMatVector3 position;
  CMatVector3 facing;
  StreamReadI32(stream, loaded.observerId);
  StreamReadF32(stream, loaded.recencyScore);
  StreamReadF32(stream, loaded.proximityScore);
  StreamReadI32(stream, id);
  ReadVector(stream, position);
  StreamReadI32(stream, stance);
  ReadVector(stream, facing);
  StreamReadF32(stream, loaded.visibility);
  StreamReadI32(stream, loaded.state);
  StreamReadF32(stream, loaded.age);
  StreamReadI32(stream, loaded.side);
  StreamReadI32(stream, loaded.alertState);
  StreamReadU32(stream, loaded.flags);
  if (stream.HasFailed()) return false;
  loaded.pose = CPlayerPose(id, position, stance, facing);
  *this = loaded;
  return true;
}

CKnowledgeItem::CKnowledgeItem() : CFileObject(FileTag::kKnowledgeItem, FileVersion::kKnowledgeItem) {}

// An item counts as hidden when its attractor's base value is above 0. The age keeps its default
// of 0.
CKnowledgeItem::CKnowledgeItem(int32_t observer, const CCombatItem& item, float chance)
    : CFileObject(FileTag::kKnowledgeItem, FileVersion::kKnowledgeItem), observerId(observer),
      ownerId(item.GetOwnerId()), kind(item.GetKind()), itemId(item.GetId()), position(item.GetPosition()),
      side(item.GetSide()), hidden(item.GetAttractor().GetBaseValue() > 0.0f), revealChance(chance) {}

// Must stay in step with LoadBody. The flag takes one byte, so the body is 7 * 4 + 12 + 1 = 41
// bytes, which is kBodySize.
bool CKnowledgeItem::SaveBody(CBaseStreamOut& stream) {
  StreamWriteI32(stream, observerId);
  StreamWriteI32(stream, ownerId);
  StreamWriteI32(stream, kind);
  StreamWriteI32(stream, itemId);
  WriteVector(stream, position);
  StreamWriteF32(stream, age);
  StreamWriteI32(stream, side);
  StreamWriteU8(stream, hidden ? 1 : 0);
  StreamWriteF32(stream, revealChance);
  return true;
}

bool CKnowledgeItem::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  CKnowledgeItem loaded;
  StreamReadI32(stream, loaded.observerId);
  StreamReadI32(stream, loaded.ownerId);
  StreamReadI32(stream, loaded.kind);
  StreamReadI32(stream, loaded.itemId);
  ReadVector(stream, loaded.position);
  StreamReadF32(stream, loaded.age);
  StreamReadI32(stream, loaded.side);
  StreamReadBool(stream, loaded.hidden);
  StreamReadF32(stream, loaded.revealChance);
  if (stream.HasFailed()) return false;
  *this = loaded;
  return true;
}

bool CKnowledge::IsRecordedKind(int32_t kind) { return KindFlag(kRecorded, kind); }
bool CKnowledge::IsForgottenKind(int32_t kind) { return KindFlag(kForgotten, kind); }
bool CKnowledge::RevealsOwner(int32_t kind) { return KindFlag(kRevealing, kind); }

CKnowledge::CKnowledge(int32_t side, int32_t ownerId, CCombat* combat)
    : CFileObject(FileTag::kKnowledge, FileVersion::kKnowledge), m_side(side), m_ownerId(ownerId), m_combat(combat) {
  // Needed because the ages start zero-initialised, which would read as "noticed just now"; Reset
  // sets them to kNever.
  Reset();
}

void CKnowledge::Reset() {
  m_players.clear();
  m_items.clear();
  m_fallenIds.clear();
  m_kindAges.fill(kNever);
}

void CKnowledge::Update(float dt) {
  // Capped at kNever, so a class that was never noticed stays at that value instead of growing.
  for (float& value : m_kindAges) value = std::min(value + dt, kNever);
  for (CKnowledgePlayer& record : m_players) record.age += dt;
  size_t i = 0;
  while (i < m_items.size()) {
    CKnowledgeItem& record = m_items[i];
    record.age += dt;
    // An item aged exactly 5 s still stays. Of the kinds NoticeItem records, 1 and 7 are not
    // forgotten and remain until Reset.
    if (record.age > kFreshSeconds && IsForgottenKind(record.kind)) {
      // Unordered removal: the last record moves here and is aged here.
      if (i + 1 != m_items.size()) record = m_items.back();
      m_items.pop_back();
      continue;
    }
    ++i;
  }
}

// Handles the side effects of seeing a friend first, then stores the record or weighs it against
// the one held for the same character. Derived classes compare the returned old state with the new
// one to decide whether to report the character.
int32_t CKnowledge::NoticePlayer(const CKnowledgePlayer& record) {
  const int32_t id = record.GetCharacterId();
  if (id == m_ownerId) return kNoticedNew;
  if (GetSideRelation(m_side, record.side) == kRelationFriendly && record.state == CKnowledgePlayer::kStateSeen) {
    if (record.IsDeadOrDowned()) {
      AddFallenId(id);
    } else if (record.alertState >= 0 && record.alertState <= 8) {
      // Alert states 0 to 8 map to slots 12 to 20, so state 3 uses slot 15. The range check above
      // keeps a state of 9 from landing in slot 21, the fallen friend's.
      float& slot = m_kindAges[static_cast<size_t>(kAgeFriendAlert + record.alertState)];
      slot = std::min(slot, record.age);
    }
  }
  CKnowledgePlayer* stored = FindPlayer(id);
  if (stored == nullptr) {
    // Growing the vector can move the records, so pointers obtained from FindPlayer or Players()
    // must not be kept across this call.
    m_players.push_back(record);
    return kNoticedNew;
  }
  // Read before the overwrite below, which would replace it with the new state.
  const int32_t oldState = stored->state;
  // A death replaces the stored record whatever the ages and states, so an old report of it still
  // gets through.
  const bool newlyDead = record.IsDead() && !stored->IsDead();
  const bool fresherSame = record.state == stored->state && record.age < stored->age;
  // A sound displaces a sighting only once the sighting is stale: one stored at age 6 gives way to
  // a sound of age 1, but one stored at age 3 is kept.
  const bool soundOverStaleSighting = stored->state == CKnowledgePlayer::kStateSeen &&
                                      record.state == CKnowledgePlayer::kStateSensed && stored->age > kFreshSeconds &&
                                      record.age < kFreshSeconds;
  // A sighting younger than 5 s wins over a sound even when the sound is fresher, for example age
  // 4 against age 1.
  const bool sightingOverSound = stored->state == CKnowledgePlayer::kStateSensed &&
                                 record.state == CKnowledgePlayer::kStateSeen && record.age < kFreshSeconds;
  if (newlyDead || fresherSame || soundOverStaleSighting || sightingOverSound) {
    *stored = record;
    // The incoming record may come from another character's knowledge, with scores measured from
    // that character's place, so they are cleared until the next scoring.
    stored->recencyScore = 0.0f;
    stored->proximityScore = 0.0f;
  }
  return oldState;
}

// Matches by item id alone and overwrites without comparing ages, so the last record given wins.
bool CKnowledge::RecordItem(const CKnowledgeItem& record) {
  for (CKnowledgeItem& stored : m_items) {
    if (stored.itemId == record.itemId) {
      stored = record;
      return false;
    }
  }
  m_items.push_back(record);
  return true;
}

// Refreshes the age of the item's kind even when that kind is not recorded. The owner is revealed
// before the item is stored.
void CKnowledge::NoticeItem(const CKnowledgeItem& record) {
  if (record.kind >= 0 && record.kind < 12) {
    float& slot = m_kindAges[static_cast<size_t>(record.kind)];
    slot = std::min(slot, record.age);
  }
  // Only the owner's own fresh observations may reveal; items taken over from another observer do
  // not roll again for this knowledge.
  if (RevealsOwner(record.kind) && record.observerId == m_ownerId && record.age < kRevealSeconds &&
      m_combat != nullptr) {
    const auto draw = static_cast<float>(m_combat->GetRandom().NextBelow(100));
    // The comparison is strict: with draws from 0 to 99, a chance of 30 succeeds on 0 to 29, and a
    // chance of 0 does not succeed.
    if (record.revealChance > draw) {
      if (const CPlayer* owner = m_combat->GetPlayerById(record.ownerId)) {
        // Records the item's owner where it stands now, not where the item is. The call is
        // virtual, so a derived class may report the character.
        NoticePlayer(CKnowledgePlayer(m_ownerId, *owner, kRevealVisibility));
      }
    }
  }
  if (IsRecordedKind(record.kind)) RecordItem(record);
}

// Leaves out the other's fallen ids and its table of kind ages; CKnowledgeAI::AbsorbPerception
// takes those over itself.
void CKnowledge::Merge(CKnowledge& other, bool withItems) {
  for (const CKnowledgePlayer& record : other.m_players) {
    if (GetSideRelation(m_side, record.side) != kRelationFriendly) {
      NoticePlayer(record);
    } else if (!record.IsDead() && record.alertState >= 0 && record.alertState <= 8) {
      // The slot drops straight to 0 whatever the record's age, whereas NoticePlayer takes the
      // smaller age. The friend itself gets no record here.
      m_kindAges[static_cast<size_t>(kAgeFriendAlert + record.alertState)] = 0.0f;
    }
  }
  if (!withItems) return;
  for (const CKnowledgeItem& record : other.m_items) NoticeItem(record);
}

void CKnowledge::MergeAndReset(CKnowledge& other, bool withItems) {
  Merge(other, withItems);
  other.Reset();
}

CKnowledgePlayer* CKnowledge::FindPlayer(int32_t characterId) {
  for (CKnowledgePlayer& record : m_players) {
    if (record.GetCharacterId() == characterId) return &record;
  }
  return nullptr;
}

const CKnowledgePlayer* CKnowledge::FindPlayer(int32_t characterId) const {
  // The non-const search only reads the records, and its result is returned as a pointer to const
  // again.
  return const_cast<CKnowledge*>(this)->FindPlayer(characterId);
}

bool CKnowledge::IsItemKnown(int32_t itemId) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [itemId](const CKnowledgeItem& record) { return record.itemId == itemId; });
}

// Appends to out without clearing it. Records whose item the combat no longer finds are skipped.
void CKnowledge::GetKnownItemsOfKind(int32_t kind, std::vector<CCombatItem*>& out) const {
  if (m_combat == nullptr) return;
  for (const CKnowledgeItem& record : m_items) {
    if (record.kind != kind || record.itemId < 0) continue;
    if (CCombatItem* item = m_combat->GetCombatItemById(record.itemId)) out.push_back(item);
  }
}

// The result lets a caller react to each fallen friend once, however often it is perceived.
bool CKnowledge::AddFallenId(int32_t characterId) {
  if (std::find(m_fallenIds.begin(), m_fallenIds.end(), characterId) != m_fallenIds.end()) return false;
  m_fallenIds.push_back(characterId);
  return true;
}

bool CKnowledge::SaveBody(CBaseStreamOut& stream) {
  StreamWriteU32(stream, kKindAgeCount);
  for (float value : m_kindAges) StreamWriteF32(stream, value);
  StreamWriteU32(stream, static_cast<uint32_t>(m_players.size()));
  bool ok = true;
  // Save stands before "&& ok" so that the remaining records are still written after one has
  // failed.
  for (CKnowledgePlayer& record : m_players) ok = record.Save(stream) && ok;
  StreamWriteU32(stream, static_cast<uint32_t>(m_items.size()));
  for (CKnowledgeItem& record : m_items) ok = record.Save(stream) && ok;
  return ok;
}

bool CKnowledge::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  // The saved count is always 22; any other count is a damaged record.
  uint32_t ageCount = 0;
  StreamReadU32(stream, ageCount);
  if (stream.HasFailed() || ageCount != kKindAgeCount) return false;
  std::array<float, kKindAgeCount> ages{};
  for (float& value : ages) StreamReadF32(stream, value);
  uint32_t playerCount = 0;
  StreamReadU32(stream, playerCount);
  // The cap is checked before the vector is sized, so a damaged count cannot cause a huge
  // allocation.
  if (stream.HasFailed() || playerCount > kMaxSavedRecords) return false;
  std::vector<CKnowledgePlayer> players(playerCount);
  for (CKnowledgePlayer& record : players) {
    if (!record.Load(stream)) return false;
  }
  uint32_t itemCount = 0;
  StreamReadU32(stream, itemCount);
  if (stream.HasFailed() || itemCount > kMaxSavedRecords) return false;
  std::vector<CKnowledgeItem> items(itemCount);
  for (CKnowledgeItem& record : items) {
    if (!record.Load(stream)) return false;
  }
  // The ages replace the current ones, but the records are appended without merging duplicates. If
  // a character is then held twice, FindPlayer returns the earlier record.
  m_kindAges = ages;
  m_players.insert(m_players.end(), players.begin(), players.end());
  m_items.insert(m_items.end(), items.begin(), items.end());
  return true;
}

}  // namespace Logic::KS
