#pragma once
// A node of an animation blend tree, evaluated by the skeleton pose. Leaves
// play one animation at a normalised time (the value); inner nodes combine
// their two children on the pose stack.

#include <cstdint>

class CAniAnimation;

struct CAniBlendNode {
  static constexpr int32_t kAdd = 0;
  static constexpr int32_t kAnimation = 1;
  static constexpr int32_t kPassThrough = 2;
  static constexpr int32_t kBlend = 3;
  static constexpr int32_t kOverride = 4;
  static constexpr int32_t kEmpty = 5;

  int32_t kind = kEmpty;
  const CAniAnimation* animation = nullptr;
  CAniBlendNode* first = nullptr;
  CAniBlendNode* second = nullptr;
  // The leaf's time, or the weight of the second child of a blend.
  float value = 0.0f;
};
