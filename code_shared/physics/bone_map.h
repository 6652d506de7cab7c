#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/math/matrix33.h"
#include "code_shared/math/vector3.h"

class CBaseStreamIn;

// The first object of a ragdoll model's ".bom" file: which ragdoll bodies
// move each skeleton bone, and which bones carry each ragdoll actor.
class CPskBoneMap {
 public:
  struct CBoneInfluence {
    int32_t m_key = 0;
    float m_weight = 0.0f;
    float m_third = 0.0f;
  };
  struct CBoneRecord {
    std::vector<CBoneInfluence> m_influences;
    uint8_t m_flag = 0;
    float m_value1 = 0.0f;
    float m_value2 = 0.0f;
    float m_value3 = 1.0f;
  };
  struct CActorInfluence {
    int32_t m_bone = 0;
    float m_weight = 1.0f;  // an influence of version 1 carries the actor whole
    float m_x = 0.0f;
    float m_y = 0.0f;
  };
  struct CActorRecord {
    std::vector<CActorInfluence> m_influences;
    uint8_t m_flag = 0;
    int32_t m_index = -1;
    float m_value1 = 3.4028235e38f;
    float m_value2 = 0.0f;
  };

  // Reads from the stream's position; a short or damaged map leaves the
  // object empty and IsValid false.
  explicit CPskBoneMap(CBaseStreamIn& stream);

  bool IsValid() const { return m_valid; }
  size_t GetBoneRecordCount() const { return m_bones.size(); }
  size_t GetActorRecordCount() const { return m_actors.size(); }
  // Copies; an index past the records gives an empty record.
  CBoneRecord GetBoneRecord(size_t index) const;
  CActorRecord GetActorRecord(size_t index) const;

 private:
  bool Read(CBaseStreamIn& stream);
  std::vector<CBoneRecord> m_bones;
  std::vector<CActorRecord> m_actors;
  bool m_valid = false;
};

// The second object of the ".bom" file: the rest pose of every ragdoll body
// by body key.
class CPskRagdollAniSkeletonLayout {
 public:
  struct CNode {
    CMatVector3 m_position;
    CMatMatrix33 m_rotation;
    std::map<int32_t, int32_t> m_pairs;
  };

  explicit CPskRagdollAniSkeletonLayout(CBaseStreamIn& stream);
  virtual ~CPskRagdollAniSkeletonLayout() = default;

  bool IsValid() const { return m_valid; }
  uint32_t GetNodeCount() const { return m_nodeCount; }
  bool GetNode(int32_t key, CNode& out) const;

 private:
  bool Read(CBaseStreamIn& stream);
  uint32_t m_nodeCount = 0;
  std::map<int32_t, CNode> m_nodes;
  bool m_valid = false;
};
