#include "rules/campaign/combat_item.h"

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"

namespace Logic::KS {

CCombatItem::CCombatItem(CCombat& combat, int32_t kind, const CMatVector3& position,
                         const Logic::CObject* sourceObject, float attractorBase)
    : m_combat(combat),
      m_id(combat.TakeNextItemId()),
      m_kind(kind),
      m_state(kind == kKindDoor ? kStateClosed : kStateDefault),
      m_position(position),
      m_sourceObject(sourceObject),
      m_attractor(combat.GetStimulusWeights(), attractorBase) {}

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
  m_state = state;
  m_combat.NotifyItemState(*this, old, state);
}

bool CCombatItem::Update(float frameTime) {
  m_attractor.Update(frameTime);
  return true;
}

void CCombatItem::Materialise() {
  if (m_materialised) return;
  m_materialised = true;
  m_combat.NotifyItemAdded(*this);
}

CMatVector3 GetFootprintCentre(const Logic::CObject& object) {
  const CMatVector3& e = object.extents;
  return object.position + object.orientation.GetRow(0) * e.x + object.orientation.GetRow(2) * e.z;
}

CCombatItemContainer::CCombatItemContainer(CCombat& combat, const CMatVector3& position,
                                           const Logic::CObject* sourceObject, int32_t containerNumber,
                                           int32_t containerKind, const std::vector<CItemSlot>& slots,
                                           std::vector<CItemSlot>* refused)
    : CCombatItem(combat, kKindContainer, position, sourceObject, kConcealment),
      m_container(containerKind, slots, combat.GetCatalogue(), refused),
      m_number(containerNumber) {}


}  // namespace Logic::KS
