/*
 * Builds the actors and joints of a ragdoll description at a transform and owns them until
 * destruction. Actors are made first because the joints are looked up and tied to them by index.
 * Both lists keep an empty entry where nothing could be made, so positions go on matching the
 * description.
 */
#include "code_shared/physics/ragdoll.h"

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/joint.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/ragdoll_layout.h"

CPskRagdoll::CPskRagdoll(const CPskRagdollLayout& layout, const CMatTransform& transform) : m_layout(layout) {
  CPskMain* physics = CPskMain::Instance;
  for (const CPskRagdollLayout::CActorEntry& entry : layout.GetActors()) {
    const CMatTransform world = transform.Multiply(entry.m_pose);
    m_actors.push_back(physics != nullptr ? physics->CreateActor(entry.m_layout, world) : nullptr);
  }
  // A joint naming an actor the description lacks, or one the physics
  // system refused, is left out (an empty entry) rather than read past the
  // actor list.
  for (const CPskRagdollLayout::CJointEntry& entry : layout.GetJoints()) {
    // An index of -1 turns into a huge size_t, which GetActor answers with null.
    CPskActor* a = GetActor(static_cast<size_t>(entry.m_actorA));
    CPskActor* b = GetActor(static_cast<size_t>(entry.m_actorB));
    const bool known = entry.m_actorA >= 0 && entry.m_actorB >= 0 && a != nullptr && b != nullptr;
    m_joints.push_back(known ? entry.m_joint->CreateJoint(a, b, transform) : nullptr);
  }
}

CPskRagdoll::~CPskRagdoll() {
  // Joints first: they hold on to the actors.
  for (CPskJoint* joint : m_joints)
    if (joint != nullptr) joint->Release();
  for (CPskActor* actor : m_actors)
    if (actor != nullptr) actor->Release();
}

void CPskRagdoll::SetAllActors(float sleepEnergyThreshold) {
  for (CPskActor* actor : m_actors)
    if (actor != nullptr) actor->SetSleepEnergyThreshold(sleepEnergyThreshold);
}

// Empty entries don't count as resting here, though AreAllActorsSleeping counts them as asleep.
// With three entries, one empty and two sleeping, CountRestingActors(3) is false and
// AreAllActorsSleeping is true.
bool CPskRagdoll::CountRestingActors(int n) const {
  int resting = 0;
  for (CPskActor* actor : m_actors) {
    if (actor != nullptr && actor->IsSleeping()) ++resting;
  }
  return resting >= n;
}

// A ragdoll with no actors gives true, since 0 >= 0.
bool CPskRagdoll::AreAllActorsSleeping() const {
  size_t sleeping = 0;
  for (CPskActor* actor : m_actors)
    if (actor == nullptr || actor->IsSleeping()) ++sleeping;
  return sleeping >= m_actors.size();
}
