#pragma once

// What the tactical combat state needs of the parts that the tactical rules
// and the AI build on top of it: the tactical characters and vehicles it
// owns, its per-level companions (human knowledge, NPC groups, area watch,
// event tracker) and the listeners it tells about changes. The campaign side
// only declares them; the upper layers implement them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/character_event.h"

namespace Logic::KS {

class CCombat;
class CCombatItem;
class CVehicle;
class CWorldCharacter;

// The result of one shot, filled by the shot resolution of the tactical
// rules; the combat state only passes it on.
struct CCombatHitRecord;

// Told about every change the presentation and the AI must follow. Slots in
// this order; all are called on the main thread.
class CCombatListener {
 public:
  virtual ~CCombatListener() = default;
  virtual void OnItemAdded(CCombatItem& item) = 0;
  virtual void OnItemRemoved(CCombatItem& item) = 0;
  virtual void OnItemEvent(CCombatItem& item) = 0;
  virtual void OnItemStateChanged(CCombatItem& item, int32_t oldState, int32_t newState) = 0;
  virtual void OnObjectStateChanged(CCombatItem& item, int32_t oldState, int32_t newState) = 0;
  virtual void OnObjectAdded(CCombatItem& item) = 0;
  virtual void OnHit(class CPlayer* shooter, class CPlayer* hit, const CCombatHitRecord& record) = 0;
  virtual void OnPlayerRemoved(int32_t characterId) = 0;
  virtual void OnCombatStarted() = 0;
  virtual void OnCombatEnded() = 0;
};

// A tactical character: the body of a campaign character in a running level.
class CPlayer {
 public:
  // State flag bit 0: the character takes part in the level.
  static constexpr uint32_t kStateActive = 0x1;

  virtual ~CPlayer() = default;
  virtual CWorldCharacter& GetWorldCharacter() = 0;
  virtual const CWorldCharacter& GetWorldCharacter() const = 0;
  virtual uint32_t GetStateFlags() const = 0;
  bool IsActive() const { return (GetStateFlags() & kStateActive) != 0; }
  virtual CMatVector3 GetPosition() const = 0;
  // The second point the character keeps beside its position, where
  // reactions to it are placed.
  virtual CMatVector3 GetReferencePoint() const = 0;
  // The AI alert state: 0 Invalid, 1 Unalerted, 2 HeardSth, 3 NoticedSth,
  // 4 SeenMerc, 5 NearCombat, 6 KnowsEnemyInRange, 7 KnowsEnemyOutRange,
  // 8 EnemyContact.
  virtual int32_t GetAlertState() const = 0;
  virtual bool CanAct() const = 0;
  virtual void Update(float frameTime, CCombat& combat) = 0;
  // Asks the character's navigation agent to plan its path again.
  virtual void RequestReplan() = 0;
};

// The player side's knowledge of the level's characters and items as the
// combat state uses it; the tactical rules implement it (CKnowledgeHuman).
class CCombatKnowledge {
 public:
  virtual ~CCombatKnowledge() = default;
  virtual void Update(float frameTime, CCombat& combat, bool noHostiles) = 0;
  virtual bool KnowsItem(int32_t itemId) const = 0;
  // A new known-item record of the item for the given owner and value.
  virtual void LearnItem(int32_t ownerId, CCombatItem& item, float value) = 0;
};

// The NPC groups of the level.
class CCombatGroups {
 public:
  virtual ~CCombatGroups() = default;
  virtual void Update(float frameTime, CCombat& combat) = 0;
};

// The AI's watch over the level's areas; every update rebuilds the names of
// the areas it reports.
class CAreaWatch {
 public:
  virtual ~CAreaWatch() = default;
  virtual void Update(CCombat& combat) = 0;
  virtual const std::vector<std::string>& GetAreaNames() const = 0;
  // The level's areas (its roof sections), occupied or not.
  virtual size_t GetAreaCount() const = 0;
};

// Per-character records of recent combat events.
class CCombatEventTracker {
 public:
  virtual ~CCombatEventTracker() = default;
  virtual void Update(float frameTime, CCombat& combat) = 0;
  virtual void PostCharacterEvent(CCombat& combat, CWorldCharacter& character,
                                  std::unique_ptr<CCharacterEvent> event) = 0;
  // The attacker (a campaign character id) fired at the target.
  virtual void NoteAttack(int32_t /*attackerId*/, CPlayer& /*target*/) {}
};

// Switches collision between two physics groups; the physics kit's main
// object implements it.
class CCombatCollisionGroups {
 public:
  virtual ~CCombatCollisionGroups() = default;
  virtual void SetGroupCollision(int32_t first, int32_t second, bool collide) = 0;
};

// What a knowledge record tells the combat state's perception hooks.
struct CKnownItemInfo {
  int32_t knowerId = -1;
  int32_t itemKind = 0;
  int32_t itemId = -1;
  CMatVector3 position;
};

struct CKnownPlayerInfo {
  int32_t knowerId = -1;
  int32_t knownId = -1;
  int32_t knownSide = 6;
  uint32_t flags = 0;
  bool seenBefore = false;
  int32_t knowledgeLevel = 0;
  CMatVector3 position;
};

}  // namespace Logic::KS
