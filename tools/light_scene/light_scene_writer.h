#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writers of the "Light Scene" section of a level's visual part and of the
// light-map blocks inside it, for tests, fuzz seeds and the demo content.
namespace Kit::LightScene {

using Vec3 = std::array<float, 3>;

struct Environment {
  uint8_t variant = 0;
  // The game's defaults for a variant the level does not describe.
  std::array<Vec3, 7> colors{Vec3{0.5f, 0.5f, 0.7f}, Vec3{0.2f, 0.3f, 0.15f}, Vec3{1, 1, 1}, Vec3{0.5f, 0.6f, 0.8f},
                             Vec3{1, 0, 1},          Vec3{1, 0, 1},           Vec3{1, 0, 1}};
  std::array<Vec3, 7> vectors{Vec3{0.81649658f, -0.40824829f, 0.40824829f},
                              Vec3{250, 2000, 0},
                              Vec3{-200, 200, 0},
                              Vec3{0, -100, 0},
                              Vec3{},
                              Vec3{},
                              Vec3{}};
  std::array<std::string, 5> textures;
  uint32_t flags = 1;
};

struct LightState {
  Vec3 color{1, 1, 1};
  float range = 1.0f;
  float coneA = 6.2831855f;
  float coneB = 0.0f;
};

struct Parameter {
  uint8_t wave = 0;
  uint8_t spot = 0;
  uint32_t variantMask = 1;
  std::string name;
  std::array<LightState, 3> states;  // high, base, low
  float frequency = 0.0f;
  float amplitude = 0.0f;
};

struct Instance {
  uint16_t parameter = 0;
  uint16_t value = 0;
  float phase = 0.0f;
  std::string name;
  Vec3 position{0, 0, 0};
  std::array<float, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
  float rangeScale = 1.0f;
  float secondRange = 0.0f;
};

struct LightMap {
  uint32_t id = 0;
  std::array<float, 6> box{0, 0, 0, 1, 1, 1};  // minimum, then maximum
  uint8_t tag = 0;                             // written from version 3
  std::vector<uint8_t> image;                  // PGF bytes
  std::vector<uint8_t> extra;                  // written for version 2 only
};

struct LightMapBlock {
  uint8_t version = 4;
  std::vector<LightMap> maps;
};

struct Section {
  // Each environment is followed, after the instances, by its light-map
  // block: `blocks[i]` when given (raw bytes), else an empty block.
  std::vector<Environment> environments;
  std::vector<Parameter> parameters;
  std::vector<Instance> instances;
  std::vector<std::vector<uint8_t>> blocks;
};

void WriteLightMapBlock(LevelStream::CByteWriter& out, const LightMapBlock& block);
std::vector<uint8_t> LightMapBlockBytes(const LightMapBlock& block, bool bigEndian = false);
void WriteLightScene(LevelStream::CByteWriter& out, const Section& section);
std::vector<uint8_t> LightSceneBytes(const Section& section, bool bigEndian = false);

// A PGF image of width x height pixels of `channels` bytes each (B, G, R(, A)),
// encoded as the game's codec does; false with the reason when it cannot be.
bool EncodeImage(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t channels,
                 uint32_t quality, std::vector<uint8_t>& out, std::string& error);

// A square light pool of size x size pixels (B, G, R, A): `color` (0 to 255
// per channel) at the centre fading to black at the edge, alpha 255.
std::vector<uint8_t> LightPoolPixels(uint32_t size, const Vec3& color);

}  // namespace Kit::LightScene
