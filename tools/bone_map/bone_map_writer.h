#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Writer of a ragdoll model's bone file: the bone map, then the skeleton
// layout, little-endian.
namespace Kit::BoneMap {

struct BoneInfluence {
  int32_t key = 0;
  float weight = 1.0f;
  float third = 0.0f;
};

struct BoneRecord {
  std::vector<BoneInfluence> influences;
  uint8_t flag = 0;
  float values[3] = {0.0f, 0.0f, 1.0f};
};

struct ActorInfluence {
  uint32_t version = 2;  // 1 writes no weight
  int32_t bone = 0;
  float x = 0.0f;
  float y = 0.0f;
  float weight = 1.0f;
};

struct ActorRecord {
  uint32_t version = 3;  // 1, 2 or 3: which optional fields are written
  uint8_t flag = 0;
  int32_t index = -1;
  float value1 = 0.0f;
  float value2 = 0.0f;
  std::vector<ActorInfluence> influences;
};

struct Node {
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
  std::map<int32_t, int32_t> pairs;
};

struct BoneFile {
  std::vector<BoneRecord> bones;
  std::vector<ActorRecord> actors;
  std::map<uint32_t, Node> nodes;  // by body key
};

std::vector<uint8_t> Write(const BoneFile& file);

}  // namespace Kit::BoneMap
