/*
 * Runs a door as a small state machine and keeps the navigation mesh flags under its footprint up
 * to date. A request to open or close a resting door becomes the active state plus a pending state
 * and a timer. Update counts the timer down, and FinishMotion then calls SetState again to enter
 * the pending state. The leaf orientations recorded by SetLeaves choose the direction of each
 * leaf's motion and the order of the access points.
 */
#include <cmath>
#include <memory>
#include <numbers>

#include "code_shared/math/angle.h"
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"

namespace Logic::KS {

namespace combat_item_door_detail {

constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;
// Tolerance when SetLeaves compares headings, in radians.
constexpr float kOneDegree = 0.017453292f;
constexpr float kTinyLength = 1.1920929e-7f;
constexpr int32_t kOrientationSame = 0;
constexpr int32_t kOrientationReversed = 1;
constexpr int32_t kOrientationAskew = 2;

}  // namespace combat_item_door_detail

using namespace combat_item_door_detail;

CCombatItemDoor::CCombatItemDoor(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject,
                                 int32_t doorNumber, int32_t lock, int32_t doorType, int32_t keyItem)
    : CCombatItem(combat, kKindDoor, position, sourceObject, 0.0f), m_doorType(doorType), m_number(doorNumber),
      m_lock(lock), m_keyItem(keyItem) {
  // The flag is only ever set here, not cleared; an unlocked door leaves the mesh as it finds it.
  if (IsLocked() && sourceObject != nullptr && combat.GetNavMesh() != nullptr) {
    combat.GetNavMesh()->SetFlagsInObjectShape(MakeNavObjectShape(*sourceObject), kNavFlagLocked, 1, kFootprintPolys,
                                               true);
  }
}

CCombatItemDoor& CCombatItemDoor::CreateDoor(int32_t doorType, CCombat& combat, const CMatVector3& position,
                                             const Logic::CObject* sourceObject, int32_t number, bool open,
                                             int32_t lock, int32_t keyItem) {
  auto door = std::make_unique<CCombatItemDoor>(combat, position, sourceObject, number, lock, doorType, keyItem);
  // Registered before any state request, so the notifications from SetState concern an item the
  // combat state already has.
  auto& stored = static_cast<CCombatItemDoor&>(combat.RegisterCombatItem(std::move(door)));
  // The door was built closed, so this starts the normal opening motion: a hinged door is active
  // for 0.4 seconds before it counts as being in the open state.
  if (open) stored.SetState(kStateOpen, -1);
  return stored;
}

bool CCombatItemDoor::Update(float frameTime) {
  const bool keep = CCombatItem::Update(frameTime);
  if (m_pendingState != kNoPendingState) {
    // Time left over after arrival is dropped. A 0.4 second motion with frames of 0.25 goes to
    // 0.15, then to -0.1, and ends on the second frame.
    m_motionTimer -= frameTime;
    // The timer has run out, so the moving door takes the request.
    if (m_motionTimer <= 0.0f) FinishMotion();
  }
  return keep;
}

void CCombatItemDoor::FinishMotion() {
  if (m_pendingState == kNoPendingState) return;
  const int32_t pending = m_pendingState;
  // SetState refuses requests while an active door has time left, so the timer must be zero before
  // the call below, above all when the motion is cut short.
  m_motionTimer = 0.0f;
  SetState(pending, -1);
  m_pendingState = kNoPendingState;
}

void CCombatItemDoor::SetState(int32_t state, int32_t parameter) {
  const int32_t current = GetState();
  // A moving door finishes its motion first.
  if (current == kStateActive && m_motionTimer > 0.0f) return;
  int32_t next = state;
  // Only a change between the two rest states needs a motion. On arrival the current state is
  // active, so this is skipped and the pending state is entered directly.
  if ((current == kStateClosed && state == kStateOpen) || (current == kStateOpen && state == kStateClosed)) {
    // Pending state and timer are set before the base class notifies, so a listener that asks
    // IsOpen already gets the state the door is heading for.
    m_pendingState = state;
    // The duration depends on the door type alone, so any leaf key will do.
    m_motionTimer = GetLeafMotion(current, kStateActive, 0).duration;
    next = kStateActive;
  }
  CCombatItem::SetState(next, parameter);
  GetCombat().OnItemObjectState(*this, current, next);
  // The active state is left out, so the passage flag does not change when a motion starts, only
  // when it ends.
  if ((next == kStateOpen || next == kStateClosed) && GetSourceObject() != nullptr &&
      GetCombat().GetNavMesh() != nullptr) {
    GetCombat().GetNavMesh()->ToggleFlagsInObjectShape(MakeNavObjectShape(*GetSourceObject()), kNavFlagPassage,
                                                       kFootprintPolys, true);
  }
}

void CCombatItemDoor::SetLockLevel(int32_t level) {
  // The level is kept even without a source object or mesh. Level 0 already locks, while -1
  // unlocks and clears the flag.
  m_lock = level;
  if (GetSourceObject() == nullptr || GetCombat().GetNavMesh() == nullptr) return;
  // Flag 16 follows the same rule as the door's own lock test.
  GetCombat().GetNavMesh()->SetFlagsInObjectShape(MakeNavObjectShape(*GetSourceObject()), kNavFlagLocked,
                                                  IsLockLevelLocked(level) ? 1 : 0, kFootprintPolys, true);
}

bool CCombatItemDoor::ContainsPoly(NavPolyRef polygon) const {
  if (GetSourceObject() == nullptr || GetCombat().GetNavMesh() == nullptr) return false;
  return GetCombat().GetNavMesh()->IsPolyInObjectShape(polygon, MakeNavObjectShape(*GetSourceObject()), kFootprintPolys,
                                                       false);
}

CCombatItemMotion CCombatItemDoor::GetLeafMotion(int32_t fromState, int32_t toState, int32_t leafKey) const {
  CCombatItemMotion motion;
  const bool opening = fromState == kStateClosed && toState == kStateActive;
  const bool closing = fromState == kStateOpen && toState == kStateActive;
  if (!opening && !closing) return motion;
  // A key that SetLeaves did not record is treated as askew.
  int32_t c = kOrientationAskew;
  for (const auto& [key, orientation] : m_leaves) {
    if (key == leafKey) {
      c = orientation;
      break;
    }
  }
  const CMatVector3 extents = GetSourceObject() != nullptr ? GetSourceObject()->extents : CMatVector3();
  motion.opening = opening ? 1.0f : 0.0f;
  switch (m_doorType) {
    case kTypeHinged: {
      // The turn back mirrors the turn out: a leaf facing as the door turns +90 degrees to open
      // and -90 to close, a reversed one the other way round.
      const bool positive = opening ? c == kOrientationSame : c == kOrientationReversed;
      motion.rotation = CMatVector3(0.0f, positive ? kHalfPi : -kHalfPi, 0.0f);
      motion.duration = 0.4f;
      break;
    }
    case kTypeUpAndOver: {
      // Extents are half sizes, so the leaf rises by the full height of the box: 3 for an extent
      // of 1.5.
      const float height = 2.0f * extents.y;
      const bool positive = opening ? c != kOrientationSame : c == kOrientationSame;
      motion.rotation = CMatVector3(positive ? kHalfPi : -kHalfPi, 0.0f, 0.0f);
      motion.translation = CMatVector3(0.0f, opening ? height : -height, 0.0f);
      motion.duration = 0.7f;
      break;
    }
    case kTypeSliding: {
      float width = 2.0f * extents.x;
      // Two leaves share the opening. With an x extent of 5, a single leaf slides 10 - 1 = 9 and
      // each of a pair slides 5 - 1 = 4.
      if (m_leaves.size() == 2) width *= 0.5f;
      width -= 1.0f;
      bool positive = false;
      if (m_leaves.size() == 1) {
        positive = opening ? c == kOrientationSame : c == kOrientationReversed;
      } else {
        // Both leaves of a pair get the same sign. The shift is in each leaf's own axes, so leaves
        // that face opposite ways move apart.
        positive = closing;
      }
      motion.translation = CMatVector3(positive ? width : -width, 0.0f, 0.0f);
      motion.duration = 0.5f;
      break;
    }
    // A fresh value also resets the opening mark set above, so an unknown type reports no motion
    // at all.
    default: return CCombatItemMotion();
  }
  return motion;
}

void CCombatItemDoor::SetLeaves(const std::vector<const CMatTransform*>& leaves) {
  const Logic::CObject* source = GetSourceObject();
  if (source == nullptr) return;
  const std::vector<uint32_t>& keys = source->lists[Logic::CObject::kListDisabledEntities];
  const float heading = source->GetHeading();
  for (size_t i = 0; i < leaves.size() && i < keys.size(); ++i) {
    // Skipping by index keeps the later leaves paired with their own keys.
    if (leaves[i] == nullptr) continue;
    const CMatTransform& leaf = *leaves[i];
    const float leafHeading = std::atan2(-leaf.axisZ.x, leaf.axisX.x);
    const float d = std::fabs(AngleDifference(heading, leafHeading));
    // Leaves set askew have no motion of their own; they count as askew.
    int32_t orientation = kOrientationAskew;
    // A difference of 0.5 degrees counts as same, 179.5 as reversed and 90 as askew.
    if (d < kOneDegree) {
      orientation = kOrientationSame;
    } else if (d > 179.0f * kOneDegree) {
      orientation = kOrientationReversed;
    }
    m_leaves.emplace_back(static_cast<int32_t>(keys[i]), orientation);
  }
}

void CCombatItemDoor::GetAccessPoints(std::vector<CMatRay>& out) const {
  const Logic::CObject* source = GetSourceObject();
  CNavMesh* mesh = GetCombat().GetNavMesh();
  if (source == nullptr || mesh == nullptr) return;
  // Stays askew unless there are leaves and all of them agree.
  int32_t common = kOrientationAskew;
  if (!m_leaves.empty()) {
    common = m_leaves.front().second;
    for (const auto& leaf : m_leaves) {
      if (leaf.second != common) {
        common = kOrientationAskew;
        break;
      }
    }
  }
  const CMatVector3 centre = GetFootprintCentre(*source);
  // Both sides are offered in the end, so the sign only decides which comes first: the +z side for
  // reversed leaves, otherwise the -z side.
  const float depth = common == kOrientationReversed ? source->extents.z : -source->extents.z;
  CMatVector3 offset = source->orientation.GetRow(2) * depth;
  // Normalising leaves only the direction of the depth, so the stand points lie 10 from the centre
  // however thick the door is. The test avoids dividing by a length near zero.
  if (offset.Length() >= kTinyLength) offset = offset.GetNormalized();
  offset = offset * kAccessDistance;
  for (const CMatVector3& stand : {centre + offset, centre - offset}) {
    CMatVector3 snapped = stand;
    // Each side is snapped separately, so a door may yield two points, one or none.
    if (mesh->SnapPointBySize(snapped, kAccessSnapPreset, kAccessSnapExtents)) out.emplace_back(snapped, centre);
  }
}

}  // namespace Logic::KS
