// Feeds arbitrary bytes to the bone-file readers (bone map, then skeleton
// layout from the same stream) and walks what they read.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/bone_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  const CPskBoneMap map(stream);
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  float sum = 0.0f;
  for (size_t i = 0; i <= map.GetBoneRecordCount(); ++i)
    for (const CPskBoneMap::CBoneInfluence& influence : map.GetBoneRecord(i).m_influences) sum += influence.m_weight;
  for (size_t i = 0; i <= map.GetActorRecordCount(); ++i)
    for (const CPskBoneMap::CActorInfluence& influence : map.GetActorRecord(i).m_influences) sum += influence.m_weight;
  CPskRagdollAniSkeletonLayout::CNode node;
  for (uint32_t key = 0; key < skeleton.GetNodeCount() && key < 64; ++key)
    skeleton.GetNode(static_cast<int32_t>(key), node);
  (void)sum;
  return 0;
}
