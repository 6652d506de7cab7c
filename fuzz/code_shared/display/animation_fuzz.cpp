// Animation files: an animation that reads is bound to the sample figure's
// skeleton and evaluated through a cross-fading blend tree at times before,
// inside and past its keys, with both routine sets.

#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/blend_node.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "tools/scene_resource/sample_models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const CAniSkeleton skeleton(Kit::SceneResource::FigureSkeleton());
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CAniAnimation animation;
  if (!animation.Read(stream)) return 0;
  for (uint32_t t = 0; t < animation.GetTrackCount() && t < 64; ++t) {
    animation.SearchKey(0.5f, t);
    animation.FindKey(0.5f, t, 1);
  }
  CDspSkeletonPose pose(skeleton);
  CAniBlendNode a{CAniBlendNode::kAnimation, &animation, nullptr, nullptr, 0.0f};
  CAniBlendNode b{CAniBlendNode::kAnimation, &animation, nullptr, nullptr, 0.0f};
  CAniBlendNode blend{CAniBlendNode::kBlend, nullptr, &a, &b, 0.3f};
  pose.BindBlendTree(&blend);
  for (float time : {-0.5f, 0.0f, 0.25f, 0.999f, 1.0f, 1.75f}) {
    a.value = time;
    b.value = 1.0f - time;
    for (int32_t set = 0; set < 2; ++set) {
      GetPoseRoutineSet(set).evaluateBlendTreeTask(pose);
      GetPoseRoutineSet(set).packBoneMatricesTask(pose);
    }
  }
  return 0;
}
