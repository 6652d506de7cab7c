/*
 * Shared behaviour of the interactive items in a tactical level. Construction takes an id from the
 * combat state. Each Update then advances the attractor and announces the item once the
 * attractor's base value is zero or less, while state changes are reported back to the combat
 * state. The geometry helpers treat an object's position as a corner of its box and its extents as
 * half sizes.
 */
#include "rules/campaign/combat_item.h"

#include <cmath>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_rays.h"

namespace Logic::KS {

CCombatItem::CCombatItem(CCombat& combat, int32_t kind, const CMatVector3& position, const Logic::CObject* sourceObject,
                         float attractorBase)
    : m_combat(combat), m_id(combat.TakeItemId(kind, position)), m_kind(kind),
      m_state(kind == kKindDoor ? kStateClosed : kStateDefault), m_position(position), m_sourceObject(sourceObject),
      m_attractor(combat.GetStimulusWeights(), attractorBase) {}

// Delegating takes the id just once; side, owner and timer then replace the defaults 6, -1 and 1.
CCombatItem::CCombatItem(CCombat& combat, int32_t side, int32_t ownerId, int32_t kind, float attractorBase,
                         const CMatVector3& position, float timer, const Logic::CObject* sourceObject)
    : CCombatItem(combat, kind, position, sourceObject, attractorBase) {
  m_side = side;
  m_ownerId = ownerId;
  m_timer = timer;
}

void CCombatItem::SetState(int32_t state, int32_t /*parameter*/) {
  if (state == m_state) return;
  const int32_t old = m_state;
  // Stored before the notification, so a listener that asks GetState already sees the new value.
  m_state = state;
  m_combat.NotifyItemState(*this, old, state);
}

bool CCombatItem::Update(float frameTime) {
  m_attractor.Update(frameTime);
  if (!m_materialised && m_attractor.GetBaseValue() <= 0.0f) Materialise();
  return true;
}

CMatVector3 CCombatItem::GetSightPoint() const {
  if (m_sourceObject != nullptr && (m_kind == kKindContainer || m_kind == kKindDoor)) {
    return m_sourceObject->position + m_sourceObject->extents;
  }
  return GetPosition() + CMatVector3(0.0f, 1.5f, 0.0f);
}

void CCombatItem::Materialise() {
  if (m_materialised) return;
  // Set before the notification, so a listener that calls back in here cannot cause a second
  // announcement.
  m_materialised = true;
  m_combat.NotifyItemAdded(*this);
}

// Leaves out the y extent, so the result stays at floor height. Unrotated, position (10, 0, 10)
// with extents (2, 3, 1) gives (12, 0, 11).
CMatVector3 GetFootprintCentre(const Logic::CObject& object) {
  const CMatVector3& e = object.extents;
  return object.position + object.orientation.GetRow(0) * e.x + object.orientation.GetRow(2) * e.z;
}

// The level-decal ids a level object lists, which only the presentation reads.
constexpr int kListExtraKeys = 4;

const std::vector<uint32_t>& CCombatItem::GetSourceObjectStrings() const {
  static const std::vector<uint32_t> kNone;
  return m_sourceObject != nullptr ? m_sourceObject->lists[Logic::CObject::kListDisabledEntities] : kNone;
}

const std::vector<uint32_t>& CCombatItem::GetSourceObjectExtraKeys() const {
  static const std::vector<uint32_t> kNone;
  return m_sourceObject != nullptr ? m_sourceObject->lists[kListExtraKeys] : kNone;
}

void CCombatItem::GetClearances(CCombatRays& rays, std::vector<float>& out, float maxDistance) const {
  // Static world and buildings only.
  constexpr uint32_t kClearanceMask = 0x201;
  constexpr int kDirections = 8;
  const CMatVector3 origin = GetPosition() + CMatVector3(0.0f, 3.0f, 0.0f);
  // Drops whatever the caller's vector held and presets the answer for a miss, so only hits need
  // writing below.
  out.assign(kDirections, maxDistance);
  for (int i = 0; i < kDirections; ++i) {
    // Steps of 45 degrees in radians: i = 0 looks along +z, i = 2 along +x.
    const float angle = static_cast<float>(i) * 0.78539819f;
    CCombatRayHit hit;
    if (rays.Raycast(hit, origin, CMatVector3(std::sin(angle), 0.0f, std::cos(angle)), kClearanceMask, maxDistance,
                     false)) {
      out[static_cast<size_t>(i)] = hit.distance;
    }
  }
}

CCombatItemContainer::CCombatItemContainer(CCombat& combat, const CMatVector3& position,
                                           const Logic::CObject* sourceObject, int32_t containerNumber,
                                           int32_t containerKind, const std::vector<CItemSlot>& slots,
                                           std::vector<CItemSlot>* refused)
    : CCombatItem(combat, kKindContainer, position, sourceObject, kConcealment),
      m_container(containerKind, slots, combat.GetCatalogue(), refused), m_number(containerNumber) {}

}  // namespace Logic::KS
