#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CPskActor;
class CPskActorLayout;
class CPskJoint;

// One joint of a ragdoll description: kind, anchor and axis in the model's
// space, and for spherical and revolute joints a template joint holding the
// limits, springs and projection, cloned for every ragdoll.
class CPskRagdollJointLayout {
 public:
  CPskRagdollJointLayout(int32_t kind, const std::string& name);
  ~CPskRagdollJointLayout();
  CPskRagdollJointLayout(const CPskRagdollJointLayout&) = delete;
  CPskRagdollJointLayout& operator=(const CPskRagdollJointLayout&) = delete;

  void ReadScript(const std::string& text, float scale);
  // A joint between the two actors with anchor and axis carried into the
  // transform; null for the kinds without a template.
  CPskJoint* CreateJoint(CPskActor* actorA, CPskActor* actorB, const CMatTransform& transform) const;
  CPskJoint* GetJointTemplate() const { return m_template; }

  const std::string& GetName() const { return m_name; }
  int32_t GetKind() const { return m_kind; }
  const CMatVector3& GetAnchor() const { return m_anchor; }
  const CMatVector3& GetAxis() const { return m_axis; }

 private:
  std::string m_name;
  int32_t m_kind;
  CMatVector3 m_anchor;
  CMatVector3 m_axis{0.0f, 0.0f, 1.0f};
  CPskJoint* m_template = nullptr;
};

// A ragdoll description: actor layouts at their rest poses and the joints
// between them, read from the text beside a model.
class CPskRagdollLayout {
 public:
  struct CActorEntry {
    CPskActorLayout* m_layout = nullptr;
    CMatTransform m_pose;
  };
  struct CJointEntry {
    int32_t m_actorA = -1;
    int32_t m_actorB = -1;
    CPskRagdollJointLayout* m_joint = nullptr;
  };

  CPskRagdollLayout(const std::string& text, float scale);
  ~CPskRagdollLayout();
  CPskRagdollLayout(const CPskRagdollLayout&) = delete;
  CPskRagdollLayout& operator=(const CPskRagdollLayout&) = delete;

  // -1 when there is no actor of that name (any letter case).
  int32_t FindActor(const std::string& name) const;
  const std::vector<CActorEntry>& GetActors() const { return m_actors; }
  const std::vector<CJointEntry>& GetJoints() const { return m_joints; }

 private:
  std::map<std::string, int32_t> m_names;
  std::vector<CActorEntry> m_actors;
  std::vector<CJointEntry> m_joints;
};
