#pragma once

#include <cstddef>
#include <vector>

#include "code_shared/math/transform.h"

class CPskActor;
class CPskJoint;
class CPskRagdollLayout;

// One ragdoll: the actors and joints of a description made at a transform.
// Actor i and joint j are those of the description; a joint kind that makes
// no joint leaves its entry empty (null), and every walk over the joints
// passes empty entries by.
class CPskRagdoll {
 public:
  CPskRagdoll(const CPskRagdollLayout& layout, const CMatTransform& transform);
  virtual ~CPskRagdoll();
  CPskRagdoll(const CPskRagdoll&) = delete;
  CPskRagdoll& operator=(const CPskRagdoll&) = delete;

  void SetAllActors(float sleepEnergyThreshold);
  bool AreAllActorsSleeping() const;
  // True when at least n actors sleep; every actor is asked, in order.
  bool CountRestingActors(int n) const;

  const CPskRagdollLayout& GetLayout() const { return m_layout; }
  size_t GetActorCount() const { return m_actors.size(); }
  CPskActor* GetActor(size_t index) const { return index < m_actors.size() ? m_actors[index] : nullptr; }
  size_t GetJointCount() const { return m_joints.size(); }
  CPskJoint* GetJoint(size_t index) const { return index < m_joints.size() ? m_joints[index] : nullptr; }

 private:
  const CPskRagdollLayout& m_layout;
  std::vector<CPskActor*> m_actors;
  std::vector<CPskJoint*> m_joints;
};
