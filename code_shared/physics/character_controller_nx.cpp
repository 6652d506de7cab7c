/*
 * Drives an engine capsule controller on behalf of CPskCharacterController. PreStepMove turns the
 * velocity into an engine move and notes which sides touched; SyncFromEngine then brings the
 * engine's position back into m_position. What the capsule meets comes back through onShapeHit and
 * onControllerHit, which pass the question on to the user's callback. After Detach both the owner
 * and the engine controller are gone, so the methods test for null and the object lives on only
 * until Release.
 */
#include "code_shared/physics/character_controller_nx.h"

#include <mutex>

#include "code_shared/physics/main_nx.h"

CPskCharacterControllerNX::CPskCharacterControllerNX(CPskMainNX& owner, const CPskControllerParams& params,
                                                     const CMatVector3& position, int32_t heightIndex)
    : CPskCharacterController(params, position, heightIndex), m_owner(&owner) {
  nx::CapsuleControllerDesc desc;
  desc.position = nx::ExtendedVec3{position.x, position.y, position.z};
  desc.upDirection = params.m_upAxis == 0 ? 0 : (params.m_upAxis == 1 ? 1 : 2);
  desc.slopeLimit = params.m_slopeLimit;
  desc.skinWidth = params.m_skinWidth;
  // The step offset starts out equal to the radius; a later SetRadius does not carry it along.
  desc.stepOffset = params.m_radius;
  desc.callback = this;
  desc.interactionFlag = 0;
  desc.userData = this;
  desc.radius = params.m_radius;
  // An index outside 0 to 2 takes the first height, while GetHeightIndex still reports the number
  // that was passed in.
  const int32_t index = heightIndex >= 0 && heightIndex < 3 ? heightIndex : 0;
  desc.height = params.m_height[index];
  desc.climbingMode = 1;
  m_engine = std::make_unique<nx::Controller>(owner.GetScene(), desc);
}

CPskCharacterControllerNX::~CPskCharacterControllerNX() = default;

void CPskCharacterControllerNX::Release() {
  // The owner forgets the controller under its lock before the memory goes. After Detach there is
  // no owner left to tell.
  if (m_owner != nullptr) {
    std::unique_lock lock(m_owner->GetLock());
    m_owner->RemoveController(*this);
  }
  delete this;
}

void CPskCharacterControllerNX::Detach() {
  m_owner = nullptr;
  m_engine.reset();
}

void CPskCharacterControllerNX::SetPosition(const CMatVector3& position) {
  if (m_engine != nullptr) m_engine->setPosition(nx::ExtendedVec3{position.x, position.y, position.z});
  m_position = position;
}

void CPskCharacterControllerNX::SetCollisionEnabled(bool enabled) {
  if (m_engine != nullptr) m_engine->setCollision(enabled);
  m_collisionEnabled = enabled;
}

void CPskCharacterControllerNX::SetStepOffset(float offset) {
  if (m_engine != nullptr) m_engine->setStepOffset(offset);
}

// m_params is not updated, so GetParams keeps giving the radius from creation.
void CPskCharacterControllerNX::SetRadius(float radius) {
  if (m_engine != nullptr) m_engine->setRadius(radius);
}

float CPskCharacterControllerNX::GetHeight() { return m_engine != nullptr ? m_engine->getHeight() : 0.0f; }

// Moves the centre by half the change so that the lower end stays put. Growing from 1 to 2 at
// centre 5 gives delta 1 and centre 5.5; the lower end is 4.5 before and after.
bool CPskCharacterControllerNX::SetHeight(float height) {
  if (m_engine == nullptr || m_owner == nullptr) return false;
  std::unique_lock lock(m_owner->GetLock());
  const double current = m_engine->getHeight();
  const double radius = m_engine->getRadius();
  nx::ExtendedVec3 centre = m_engine->getPosition();
  const double delta = static_cast<double>(height) - current;
  const int32_t axis = m_engine->getUpDirection();
  // Points into the local copy, so the engine sees nothing until setPosition below.
  double* along = axis == 0 ? &centre.x : (axis == 1 ? &centre.y : &centre.z);
  *along += delta / 2.0;
  // Only growth needs the test: a shorter capsule with the same lower end lies within the old one.
  if (delta > 0.0) {
    nx::ExtendedVec3 low = centre, high = centre;
    double* lowAlong = axis == 0 ? &low.x : (axis == 1 ? &low.y : &low.z);
    double* highAlong = axis == 0 ? &high.x : (axis == 1 ? &high.y : &high.z);
    *lowAlong -= height / 2.0;
    *highAlong += height / 2.0;
    auto toFloat = [](const nx::ExtendedVec3& v) {
      return nx::Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    };
    // With its own collision left on, the capsule could find itself in the query.
    m_engine->setCollision(false);
    const bool overlaps = m_owner->GetScene().checkOverlapCapsule(
        toFloat(low), toFloat(high), static_cast<float>(radius), nx::kAllShapes, 0xFFFFFFFFu);
    m_engine->setCollision(true);
    // Neither position nor height has been changed yet, so a refusal leaves the capsule as it was.
    if (overlaps) return false;
  }
  m_engine->setPosition(centre);
  m_position = CMatVector3(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z));
  return m_engine->setHeight(height);
}

void CPskCharacterControllerNX::PreStepMove(float dt) {
  if (m_engine == nullptr) return;
  const CMatVector3 displacement = m_velocity * dt;
  uint32_t flags = 0;
  m_engine->move(PskToEngine(displacement), m_activeGroups, 0.0001f, flags, 1.0f);
  // Rewritten on every move, so the sides describe the last one only. Touching above and around
  // gives 1 + 4 = 5.
  m_collisionSides = ((flags & nx::kCollisionUp) ? kSideAbove : 0u) + ((flags & nx::kCollisionDown) ? kSideBelow : 0u) +
                     ((flags & nx::kCollisionSides) ? kSideAround : 0u);
}

void CPskCharacterControllerNX::SyncFromEngine() {
  if (m_engine == nullptr) return;
  // Takes the filtered position, whereas SetHeight works from the plain one; the doubles are
  // narrowed to float.
  const nx::ExtendedVec3& p = m_engine->getFilteredPosition();
  m_position = CMatVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void CPskCharacterControllerNX::ReportSceneChanged() {
  if (m_engine != nullptr) m_engine->reportSceneChanged();
}

nx::ControllerAction CPskCharacterControllerNX::onShapeHit(const nx::ControllerShapeHit& hit) {
  // Without a callback everything met is pushed.
  if (m_callback == nullptr) return m_lastAction = nx::kActionPush;
  CPskControllerHit record;
  record.m_controller = this;
  record.m_point = CMatVector3(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                               static_cast<float>(hit.worldPos.z));
  record.m_normal = PskFromEngine(hit.worldNormal);
  record.m_direction = PskFromEngine(hit.dir);
  record.m_length = hit.length;
  return m_lastAction = m_callback->OnShapeHit(record) ? nx::kActionPush : nx::kActionNone;
}

// Leaves m_lastAction alone, as it records answers to shape hits only.
nx::ControllerAction CPskCharacterControllerNX::onControllerHit() {
  if (m_callback == nullptr) return nx::kActionPush;
  return m_callback->OnControllerHit() ? nx::kActionPush : nx::kActionNone;
}
