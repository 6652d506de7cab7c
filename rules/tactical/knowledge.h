#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

class CCombat;
class CCombatItem;
class CPlayer;

// A pose of the character as it stands now; one from its position and a
// standing stance for a character that keeps no body points.
CPlayerPose CapturePlayerPose(const CPlayer& character);

// One observation of a character ('knlp'): who saw it, the pose it was seen
// in, how clearly, and the character's side, alert state and flags then.
class CKnowledgePlayer : public CFileObject {
 public:
  // Visibility above this counts as seen (state 0), else sensed (state 1).
  static constexpr float kSeenVisibility = 99.0f;
  static constexpr int32_t kStateSeen = 0;
  static constexpr int32_t kStateSensed = 1;
  static constexpr uint32_t kFlagDowned = 0x2;
  static constexpr uint32_t kFlagDead = 0x4;
  static constexpr uint32_t kBodySize = 68;

  CKnowledgePlayer();
  // A fresh observation (age 0) of the character as it is now.
  CKnowledgePlayer(int32_t observer, const CPlayer& character, float visibilityValue);

  // Where the character was when observed.
  const CMatVector3& GetPosition() const { return pose.GetPosition(); }
  int32_t GetCharacterId() const { return pose.GetCharacterId(); }
  bool IsDead() const { return (flags & kFlagDead) != 0; }
  bool IsDeadOrDowned() const { return (flags & (kFlagDead | kFlagDowned)) != 0; }

  int32_t observerId = -1;
  // -1 marks a record that is no target.
  float recencyScore = 0.0f;
  float proximityScore = 0.0f;
  CPlayerPose pose;
  float visibility = 0.0f;
  int32_t state = kStateSensed;
  float age = 1000.0f;
  int32_t side = 6;
  int32_t alertState = 0;
  uint32_t flags = 0;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;
};

// One observation of a combat item ('knli').
class CKnowledgeItem : public CFileObject {
 public:
  static constexpr uint32_t kBodySize = 41;

  CKnowledgeItem();
  // A fresh observation (age 0) of the item where it is now; the chance is
  // the percentage with which it also gives its owner away.
  CKnowledgeItem(int32_t observer, const CCombatItem& item, float chance);

  int32_t observerId = -1;
  // The character the item belongs to (thrower, shooter), -1 for none.
  int32_t ownerId = -1;
  int32_t kind = 12;
  int32_t itemId = -1;
  CMatVector3 position;
  float age = 0.0f;
  int32_t side = 6;
  // The item has to be discovered (its concealment is above 0).
  bool hidden = false;
  float revealChance = 0.0f;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;
};

// What one observer knows of the level ('know'): the characters it has seen
// or heard, the items it has noticed, how long ago something of each class
// was last noticed, and the friends it has seen fall. The perception
// sensor fills a plain one; the player side's and each AI character's
// knowledge derive from it.
class CKnowledge : public CFileObject {
 public:
  static constexpr int32_t kKindAgeCount = 22;
  // Slots of KindAges after the twelve item kinds.
  static constexpr int32_t kAgeFriendAlert = 12;
  static constexpr int32_t kAgeFallenFriend = 21;
  static constexpr float kNever = 36000.0f;
  // Items of the kinds that are forgotten leave after this many seconds,
  // and a record is displaced by one of the other state within it.
  static constexpr float kFreshSeconds = 5.0f;
  // Owners are given away only by items noticed within this.
  static constexpr float kRevealSeconds = 0.5f;
  static constexpr float kRevealVisibility = 50.0f;
  // No saved knowledge holds more records than this of one kind.
  static constexpr uint32_t kMaxSavedRecords = 4096;
  // NoticePlayer's answer for a new (or ignored) record.
  static constexpr int32_t kNoticedNew = 2;

  // Per-kind rules of combat items 0 to 11.
  static bool IsRecordedKind(int32_t kind);
  static bool IsForgottenKind(int32_t kind);
  static bool RevealsOwner(int32_t kind);

  // The combat may be null: nothing is then given away by items.
  CKnowledge(int32_t side, int32_t ownerId, CCombat* combat);
  ~CKnowledge() override = default;
  CKnowledge(const CKnowledge&) = delete;
  CKnowledge& operator=(const CKnowledge&) = delete;

  void Reset();
  // Ages everything by dt; forgettable items older than 5 s leave.
  void Update(float dt);
  // 2 when the record was new or is ignored, else the state the stored
  // record had before the call.
  virtual int32_t NoticePlayer(const CKnowledgePlayer& record);
  // Stores or overwrites the record of the same item; true when new.
  virtual bool RecordItem(const CKnowledgeItem& record);
  void NoticeItem(const CKnowledgeItem& record);
  // Takes over what the other knows of characters (and items when asked);
  // friends only refresh the age of their alert state.
  void Merge(CKnowledge& other, bool withItems);
  void MergeAndReset(CKnowledge& other, bool withItems);

  CKnowledgePlayer* FindPlayer(int32_t characterId);
  const CKnowledgePlayer* FindPlayer(int32_t characterId) const;
  bool IsItemKnown(int32_t itemId) const;
  // The live items of the known records of the kind, in record order.
  void GetKnownItemsOfKind(int32_t kind, std::vector<CCombatItem*>& out) const;
  bool AddFallenId(int32_t characterId);

  int32_t GetSide() const { return m_side; }
  int32_t GetOwnerId() const { return m_ownerId; }
  CCombat* GetCombat() const { return m_combat; }
  std::array<float, kKindAgeCount>& KindAges() { return m_kindAges; }
  const std::array<float, kKindAgeCount>& KindAges() const { return m_kindAges; }
  std::vector<CKnowledgePlayer>& Players() { return m_players; }
  const std::vector<CKnowledgePlayer>& Players() const { return m_players; }
  std::vector<CKnowledgeItem>& Items() { return m_items; }
  const std::vector<CKnowledgeItem>& Items() const { return m_items; }
  const std::vector<int32_t>& FallenIds() const { return m_fallenIds; }

 protected:
  void SetCombat(CCombat* combat) { m_combat = combat; }
  // Appends the loaded records to what is held; a count above the cap, a
  // record with another tag or a short body fails and changes nothing.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  int32_t m_side;
  int32_t m_ownerId;
  CCombat* m_combat;
  std::array<float, kKindAgeCount> m_kindAges{};
  std::vector<CKnowledgePlayer> m_players;
  std::vector<CKnowledgeItem> m_items;
  std::vector<int32_t> m_fallenIds;
};

}  // namespace Logic::KS
