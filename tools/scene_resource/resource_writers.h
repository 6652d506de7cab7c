#pragma once
// Writers of the chunk contents of scene resources ("meshfile", "jointmap",
// "skininfo", "geomesh", "skeleton") and of animation files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/display/animation.h"
#include "code_shared/display/skeleton.h"
#include "tools/scene_resource/mesh_writer.h"

namespace Kit::SceneResource {

struct MeshFilePart {
  StoredMesh mesh;
  std::vector<uint8_t> material;  // a stored material record
  uint32_t groupId = 0;
};

struct MeshFileEdge {
  uint16_t vertex0 = 0;
  uint16_t vertex1 = 0;
  uint32_t triangle0 = 0;
  uint32_t triangle1 = 0;
};

struct MeshFilePartName {
  uint8_t code0 = 0;
  uint8_t code1 = 0;
  std::string name;  // at most 95 characters are kept
};

struct MeshFileContent {
  uint32_t version = 6;
  bool shadow = false;
  std::array<float, 6> box{};
  std::vector<MeshFilePart> parts;
  StoredMesh shadowMesh;
  std::vector<MeshFileEdge> edges;
  // Per triangle: normal and a point, grouped four at a time as stored.
  std::vector<std::array<float, 3>> faceNormals;
  std::vector<std::array<float, 3>> facePoints;
  std::vector<MeshFilePartName> names;
};

std::vector<uint8_t> WriteMeshFile(const MeshFileContent& content);
std::vector<uint8_t> WriteJointMap(const std::vector<std::vector<uint16_t>>& lists);
std::vector<uint8_t> WriteSkinInfo(const std::vector<std::array<float, 4>>& weights,
                                   const std::vector<std::array<uint32_t, 4>>& bones);
std::vector<uint8_t> WriteGeoMesh(const std::vector<uint16_t>& indices,
                                  const std::vector<std::array<float, 4>>& points);
std::vector<uint8_t> WriteSkeleton(const CAniSkeleton::Definition& definition);
// A skeleton of the given bones (stored matrices, parents, names in bone
// order), its name records sorted by hash as the format wants.
CAniSkeleton::Definition MakeSkeletonDefinition(std::vector<CAniBone> bones, const std::vector<int32_t>& parents,
                                                const std::vector<std::string>& names);

struct AnimationTrack {
  uint32_t channel = 0;  // 0 position, 1 rotation
  std::string bone;
  std::vector<float> times;
  std::vector<CAniKeyValue> keys;
};

std::vector<uint8_t> WriteAnimation(const std::vector<AnimationTrack>& tracks, float length, uint32_t timeMode);

}  // namespace Kit::SceneResource
