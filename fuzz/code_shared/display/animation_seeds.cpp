/*
 * Supplies the sample figure's idle, walk and fire animations as three separate seeds.
 */
#include <cstdint>
#include <vector>

#include "tools/scene_resource/sample_models.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  return {Kit::SceneResource::BuildFigureAnimation("idle"), Kit::SceneResource::BuildFigureAnimation("walk"),
          Kit::SceneResource::BuildFigureAnimation("fire")};
}
