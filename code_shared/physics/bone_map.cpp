/*
 * Parses two binary objects from a stream: a bone map of bone and actor records, and a layout of
 * keyed nodes. Each constructor runs its Read at once and, when that returns false, drops whatever
 * was gathered, so callers see a complete object or an empty one. The order of the stream calls is
 * the format itself, including fields that are read only to step over them. Counts go through
 * ReadCount before they size a vector or bound a loop.
 */
#include "code_shared/physics/bone_map.h"

#include "code_shared/base/stream_in.h"

namespace {

// A count of records of at least `minimumSize` bytes each must fit in what
// the stream still holds.
bool ReadCount(CBaseStreamIn& stream, uint32_t minimumSize, uint32_t& count) {
  StreamReadU32(stream, count);
  if (stream.HasFailed()) return false;
  const uint64_t remaining = stream.Remaining();
  // The product is taken in 64 bits because it could wrap in 32: 0x10000000 records of 16 bytes
  // would come out as 0 and pass.
  return remaining == CBaseStreamIn::kUnknownRemaining || uint64_t{count} * minimumSize <= remaining;
}

}  // namespace

CPskBoneMap::CPskBoneMap(CBaseStreamIn& stream) {
  m_valid = Read(stream);
  if (!m_valid) {
    m_bones.clear();
    m_actors.clear();
  }
}

bool CPskBoneMap::Read(CBaseStreamIn& stream) {
  uint32_t version = 0, boneCount = 0, actorCount = 0;
  StreamReadU32(stream, version);
  // 21 bytes is a bone record without influences: version 4, influence count 4, flag 1 and three
  // floats 12.
  if (!ReadCount(stream, 21, boneCount)) return false;
  // 9 bytes is the shortest actor record: version 4, flag 1, influence count 4. Both counts stand
  // before the first record.
  if (!ReadCount(stream, 9, actorCount)) return false;
  m_bones.reserve(boneCount);
  for (uint32_t b = 0; b < boneCount; ++b) {
    CBoneRecord record;
    uint32_t recordVersion = 0, count = 0;
    StreamReadU32(stream, recordVersion);
    if (!ReadCount(stream, 16, count)) return false;
    record.m_influences.resize(count);
    for (CBoneInfluence& influence : record.m_influences) {
      uint32_t unused = 0;
      StreamReadU32(stream, unused);
      StreamReadI32(stream, influence.m_key);
      StreamReadF32(stream, influence.m_weight);
      StreamReadF32(stream, influence.m_third);
    }
    StreamReadU8(stream, record.m_flag);
    StreamReadF32(stream, record.m_value1);
    StreamReadF32(stream, record.m_value2);
    StreamReadF32(stream, record.m_value3);
    // Asked before the push, so a record cut short is never appended.
    if (stream.HasFailed()) return false;
    m_bones.push_back(std::move(record));
  }
  m_actors.reserve(actorCount);
  for (uint32_t a = 0; a < actorCount; ++a) {
    CActorRecord record;
    uint32_t recordVersion = 0, count = 0;
    StreamReadU32(stream, recordVersion);
    StreamReadU8(stream, record.m_flag);
    // Fields missing from older records keep their defaults: version 1 leaves m_index at -1, and
    // versions 1 and 2 leave m_value1 at the largest float.
    if (recordVersion >= 2) StreamReadI32(stream, record.m_index);
    if (recordVersion >= 3) {
      StreamReadF32(stream, record.m_value1);
      StreamReadF32(stream, record.m_value2);
    }
    // 16 bytes is an influence of version 1; version 2 adds a weight, making 20.
    if (!ReadCount(stream, 16, count)) return false;
    record.m_influences.resize(count);
    for (CActorInfluence& influence : record.m_influences) {
      uint32_t influenceVersion = 0;
      StreamReadU32(stream, influenceVersion);
      StreamReadI32(stream, influence.m_bone);
      StreamReadF32(stream, influence.m_x);
      StreamReadF32(stream, influence.m_y);
      if (influenceVersion >= 2) StreamReadF32(stream, influence.m_weight);
    }
    if (stream.HasFailed()) return false;
    m_actors.push_back(std::move(record));
  }
  return true;
}

CPskBoneMap::CBoneRecord CPskBoneMap::GetBoneRecord(size_t index) const {
  return index < m_bones.size() ? m_bones[index] : CBoneRecord();
}

CPskBoneMap::CActorRecord CPskBoneMap::GetActorRecord(size_t index) const {
  return index < m_actors.size() ? m_actors[index] : CActorRecord();
}

CPskRagdollAniSkeletonLayout::CPskRagdollAniSkeletonLayout(CBaseStreamIn& stream) {
  m_valid = Read(stream);
  if (!m_valid) {
    m_nodes.clear();
    // ReadCount writes straight into m_nodeCount, so a failed read can leave a count behind.
    m_nodeCount = 0;
  }
}

bool CPskRagdollAniSkeletonLayout::Read(CBaseStreamIn& stream) {
  uint32_t version = 0;
  StreamReadU32(stream, version);
  // 60 bytes is a node without pairs: key 4, version 4, position 12, rotation 36, pair count 4.
  if (!ReadCount(stream, 60, m_nodeCount)) return false;
  for (uint32_t n = 0; n < m_nodeCount; ++n) {
    uint32_t key = 0, nodeVersion = 0, count = 0;
    CNode node;
    StreamReadU32(stream, key);
    StreamReadU32(stream, nodeVersion);
    StreamReadF32(stream, node.m_position.x);
    StreamReadF32(stream, node.m_position.y);
    StreamReadF32(stream, node.m_position.z);
    float* rotation[9] = {&node.m_rotation.m00, &node.m_rotation.m01, &node.m_rotation.m02,
                          &node.m_rotation.m10, &node.m_rotation.m11, &node.m_rotation.m12,
                          &node.m_rotation.m20, &node.m_rotation.m21, &node.m_rotation.m22};
    for (float* value : rotation) StreamReadF32(stream, *value);
    if (!ReadCount(stream, 12, count)) return false;
    for (uint32_t p = 0; p < count; ++p) {
      uint32_t unused = 0;
      int32_t a = 0, b = 0;
      StreamReadU32(stream, unused);
      StreamReadI32(stream, a);
      StreamReadI32(stream, b);
      node.m_pairs[a] = b;
    }
    if (stream.HasFailed()) return false;
    // A repeated key replaces the earlier node but m_nodeCount stays as read: keys 5, 5, 7 give a
    // count of 3 and two nodes.
    m_nodes[static_cast<int32_t>(key)] = std::move(node);
  }
  return true;
}

// Leaves `out` untouched when the key is not found.
bool CPskRagdollAniSkeletonLayout::GetNode(int32_t key, CNode& out) const {
  auto found = m_nodes.find(key);
  if (found == m_nodes.end()) return false;
  out = found->second;
  return true;
}
