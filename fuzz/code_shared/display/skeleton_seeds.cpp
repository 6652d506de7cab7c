/*
 * Writes two skeleton chunks: the sample figure's full skeleton and a default-constructed
 * definition with nothing filled in.
 */
#include <cstdint>
#include <vector>

#include "tools/scene_resource/resource_writers.h"
#include "tools/scene_resource/sample_models.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  return {Kit::SceneResource::WriteSkeleton(Kit::SceneResource::FigureSkeleton()),
          Kit::SceneResource::WriteSkeleton(CAniSkeleton::Definition{})};
}
