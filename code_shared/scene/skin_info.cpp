/*
 * Loads skin records from a stream in one block and checks their bone indices against a skeleton's
 * size.
 */
#include "code_shared/scene/skin_info.h"

#include "code_shared/base/stream_in.h"

bool CScnSkinInfo::Read(CBaseStreamIn& stream) {
  m_records.Clear();
  uint32_t version = 0;
  StreamReadU32(stream, version);
  if (stream.HasFailed()) return false;
  if (version != 1) return true;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, sizeof(CDspSkinRecord), count) || !m_records.Resize(count))
    return false;
  // A failed read clears the array, so half-filled records are never seen.
  if (count != 0 && !stream.Read(m_records.GetData(), count * static_cast<uint32_t>(sizeof(CDspSkinRecord)))) {
    m_records.Clear();
    return false;
  }
  return true;
}

bool CScnSkinInfo::FitsSkeleton(uint32_t boneCount) const {
  // An empty record list fits any skeleton.
  for (const CDspSkinRecord& record : m_records)
    for (uint32_t bone : record.bones)
      if (bone >= boneCount) return false;
  return true;
}
