#pragma once
// The effect file: what one effect is made of, as the runtime reads it.
// Little-endian throughout:
//
//   u32 magic "SMXF", u32 version (1 or 2), f32 duration (seconds of
//   emission), u8 lit, from version 2 u8 repeat (0 once, 1 the emission
//   starts over at the end of each run until the effect is stopped), u32
//   element count (at most kMaxElements), then the elements.
//   Element: u8 kind (0 render, 1 sound, 2 point light), f32 start, f32 end
//   (the active window in effect seconds), 3 x f32 offset, then by kind:
//   - render: u8 render kind (0-4), u8 blend kind (0-5), f32 alpha
//     reference, u8 depth write, u16 particle limit (1-kMaxParticles),
//     f32 rate (particles per second), u16 burst (at start), f32 life min,
//     f32 life max, 3 x f32 velocity, 3 x f32 spread, 3 x f32 acceleration,
//     f32 size at birth, f32 size at death, 4 x f32 colour at birth, 4 x f32
//     colour at death, string texture, u8 clamp, u8 filter;
//   - sound: u16 sound count (at most kMaxSounds), per sound a string name
//     and f32 value; f32 min distance, f32 max distance, f32 volume,
//     f32 pitch, u8 loop;
//   - point light: 3 x f32 colour at start, 3 x f32 colour at end, f32
//     range at start, f32 range at end.
//   A string is u16 length (at most kMaxString) and its bytes.
//
// Nothing may follow the last element.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Smx {

constexpr uint32_t kEffectMagic = 0x46584D53u;  // "SMXF"
constexpr uint32_t kEffectVersion = 2;
constexpr uint32_t kMaxElements = 64;
// Six 16-bit indices per particle must fit a 16-bit index count.
constexpr uint32_t kMaxParticles = 8192;
constexpr uint32_t kMaxSounds = 16;
constexpr uint32_t kMaxString = 255;

enum class ElementKind : uint8_t { Render = 0, Sound = 1, PointLight = 2 };

struct RenderDescription {
  uint8_t renderKind = 0;
  uint8_t blendKind = 1;
  float alphaReference = 0.0f;
  uint8_t depthWrite = 0;
  uint16_t particleLimit = 64;
  float rate = 0.0f;
  uint16_t burst = 0;
  float lifeMin = 1.0f;
  float lifeMax = 1.0f;
  float velocity[3] = {0, 0, 0};
  float spread[3] = {0, 0, 0};
  float acceleration[3] = {0, 0, 0};
  float sizeStart = 1.0f;
  float sizeEnd = 1.0f;
  float colorStart[4] = {1, 1, 1, 1};
  float colorEnd[4] = {1, 1, 1, 0};
  std::string texture;
  uint8_t clamp = 1;
  uint8_t filter = 1;
};

struct SoundDescription {
  std::vector<std::string> names;
  std::vector<float> values;
  float minDistance = 1.0f;
  float maxDistance = 10.0f;
  float volume = 1.0f;
  float pitch = 1.0f;
  uint8_t loop = 0;
};

struct LightDescription {
  float colorStart[3] = {1, 1, 1};
  float colorEnd[3] = {0, 0, 0};
  float rangeStart = 1.0f;
  float rangeEnd = 1.0f;
};

struct ElementDescription {
  ElementKind kind = ElementKind::Render;
  float start = 0.0f;
  float end = 1.0f;
  float offset[3] = {0, 0, 0};
  RenderDescription render;
  SoundDescription sound;
  LightDescription light;
};

struct EffectDescription {
  float duration = 1.0f;
  uint8_t lit = 0;
  uint8_t repeat = 0;
  std::vector<ElementDescription> elements;
};

// False, with a reason, for anything that is not a whole valid effect file;
// the description is then left as it was.
bool ReadEffect(const uint8_t* data, size_t size, EffectDescription& out, std::string& error);

}  // namespace Smx
