#pragma once
// Small skeletons and animations built in code for the pose tests.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "code_shared/display/animation.h"
#include "code_shared/display/skeleton.h"

namespace skeletal_fixtures {

// A bone record whose matrix is the identity with `translation`.
inline CAniBone MakeBone(int32_t parent, uint32_t nameIndex, float tx, float ty, float tz, float scale = 1.0f) {
  CAniBone bone{};
  bone.m[0] = bone.m[5] = bone.m[10] = scale;
  bone.m[12] = tx;
  bone.m[13] = ty;
  bone.m[14] = tz;
  bone.m[15] = 1.0f;
  bone.SetParent(parent);
  bone.SetNameIndex(nameIndex);
  return bone;
}

// Bones named `names` in a chain (each the child of the one before); name
// records sorted by hash as the file format wants.
inline CAniSkeleton::Definition Chain(const std::vector<std::string>& names) {
  CAniSkeleton::Definition def;
  std::vector<CAniBoneName> records;
  for (size_t i = 0; i < names.size(); ++i) {
    CAniBoneName record;
    record.hash = CAniSkeleton::HashName(names[i]);
    record.name = names[i];
    record.boneIndex = static_cast<int32_t>(i);
    records.push_back(record);
  }
  std::vector<CAniBoneName> sorted = records;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
  for (size_t i = 0; i < names.size(); ++i) {
    uint32_t nameIndex = 0;
    while (sorted[nameIndex].boneIndex != static_cast<int32_t>(i)) ++nameIndex;
    // Stored bone records hold the inverse of the bind pose: bone i binds at
    // (0, i, 0) in model space.
    def.bones.push_back(MakeBone(static_cast<int32_t>(i) - 1, nameIndex, 0.0f, -static_cast<float>(i), 0.0f));
  }
  def.names = sorted;
  return def;
}

inline CAniKeyValue Key(float x, float y, float z, float w) { return CAniKeyValue{{x, y, z, w}, {0, 0, 0, 0}}; }

// A quaternion about the z axis by `angle` radians.
inline CAniKeyValue RotZ(float angle) { return Key(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

}  // namespace skeletal_fixtures
