/*
 * Writes one mesh file with a box part, shadow mesh, edge, face data and a part name, then a
 * second from the same content with other settings.
 */
#include <cstdint>
#include <vector>

#include "tools/scene_resource/resource_writers.h"
#include "tools/scene_resource/sample_models.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace Kit::SceneResource;
  MeshFileContent content;
  content.shadow = true;
  MeshFilePart part;
  part.mesh = EmptyMesh(true);
  AppendBox(part.mesh, {0, 0, 0}, {1, 1, 1}, 2);
  part.material = SingleColorMaterial(0.5f, 0.5f, 0.5f);
  part.groupId = 7;
  content.parts.push_back(part);
  // Copied only after the box is appended, so the shadow mesh has the same geometry as the part.
  content.shadowMesh = part.mesh;
  content.edges.push_back(MeshFileEdge{0, 1, 0, 0xFFFFFFFFu});
  content.faceNormals.assign(12, {0, 1, 0});
  content.facePoints.assign(12, {0, 0, 0});
  content.names.push_back(MeshFilePartName{1, 2, "m_eyes_sh"});
  std::vector<std::vector<uint8_t>> seeds{WriteMeshFile(content)};
  content.version = 2;
  content.shadow = false;
  seeds.push_back(WriteMeshFile(content));
  return seeds;
}
