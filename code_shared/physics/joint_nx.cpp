/*
 * Builds engine joints from stored descriptions. Most setters only write m_desc, and Update
 * releases the present engine joint and creates a new one from it, so changes take effect at that
 * point. SetLimitPoint and AddLimitPlane differ: they act on the live engine joint, do nothing
 * without one, and have to be called again after each Update. Disabling releases the engine joint
 * but keeps the description, from which enabling builds it anew.
 */
#include "code_shared/physics/joint_nx.h"

#include <mutex>

#include "code_shared/physics/main_nx.h"

namespace {

nx::JointType EngineType(int32_t type) {
  switch (type) {
    case CPskJoint::kTypePrismatic: return nx::JointType::kPrismatic;
    case CPskJoint::kTypeRevolute: return nx::JointType::kRevolute;
    case CPskJoint::kTypePointOnLine: return nx::JointType::kPointOnLine;
    default: return nx::JointType::kSpherical;
  }
}

// The engine's struct takes the last two values in the opposite order: (0.5, 1, 0.2) becomes {0.5,
// 0.2, 1}.
nx::JointLimitDesc Limit(const CMatVector3& v) { return nx::JointLimitDesc{v.x, v.z, v.y}; }

}  // namespace

CPskJointNX::CPskJointNX(CPskMainNX& owner, int32_t type) : m_owner(owner), m_type(type) {
  m_desc.type = EngineType(type);
}

CPskJointNX::~CPskJointNX() { ReleaseEngineJoint(); }

// The caller owns the result and ends it with Release.
CPskJointNX* CPskJointNX::Make(CPskMainNX& owner, int32_t type) {
  switch (type) {
    case kTypeSpherical: return new CPskSphericalJointNX(owner);
    case kTypeRevolute: return new CPskRevoluteJointNX(owner);
    case kTypePrismatic: return new CPskPrismaticJointNX(owner);
    default: return new CPskPointOnLineJointNX(owner);
  }
}

void CPskJointNX::ReleaseEngineJoint() {
  if (m_engine == nullptr) return;
  std::unique_lock lock(m_owner.GetLock());
  // A joint kept over a scene replacement went with the old scene.
  if (m_engineGeneration == m_owner.GetSceneGeneration()) m_owner.GetScene().releaseJoint(*m_engine);
  // Cleared even when the scene has been replaced, since the pointer then refers to a joint that
  // is gone.
  m_engine = nullptr;
}

CMatVector3 CPskJointNX::GetGlobalAnchor() {
  // Without an engine joint this is a default vector, not the anchor held in m_desc.
  return m_engine != nullptr ? PskFromEngine(m_engine->getGlobalAnchor()) : CMatVector3();
}

CMatVector3 CPskJointNX::GetGlobalAxis() {
  return m_engine != nullptr ? PskFromEngine(m_engine->getGlobalAxis()) : CMatVector3();
}

void CPskJointNX::SetGlobalAnchor(const CMatVector3& point) { m_desc.setGlobalAnchor(PskToEngine(point)); }

void CPskJointNX::SetGlobalAxis(const CMatVector3& direction) { m_desc.setGlobalAxis(PskToEngine(direction)); }

void CPskJointNX::SetActors(CPskActor* a, CPskActor* b) {
  // The description keeps plain pointers, so the engine actors must still exist whenever Update
  // builds the joint. The casts are unchecked: both actors must be CPskActorNX.
  m_desc.actor[0] = a != nullptr ? &static_cast<CPskActorNX*>(a)->GetEngineActor() : nullptr;
  m_desc.actor[1] = b != nullptr ? &static_cast<CPskActorNX*>(b)->GetEngineActor() : nullptr;
}

void CPskJointNX::Update() {
  // Takes and drops the owner's lock itself, hence the call before the lock below.
  ReleaseEngineJoint();
  if (!m_enabled) return;
  std::unique_lock lock(m_owner.GetLock());
  m_engine = m_owner.GetScene().createJoint(m_desc);
  // Noted under the same lock as the creation, so the number belongs to the scene that holds the
  // joint.
  m_engineGeneration = m_owner.GetSceneGeneration();
}

// Copies the description only: the clone has no engine joint until its own Update, and it starts
// enabled even if this one is disabled.
CPskJoint* CPskJointNX::Clone() {
  CPskJointNX* copy = Make(m_owner, m_type);
  copy->m_desc = m_desc;
  return copy;
}

void CPskJointNX::SetLimitPoint(const CMatVector3& point) {
  if (m_engine != nullptr) m_engine->setLimitPoint(PskToEngine(point));
}

void CPskJointNX::AddLimitPlane(const CMatVector3& normal, const CMatVector3& point) {
  if (m_engine != nullptr) m_engine->addLimitPlane(PskToEngine(normal), PskToEngine(point));
}

void CPskJointNX::SetProjection(bool linear, float distance) {
  // For the other types the call changes nothing.
  if (m_type != kTypeSpherical && m_type != kTypeRevolute) return;
  m_desc.projectionDistance = distance;
  m_desc.projectionMode = linear ? 2 : 1;
}

CMatTransform CPskJointNX::GetGlobalPose() {
  CMatTransform pose = kMatIdentityTransform;
  if (m_engine == nullptr) return pose;
  // Asks the live joint, because m_desc may have been given other actors since the last Update.
  const nx::Actor* second = m_engine->getDesc().actor[1];
  if (second != nullptr) pose = PskFromEnginePose(nx::Mat34{second->getGlobalOrientation(), nx::Vec3{}});
  pose.position = GetGlobalAnchor();
  return pose;
}

void CPskJointNX::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  // Must be set before Update, which creates nothing while it is false.
  m_enabled = enabled;
  if (enabled) {
    Update();
  } else {
    ReleaseEngineJoint();
  }
}

// This and the setters below each switch on their own flag, and none switches it off again.
void CPskSphericalJointNX::SetJointSpring(float spring, float damper, float target) {
  m_desc.jointSpring = nx::SpringDesc{spring, damper, target};
  m_desc.flags |= nx::kSphericalJointSpring;
}

void CPskSphericalJointNX::SetTwistLimit(const CMatVector3& low, const CMatVector3& high) {
  m_desc.twistLow = Limit(low);
  m_desc.twistHigh = Limit(high);
  m_desc.flags |= nx::kSphericalTwistLimit;
}

void CPskSphericalJointNX::SetTwistSpring(float spring, float damper) {
  m_desc.twistSpring.spring = spring;
  m_desc.twistSpring.damper = damper;
  m_desc.flags |= nx::kSphericalTwistSpring;
}

void CPskSphericalJointNX::SetSwingLimit(const CMatVector3& limit) {
  m_desc.swing = Limit(limit);
  m_desc.flags |= nx::kSphericalSwingLimit;
}

void CPskSphericalJointNX::SetSwingSpring(float spring, float damper) {
  m_desc.swingSpring.spring = spring;
  m_desc.swingSpring.damper = damper;
  m_desc.flags |= nx::kSphericalSwingSpring;
}

void CPskRevoluteJointNX::SetLimit(float low, float high) {
  m_desc.low.value = low;
  m_desc.high.value = high;
  // Only the exact pair 0, 0 removes the limit; 0 and 0.5 is a limit like any other.
  if (low == 0.0f && high == 0.0f) {
    m_desc.flags &= ~nx::kRevoluteLimit;
  } else {
    m_desc.flags |= nx::kRevoluteLimit;
  }
}
