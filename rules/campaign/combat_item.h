#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/perception_attractor.h"

namespace Logic {
class CObject;
}

namespace Logic::KS {

class CCatalogue;
class CCombat;

// An interactive object of a tactical level. The campaign side keeps what
// the combat state and the sector settings read; the tactical rules derive
// the behaviour (motion, fuses, blasts) from these classes.
//
// Construction takes the combat state's next item id; the creator then
// registers the item with CCombat::RegisterCombatItem.
class CCombatItem {
 public:
  enum : int32_t {
    kKindBulletImpact = 0,
    kKindContainer = 1,
    kKindEmission = 2,
    kKindEmissionSecond = 3,
    kKindSmokePlume = 4,
    kKindExplosion = 5,
    kKindGrenade = 6,
    kKindMine = 7,
    kKindMissile = 8,
    kKindDoor = 9,
    kKindLadder = 10,
    kKindExplosivesSpot = 11,
    kKindCount = 12,
    kKindAny = 12,
  };
  enum : int32_t {
    kStateDefault = 0,
    kStateOpen = 1,
    kStateClosed = 2,
    kStateDamaged = 3,
    kStateActive = 4,
    kStateRemoved = 5,
  };

  // The level object is not owned and may be null.
  CCombatItem(CCombat& combat, int32_t kind, const CMatVector3& position, const Logic::CObject* sourceObject,
              float attractorBase);
  // Made by a fight: the maker's side and campaign-character id (-1 for
  // none) and the kind's timer (a lifetime or a fuse).
  CCombatItem(CCombat& combat, int32_t side, int32_t ownerId, int32_t kind, float attractorBase,
              const CMatVector3& position, float timer, const Logic::CObject* sourceObject);
  virtual ~CCombatItem() = default;

  CCombatItem(const CCombatItem&) = delete;
  CCombatItem& operator=(const CCombatItem&) = delete;

  int32_t GetId() const { return m_id; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetState() const { return m_state; }
  // Tells the combat state's listeners when the state really changes.
  void SetState(int32_t state);
  // The physics actor's position when the item has one.
  virtual CMatVector3 GetPosition() const { return m_position; }
  void SetPosition(const CMatVector3& position) { m_position = position; }
  const Logic::CObject* GetSourceObject() const { return m_sourceObject; }
  CCombat& GetCombat() { return m_combat; }
  int32_t GetSide() const { return m_side; }
  int32_t GetOwnerId() const { return m_ownerId; }
  float GetTimer() const { return m_timer; }
  void SetTimer(float timer) { m_timer = timer; }
  // Kind-specific values the presentation reads.
  int32_t GetParam() const { return m_param; }
  void SetParam(int32_t param) { m_param = param; }
  const CMatVector3& GetParamVector() const { return m_paramVector; }
  void SetParamVector(const CMatVector3& vector) { m_paramVector = vector; }
  // The number the level gave a door, container or explosives spot.
  virtual int32_t GetNumber() const { return 0; }
  CPerceptionAttractor& GetAttractor() { return m_attractor; }

  // False when the item is finished and must leave the level.
  virtual bool Update(float frameTime);
  // Makes the item physically present; only the first call tells the
  // listeners.
  void Materialise();
  bool IsMaterialised() const { return m_materialised; }

 private:
  CCombat& m_combat;
  int32_t m_id;
  int32_t m_kind;
  int32_t m_state;
  CMatVector3 m_position;
  const Logic::CObject* m_sourceObject;
  int32_t m_side = 6;
  int32_t m_ownerId = -1;
  float m_timer = 1.0f;
  int32_t m_param = -1;
  CMatVector3 m_paramVector;
  bool m_materialised = false;
  CPerceptionAttractor m_attractor;
};

// A container: placed by the level under its number, or loose (a dropped
// heap, number -1).
class CCombatItemContainer : public CCombatItem {
 public:
  // The slots that the container refuses are handed back through refused.
  CCombatItemContainer(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject,
                       int32_t containerNumber, int32_t containerKind, const std::vector<CItemSlot>& slots,
                       std::vector<CItemSlot>* refused = nullptr);

  CContainer& GetContainer() { return m_container; }
  const CContainer& GetContainer() const { return m_container; }
  int32_t GetContainerNumber() const { return m_number; }
  bool IsPlacedByLevel() const { return m_number >= 0; }

 private:
  CContainer m_container;
  int32_t m_number;
};

class CCombatItemDoor : public CCombatItem {
 public:
  CCombatItemDoor(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject,
                  int32_t doorNumber, int32_t lock);

  int32_t GetDoorNumber() const { return m_number; }
  int32_t GetLock() const { return m_lock; }
  void SetLock(int32_t lock) { m_lock = lock; }
  bool IsOpen() const { return GetState() == kStateOpen; }

 private:
  int32_t m_number;
  int32_t m_lock;
};

}  // namespace Logic::KS
