/*
 * Lets a container's contents decide whether a heap stays in the level and which state a fixture
 * shows, and works out where a character stands to use it.
 */
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"

namespace Logic::KS {

namespace combat_item_container_detail {

constexpr int32_t kHeapKind = 0;
constexpr int32_t kFixtureKind = 1;
constexpr float kStandOff = 4.0f;

}  // namespace combat_item_container_detail

using namespace combat_item_container_detail;

bool CCombatItemContainer::Update(float frameTime) {
  const bool keep = CCombatItem::Update(frameTime);
  const bool empty = m_container.IsEmpty();
  // A heap takes no part in the state changes below; its contents alone decide whether it stays.
  if (m_container.GetKind() == kHeapKind) return !empty;
  if (GetState() == kStateClosed && !empty) {
    SetState(kStateActive, -1);
  } else if (GetState() != kStateClosed && empty) {
    SetState(kStateClosed, -1);
  }
  return keep;
}

void CCombatItemContainer::GetAccessPoints(std::vector<CMatRay>& out) const {
  CMatRay access;
  if (m_container.GetKind() == kHeapKind) {
    access = CMatRay(GetPosition(), GetPosition());
  } else if (m_container.GetKind() == kFixtureKind && GetSourceObject() != nullptr) {
    const Logic::CObject& source = *GetSourceObject();
    const CMatVector3& e = source.extents;
    const CMatVector3 centre = GetFootprintCentre(source);
    // Reaches from the centre to the -z face. With e.z = 3 and no rotation it is (0, 0, -3), and
    // the stand-off adds (0, 0, -4), so the character stands 7 before the centre.
    const CMatVector3 face = source.orientation.GetRow(2) * -e.z;
    const float length = face.Length();
    // A box without depth has no face to stand before.
    if (!(length > 0.0f)) return;
    access = CMatRay(centre + face + face * (kStandOff / length), centre + CMatVector3(0.0f, e.y, 0.0f));
  } else {
    return;
  }
  CNavMesh* mesh = GetCombat().GetNavMesh();
  // Snapping moves the origin in place; without a mesh or a successful snap no point is offered.
  if (mesh == nullptr || !mesh->SnapPointBySize(access.origin, kAccessSnapPreset, kAccessSnapExtents)) return;
  out.push_back(access);
}

}  // namespace Logic::KS
