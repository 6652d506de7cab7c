/*
 * Returns the crate and figure resources, and a small hand-made chunk tree.
 */
#include <cstdint>
#include <vector>

#include "tools/scene_resource/chunk_writer.h"
#include "tools/scene_resource/resource_writers.h"
#include "tools/scene_resource/sample_models.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace Kit::SceneResource;
  ChunkFileWriter tree;
  const std::vector<uint8_t> part = WriteGeoMesh({0, 1, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
  tree.Root().Add("geomesh", part).Add("collisionShape", part);
  // Two chunks under one name, told apart by the last argument, 1 and 3, and by their reversed
  // pairs.
  tree.Root().Add("jointmap", WriteJointMap({{0, 1}}), 1);
  tree.Root().Add("jointmap", WriteJointMap({{1, 0}}), 3);
  return {BuildCrateResource(), BuildFigureResource(), tree.Build()};
}
