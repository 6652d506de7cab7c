/*
 * Reads a counted list of counted bone lists and can compare the result with a skeleton's size.
 */
#include "code_shared/scene/joint_map.h"

#include "code_shared/base/stream_in.h"

bool CScnJointMap::Read(CBaseStreamIn& stream) {
  m_lists.clear();
  uint32_t lists = 0;
  // Each list takes at least the 4 bytes of its own count.
  if (!BaseStreamDetail::ReadStoredCount(stream, 4, lists)) return false;
  m_lists.resize(lists);
  for (std::vector<uint16_t>& list : m_lists) {
    uint32_t count = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, 2, count)) {
      m_lists.clear();
      return false;
    }
    list.resize(count);
    for (uint16_t& bone : list) StreamReadU16(stream, bone);
  }
  // The single bone reads are not tested; a failure among them shows here.
  if (stream.HasFailed()) m_lists.clear();
  return !stream.HasFailed();
}

// An empty map fits any skeleton.
bool CScnJointMap::FitsSkeleton(uint32_t boneCount) const {
  for (const std::vector<uint16_t>& list : m_lists)
    for (uint16_t bone : list)
      if (bone >= boneCount) return false;
  return true;
}
