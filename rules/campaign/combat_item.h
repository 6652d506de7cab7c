#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "code_shared/math/ray.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/perception_attractor.h"

namespace Logic {
class CObject;
}

namespace Logic::KS {

class CCatalogue;
class CCombat;
class CCombatRays;

// How one visual part of an item moves for a change of state: angles about
// x, y and z, a shift in the part's own axes, 1 when it opens and 0 when it
// closes, and the seconds it takes. All zero when nothing moves.
struct CCombatItemMotion {
  CMatVector3 rotation;
  CMatVector3 translation;
  float opening = 0.0f;
  float duration = 0.0f;
};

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

  // Access points' stand points are moved onto the mesh with this filter
  // preset and extents class.
  static constexpr int32_t kAccessSnapPreset = 0;
  static constexpr int32_t kAccessSnapExtents = 3;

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
  // Side code of whoever made the item, 6 (no side) for level items.
  int32_t GetSide() const { return m_side; }
  // The character that caused the item (thrower, planter, shooter), -1 none.
  int32_t GetOwnerId() const { return m_ownerId; }
  void SetOwner(int32_t side, int32_t ownerId) {
    m_side = side;
    m_ownerId = ownerId;
  }
  int32_t GetState() const { return m_state; }
  // Tells the combat state's listeners when the state really changes. Kinds
  // with a state machine of their own (doors) override it.
  virtual void SetState(int32_t state, int32_t parameter = -1);
  // Where a character stands to use the item (origin) and the point it then
  // faces (direction); appended to `out`.
  virtual void GetAccessPoints(std::vector<CMatRay>& /*out*/) const {}
  // The lock level of a door, the difficulty of a mine; -1 for none.
  virtual int32_t GetDifficulty() const { return -1; }
  virtual void SetLockLevel(int32_t /*level*/) {}
  // The physics actor's position when the item has one.
  virtual CMatVector3 GetPosition() const { return m_position; }
  void SetPosition(const CMatVector3& position) { m_position = position; }
  const Logic::CObject* GetSourceObject() const { return m_sourceObject; }
  // The ids of the world entities that show the item (its source object's
  // first key list) and of the level decals that go with it (the fifth);
  // an empty list without a source object.
  const std::vector<uint32_t>& GetSourceObjectStrings() const;
  const std::vector<uint32_t>& GetSourceObjectExtraKeys() const;
  CCombat& GetCombat() const { return m_combat; }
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
  const CPerceptionAttractor& GetAttractor() const { return m_attractor; }
  // Where observers look to see the item: the middle of a door's or
  // container's box (its origin is a corner), else 1.5 above the item.
  CMatVector3 GetSightPoint() const;
  // Eight horizontal free distances from 3 above the item, the first along
  // +z and each next turned 45 degrees about the up axis; maxDistance where
  // nothing is hit.
  void GetClearances(CCombatRays& rays, std::vector<float>& out, float maxDistance) const;

  // False when the item is finished and must leave the level. The first
  // update makes an item that needs no discovering present.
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
  int32_t m_side = 6;
  int32_t m_ownerId = -1;
  CMatVector3 m_position;
  const Logic::CObject* m_sourceObject;
  float m_timer = 1.0f;
  int32_t m_param = -1;
  CMatVector3 m_paramVector;
  bool m_materialised = false;
  CPerceptionAttractor m_attractor;
};

// The floor centre of a level object's box, whose origin is a corner.
CMatVector3 GetFootprintCentre(const Logic::CObject& object);

// A container: placed by the level under its number, or loose (a dropped
// heap, number -1).
class CCombatItemContainer : public CCombatItem {
 public:
  // Containers are announced only once the player's side has found them.
  static constexpr float kConcealment = 0.1f;
  // The slots that the container refuses are handed back through refused.
  CCombatItemContainer(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject,
                       int32_t containerNumber, int32_t containerKind, const std::vector<CItemSlot>& slots,
                       std::vector<CItemSlot>* refused = nullptr);

  CContainer& GetContainer() { return m_container; }
  const CContainer& GetContainer() const { return m_container; }
  int32_t GetContainerNumber() const { return m_number; }
  bool IsPlacedByLevel() const { return m_number >= 0; }
  // A dropped heap (container kind 0) leaves once it is empty; a fixture
  // shows by its state whether it holds anything: 2 empty, 4 filled.
  bool Update(float frameTime) override;
  // A heap is used where it lies; a fixture of kind 1 from 4 units before
  // its -z face, facing its middle.
  void GetAccessPoints(std::vector<CMatRay>& out) const override;

 private:
  CContainer m_container;
  int32_t m_number;
};

// A door of the level: closed (2) or open (1) at rest, moving (4) between
// them. It keeps the navigation mesh in step: the footprint's flag 8 flips
// each time the door arrives, flag 16 marks it locked.
class CCombatItemDoor : public CCombatItem {
 public:
  enum : int32_t { kTypeHinged = 0, kTypeUpAndOver = 1, kTypeSliding = 2 };
  // PendingState when no motion runs.
  static constexpr int32_t kNoPendingState = 6;
  static constexpr int32_t kNavFlagPassage = 8;
  static constexpr int32_t kNavFlagLocked = 16;
  static constexpr int32_t kFootprintPolys = 64;
  static constexpr float kAccessDistance = 10.0f;

  // `lock` is the lock level: the door is locked while it is 0 or more.
  CCombatItemDoor(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject, int32_t doorNumber,
                  int32_t lock, int32_t doorType = kTypeHinged, int32_t keyItem = -1);
  // Makes and registers a door; one the level wants open starts opening.
  static CCombatItemDoor& CreateDoor(int32_t doorType, CCombat& combat, const CMatVector3& position,
                                     const Logic::CObject* sourceObject, int32_t number, bool open, int32_t lock,
                                     int32_t keyItem);

  int32_t GetDoorNumber() const { return m_number; }
  int32_t GetLock() const { return m_lock; }
  void SetLock(int32_t lock) { SetLockLevel(lock); }
  // One lock rule for every caller: locked exactly when the level is 0 or
  // more.
  static bool IsLockLevelLocked(int32_t level) { return level >= 0; }
  bool IsLocked() const { return IsLockLevelLocked(m_lock); }
  // Open, or swinging open: the rest state the door is in or heads for.
  bool IsOpen() const {
    return GetState() == kStateOpen || (GetState() == kStateActive && m_pendingState == kStateOpen);
  }
  int32_t GetDoorType() const { return m_doorType; }
  int32_t GetKeyItem() const { return m_keyItem; }
  int32_t GetPendingState() const { return m_pendingState; }
  float GetMotionTimer() const { return m_motionTimer; }
  const std::vector<std::pair<int32_t, int32_t>>& GetLeaves() const { return m_leaves; }

  bool Update(float frameTime) override;
  void SetState(int32_t state, int32_t parameter = -1) override;
  // A moving door arrives at once where it was heading.
  void FinishMotion();
  void GetAccessPoints(std::vector<CMatRay>& out) const override;
  int32_t GetDifficulty() const override { return m_lock; }
  void SetLockLevel(int32_t level) override;
  // Opening is (2, 4), closing (1, 4); any other pair moves nothing.
  CCombatItemMotion GetLeafMotion(int32_t fromState, int32_t toState, int32_t leafKey) const;
  // The leaves' transforms in the order of the source object's first key
  // list; each leaf gets orientation 0 (facing as the door), 1 (reversed) or
  // 2 (askew).
  void SetLeaves(const std::vector<const CMatTransform*>& leaves);
  bool ContainsPoly(NavPolyRef polygon) const;

 private:
  int32_t m_doorType;
  int32_t m_pendingState = kNoPendingState;
  float m_motionTimer = 0.0f;
  std::vector<std::pair<int32_t, int32_t>> m_leaves;
  int32_t m_number;
  int32_t m_lock;
  int32_t m_keyItem;
};

}  // namespace Logic::KS
