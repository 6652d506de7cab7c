// Skeleton chunks: a skeleton that reads must hold together for lookups,
// reduced copies and a pose evaluated through both routine sets.

#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/blend_node.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CAniSkeleton skeleton(stream);
  if (!skeleton.IsLoaded()) return 0;
  for (uint32_t i = 0; i < skeleton.GetNameCount(); ++i) skeleton.FindBoneByHash(skeleton.GetName(i).hash);
  if (skeleton.GetNameCount() != 0) CAniSkeleton reduced(skeleton, {skeleton.GetName(0).name});
  if (skeleton.GetBoneCount() > 4096) return 0;
  CDspSkeletonPose pose(skeleton);
  for (int32_t set = 0; set < 2; ++set) {
    GetPoseRoutineSet(set).evaluateBlendTreeTask(pose);
    GetPoseRoutineSet(set).packBoneMatricesTask(pose);
  }
  for (uint32_t b = 0; b < skeleton.GetBoneCount(); ++b) pose.GetBoneTransform(b);
  return 0;
}
