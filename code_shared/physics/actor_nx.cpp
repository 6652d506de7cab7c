/*
 * Wraps one engine actor, converting vectors and rotations on the way in and out. Position and
 * rotation are also cached in m_transform: the Set calls write both the cache and the engine, the
 * Move calls only the engine, and SyncFromEngine brings the cache up to date. The getters, PlaceAt
 * and SyncFromEngine take no lock themselves.
 */
#include <mutex>

#include "code_shared/physics/main_nx.h"

// Every operation that changes the engine actor takes the system's lock
// alone, so that rays cast from other threads never see half a change.
#define PSK_EXCLUSIVE std::unique_lock lock(m_owner.GetLock())

// The engine actor is held by reference and not deleted here; the system must outlive this object,
// since each locked operation goes through m_owner.
CPskActorNX::CPskActorNX(CPskMainNX& owner, nx::Actor& engine, int32_t tableIndex, bool isStatic)
    : m_owner(owner), m_engine(engine) {
  m_tableIndex = tableIndex;
  m_kindFlags = isStatic ? kKindStatic : 0;
}

void CPskActorNX::Release() {
  // The owner has to be told first, while the object is still whole. After the delete the caller's
  // pointer is dead.
  m_owner.OnActorReleased(*this);
  delete this;
}

// Sets position and rotation together, but unlike SetPosition and SetPose it neither locks nor
// notifies the controllers.
void CPskActorNX::PlaceAt(const CMatTransform& pose) {
  m_transform.position = pose.position;
  m_engine.setGlobalPosition(PskToEngine(pose.position));
  m_transform.axisX = pose.axisX;
  m_transform.axisY = pose.axisY;
  m_transform.axisZ = pose.axisZ;
  m_engine.setGlobalOrientation(PskToEngineRotation(pose));
}

void CPskActorNX::SetPosition(const CMatVector3& position) {
  PSK_EXCLUSIVE;
  m_transform.position = position;
  m_engine.setGlobalPosition(PskToEngine(position));
  // Only a static actor triggers the notice. It is sent with the lock still held, since the guard
  // lives to the end of the method.
  if (IsStatic()) m_owner.NotifyControllersSceneChanged();
}

void CPskActorNX::MovePosition(const CMatVector3& position) {
  PSK_EXCLUSIVE;
  // m_transform is left alone, so GetTransform still gives the old position until SyncFromEngine
  // runs.
  m_engine.moveGlobalPosition(PskToEngine(position));
}

void CPskActorNX::SetPose(const CMatTransform& pose) {
  PSK_EXCLUSIVE;
  // Only the axes are copied; the cached position stays, just as the engine call changes the
  // orientation alone.
  m_transform.axisX = pose.axisX;
  m_transform.axisY = pose.axisY;
  m_transform.axisZ = pose.axisZ;
  m_engine.setGlobalOrientation(PskToEngineRotation(pose));
  if (IsStatic()) m_owner.NotifyControllersSceneChanged();
}

void CPskActorNX::MoveOrientation(const CMatMatrix33& rotation) {
  PSK_EXCLUSIVE;
  // The conversion takes a whole transform, so the matrix is wrapped with a default vector as its
  // position.
  m_engine.moveGlobalOrientation(PskToEngineRotation(CMatTransform(rotation, CMatVector3())));
}

void CPskActorNX::SetLinearVelocity(const CMatVector3& velocity) {
  PSK_EXCLUSIVE;
  m_engine.setLinearVelocity(PskToEngine(velocity));
}

void CPskActorNX::AddForce(const CMatVector3& force) {
  PSK_EXCLUSIVE;
  m_engine.addForce(PskToEngine(force), true);
}

CMatVector3 CPskActorNX::GetLinearVelocity() { return PskFromEngine(m_engine.getLinearVelocity()); }

void CPskActorNX::SetMaxAngularVelocity(float value) {
  PSK_EXCLUSIVE;
  m_engine.setMaxAngularVelocity(value);
}

void CPskActorNX::SetLinearDamping(float value) {
  PSK_EXCLUSIVE;
  m_engine.setLinearDamping(value);
}

CMatVector3 CPskActorNX::GetLinearMomentum() { return PskFromEngine(m_engine.getLinearMomentum()); }

void CPskActorNX::SetAngularVelocity(const CMatVector3& velocity) {
  PSK_EXCLUSIVE;
  m_engine.setAngularVelocity(PskToEngine(velocity));
}

void CPskActorNX::AddTorque(const CMatVector3& torque) {
  PSK_EXCLUSIVE;
  m_engine.addTorque(PskToEngine(torque), true);
}

CMatVector3 CPskActorNX::GetAngularVelocity() { return PskFromEngine(m_engine.getAngularVelocity()); }

void CPskActorNX::SetAngularMomentum(const CMatVector3& momentum) {
  PSK_EXCLUSIVE;
  m_engine.setAngularMomentum(PskToEngine(momentum));
}

void CPskActorNX::SetAngularDamping(float value) {
  PSK_EXCLUSIVE;
  m_engine.setAngularDamping(value);
}

void CPskActorNX::SetSleeping(bool sleeping) {
  PSK_EXCLUSIVE;
  if (sleeping) {
    m_engine.putToSleep();
  } else {
    m_engine.wakeUp(0.39999998f);
  }
}

void CPskActorNX::SetSleepEnergyThreshold(float value) {
  PSK_EXCLUSIVE;
  m_engine.setSleepEnergyThreshold(value);
}

bool CPskActorNX::IsSleeping() { return m_engine.isSleeping(); }

void CPskActorNX::SetGravityEnabled(bool enabled) {
  PSK_EXCLUSIVE;
  // The engine flag means the opposite of the argument: enabling gravity clears the disable flag.
  // SetActorCollisionEnabled works the same way.
  if (enabled) {
    m_engine.clearBodyFlag(nx::kBodyDisableGravity);
  } else {
    m_engine.raiseBodyFlag(nx::kBodyDisableGravity);
  }
}

void CPskActorNX::SetMass(float mass) {
  PSK_EXCLUSIVE;
  m_engine.setMass(mass);
}

float CPskActorNX::GetMass() { return m_engine.getMass(); }

void CPskActorNX::SetKinematic(bool kinematic) {
  // Static layouts have no body descriptor, so a static actor is left alone before any body flag
  // is touched or the lock is taken.
  if (IsStatic()) return;
  PSK_EXCLUSIVE;
  if (kinematic) {
    m_engine.raiseBodyFlag(nx::kBodyKinematic);
  } else {
    m_engine.clearBodyFlag(nx::kBodyKinematic);
  }
}

void CPskActorNX::SetActorCollisionEnabled(bool enabled) {
  PSK_EXCLUSIVE;
  if (enabled) {
    m_engine.clearActorFlag(nx::kActorDisableCollision);
  } else {
    m_engine.raiseActorFlag(nx::kActorDisableCollision);
  }
}

void CPskActorNX::SetRaycastEnabled(bool enabled) {
  PSK_EXCLUSIVE;
  // The flag sits on each shape, not on the actor, so it is set on all of them, with the argument
  // inverted.
  for (uint32_t i = 0; i < m_engine.getNbShapes(); ++i)
    m_engine.getShape(i).setFlag(nx::kShapeDisableRaycasting, !enabled);
}

void CPskActorNX::SetGroup(uint16_t group) {
  PSK_EXCLUSIVE;
  m_engine.setGroup(group);
  // Shapes carry a group of their own, so they must change along with the actor. GetGroup reads
  // only the actor's.
  for (uint32_t i = 0; i < m_engine.getNbShapes(); ++i) m_engine.getShape(i).setGroup(group);
}

uint16_t CPskActorNX::GetGroup() { return m_engine.getGroup(); }

// Replaces the whole cached transform with the engine's pose, which is how the results of Move
// calls, forces and velocities reach GetTransform.
void CPskActorNX::SyncFromEngine() {
  const nx::Mat34 pose = m_engine.getGlobalPose();
  const CMatTransform t = PskFromEnginePose(pose);
  m_transform = t;
}

#undef PSK_EXCLUSIVE
