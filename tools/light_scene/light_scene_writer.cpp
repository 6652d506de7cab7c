/*
 * Writes a level's light section and makes the light map data that goes into it. The section holds
 * environments, light parameters and instances, then one light map block per environment. Those
 * blocks are encoded separately beforehand and embedded as plain bytes with their length. The
 * pixel helper yields a four-channel image of the size the image encoder expects, and the
 * encoder's output can serve as the image of a light map.
 */
#include "tools/light_scene/light_scene_writer.h"

#include <algorithm>
#include <cmath>

#include "engine/visual/light_map_codec.h"

namespace Kit::LightScene {

namespace {

void WriteVec3(LevelStream::CByteWriter& out, const Vec3& v) {
  for (float value : v) out.F32(value);
}

}  // namespace

// The layout depends on the version: 2 adds a second size and a second run of bytes to each map,
// and from 3 a tag byte follows the box. In version 2 both sizes come before both runs, so they
// must be written first.
void WriteLightMapBlock(LevelStream::CByteWriter& out, const LightMapBlock& block) {
  out.U8(block.version);
  out.U32(static_cast<uint32_t>(block.maps.size()));
  for (const LightMap& map : block.maps) {
    out.U32(map.id);
    for (float value : map.box) out.F32(value);
    if (block.version >= 3) out.U8(map.tag);
    out.U32(static_cast<uint32_t>(map.image.size()));
    if (block.version == 2) out.U32(static_cast<uint32_t>(map.extra.size()));
    out.Bytes(map.image);
    if (block.version == 2) out.Bytes(map.extra);
  }
}

std::vector<uint8_t> LightMapBlockBytes(const LightMapBlock& block, bool bigEndian) {
  LevelStream::CByteWriter out(bigEndian);
  WriteLightMapBlock(out, block);
  return out.TakeBytes();
}

void WriteLightScene(LevelStream::CByteWriter& out, const Section& section) {
  out.U8(static_cast<uint8_t>(section.environments.size()));
  for (const Environment& environment : section.environments) {
    out.U8(environment.variant);
    for (const Vec3& c : environment.colors) WriteVec3(out, c);
    for (const Vec3& v : environment.vectors) WriteVec3(out, v);
    for (const std::string& name : environment.textures) out.String(name);
    out.U32(environment.flags);
  }
  out.U32(static_cast<uint32_t>(section.parameters.size()));
  for (const Parameter& parameter : section.parameters) {
    out.U8(parameter.wave);
    out.U8(parameter.spot);
    out.U32(parameter.variantMask);
    out.String(parameter.name);
    for (const LightState& state : parameter.states) {
      WriteVec3(out, state.color);
      out.F32(state.range);
      out.F32(state.coneA);
      out.F32(state.coneB);
      out.F32(0.0f);  // read and dropped by the game
    }
    out.F32(parameter.frequency);
    out.F32(parameter.amplitude);
  }
  out.U32(static_cast<uint32_t>(section.instances.size()));
  for (const Instance& instance : section.instances) {
    out.U16(instance.parameter);
    out.U16(instance.value);
    out.F32(instance.phase);
    out.String(instance.name);
    WriteVec3(out, instance.position);
    for (float value : instance.axes) out.F32(value);
    out.F32(instance.rangeScale);
    out.F32(instance.secondRange);
  }
  // Stands in for environments that were given no block, so that the number of blocks matches the
  // number of environments. With three environments and one block, the last two get this one.
  // Blocks beyond the last environment are not written.
  const std::vector<uint8_t> empty = LightMapBlockBytes({});
  for (size_t i = 0; i < section.environments.size(); ++i) {
    const std::vector<uint8_t>& block = i < section.blocks.size() ? section.blocks[i] : empty;
    out.U8(0);
    out.U32(static_cast<uint32_t>(block.size()));
    // The block is copied without swapping, so its own byte order was settled when it was encoded.
    out.Bytes(block);
  }
}

std::vector<uint8_t> LightSceneBytes(const Section& section, bool bigEndian) {
  LevelStream::CByteWriter out(bigEndian);
  WriteLightScene(out, section);
  return out.TakeBytes();
}

bool EncodeImage(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t channels,
                 uint32_t quality, std::vector<uint8_t>& out, std::string& error) {
  // The product is widened to size_t first, so large dimensions do not wrap in 32 bits. A 2 x 2
  // image of 4 channels must have exactly 16 bytes. On failure the output vector is left alone.
  if (pixels.size() != size_t{width} * height * channels) {
    error = "the pixels do not fill " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  CLightMapImage codec;
  if (!codec.Encode(pixels.data(), width, height, channels, quality)) {
    error = codec.GetError();
    return false;
  }
  // The codec is local to this call, so its bytes are copied out before it is destroyed.
  out.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  return true;
}

// Draws a round spot that is brightest in the middle and fades linearly to black at the edge of
// the square. Size 0 gives an empty vector.
std::vector<uint8_t> LightPoolPixels(uint32_t size, const Vec3& color) {
  std::vector<uint8_t> pixels(size_t{size} * size * 4);
  const float half = size * 0.5f;
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      // Distances are taken from pixel centres and scaled so that the edge lies at 1. For size 4,
      // pixel (1, 1) has dx = dy = -0.25, a distance of about 0.35 and a fade of about 0.65.
      // Corner (0, 0) lies at about 1.06, which the clamp turns into 0 instead of a negative fade.
      const float dx = (x + 0.5f - half) / half;
      const float dy = (y + 0.5f - half) / half;
      const float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &pixels[(size_t{y} * size + x) * 4];
      // The components are stored in reverse, color[2] first. Clamping them to 0 to 255 before the
      // fade keeps the cast within a byte: 200 at a fade of 0.65 is stored as 130.
      p[0] = static_cast<uint8_t>(std::clamp(color[2], 0.0f, 255.0f) * fade);
      p[1] = static_cast<uint8_t>(std::clamp(color[1], 0.0f, 255.0f) * fade);
      p[2] = static_cast<uint8_t>(std::clamp(color[0], 0.0f, 255.0f) * fade);
      p[3] = 255;
    }
  }
  return pixels;
}

}  // namespace Kit::LightScene
