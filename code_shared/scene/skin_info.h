#pragma once
// Per-vertex skin weights and bone indices: read from a resource's
// "skininfo" chunk, or built from a shadow mesh's skinned stream.

#include <cstdint>

#include "code_shared/display/array.h"
#include "code_shared/display/pose_stack.h"

class CBaseStreamIn;

class CScnSkinInfo {
 public:
  // Version 1 only; another version leaves the records empty and answers
  // true, as a chunk of a later kind is no damage. False for a cut chunk.
  bool Read(CBaseStreamIn& stream);
  // True when every bone index is below `boneCount`.
  bool FitsSkeleton(uint32_t boneCount) const;

  CDspArray<CDspSkinRecord, true>& GetRecords() { return m_records; }
  const CDspArray<CDspSkinRecord, true>& GetRecords() const { return m_records; }

 private:
  CDspArray<CDspSkinRecord, true> m_records;
};
