#pragma once
// For each mesh part, which skeleton bone each of the part's local bone
// numbers stands for, read from a resource's "jointmap" chunk.

#include <cstdint>
#include <vector>

class CBaseStreamIn;

class CScnJointMap {
 public:
  // False (and an empty map) when the chunk does not read whole.
  bool Read(CBaseStreamIn& stream);
  // True when every index names one of `boneCount` bones.
  bool FitsSkeleton(uint32_t boneCount) const;

  uint32_t GetListCount() const { return static_cast<uint32_t>(m_lists.size()); }
  const std::vector<uint16_t>& GetList(uint32_t part) const { return m_lists[part]; }

 private:
  std::vector<std::vector<uint16_t>> m_lists;
};
