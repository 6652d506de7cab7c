/*
 * Checks a texture's levels against its format and size, then writes the header and the data in
 * one pass. LevelBytes is the single source of level sizes, used both for that check and for the
 * header's size field. BuildMipChain is separate: it produces the levels of one face, which a
 * caller puts into a Texture before WriteDds.
 */
#include "tools/dds/dds_writer.h"

#include <algorithm>

namespace Kit::Dds {

namespace {

// Writes the low byte first whatever the byte order of the host.
void Put(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool IsBlock(Format format) { return format != Format::kA8R8G8B8 && format != Format::kX8R8G8B8; }

// A side stops at 1 while the other goes on shrinking: an 8x2 image has 2x1 at level 2.
uint32_t Side(uint32_t size, uint32_t level) { return std::max<uint32_t>(1, size >> level); }

}  // namespace

uint32_t LevelBytes(Format format, uint32_t width, uint32_t height, uint32_t level) {
  const uint32_t w = Side(width, level), h = Side(height, level);
  if (!IsBlock(format)) return w * h * 4;
  // Sides round up to whole 4x4 blocks: 5x5 in DXT1 takes 2 * 2 * 8 = 32 bytes, and a 1x1 level
  // still takes a full block.
  return ((w + 3) / 4) * ((h + 3) / 4) * (format == Format::kDxt1 ? 8u : 16u);
}

std::vector<uint8_t> WriteDds(const Texture& texture) {
  const size_t faces = texture.cube ? 6 : 1;
  if (texture.width == 0 || texture.height == 0 || texture.levels.size() != faces || texture.levels[0].empty())
    return {};
  // The first face sets the level count, and the others must match it because the header holds
  // only one.
  const auto levels = static_cast<uint32_t>(texture.levels[0].size());
  for (const auto& face : texture.levels) {
    if (face.size() != levels) return {};
    for (uint32_t l = 0; l < levels; ++l)
      if (face[l].size() != LevelBytes(texture.format, texture.width, texture.height, l)) return {};
  }
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  const bool block = IsBlock(texture.format);
  // Caps, height, width, pixel format, then pitch or linear size.
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (block ? 0x80000u : 0x8u);
  if (levels > 1) flags |= 0x20000;
  Put(out, 124);
  Put(out, flags);
  Put(out, texture.height);
  Put(out, texture.width);
  Put(out, block ? LevelBytes(texture.format, texture.width, texture.height, 0) : texture.width * 4);
  Put(out, 0);  // depth
  Put(out, levels);
  for (int i = 0; i < 11; ++i) Put(out, 0);
  // The pixel format block.
  Put(out, 32);
  if (block) {
    // Indexed by the value of Format, so it has to follow the order of the enum. The first two
    // entries only hold the places of the 32-bit formats, which take the other branch.
    static const uint32_t kFourCc[] = {0, 0, 0x31545844u, 0x33545844u, 0x35545844u};
    Put(out, 0x4);
    Put(out, kFourCc[static_cast<uint32_t>(texture.format)]);
    // Fills the bit count and the four masks, so that both branches write seven words.
    for (int i = 0; i < 5; ++i) Put(out, 0);
  } else {
    const bool alpha = texture.format == Format::kA8R8G8B8;
    Put(out, alpha ? 0x41u : 0x40u);
    Put(out, 0);
    Put(out, 32);
    Put(out, 0x00FF0000u);
    Put(out, 0x0000FF00u);
    Put(out, 0x000000FFu);
    Put(out, alpha ? 0xFF000000u : 0u);
  }
  Put(out, 0x1000u | (levels > 1 ? 0x400008u : 0u) | (texture.cube ? 0x8u : 0u));
  Put(out, texture.cube ? 0xFE00u : 0u);  // caps 2: a cube with all six faces
  Put(out, 0);
  Put(out, 0);
  Put(out, 0);
  for (const auto& face : texture.levels)
    for (const auto& level : face) out.insert(out.end(), level.begin(), level.end());
  return out;
}

std::vector<std::vector<uint8_t>> BuildMipChain(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
  std::vector<std::vector<uint8_t>> chain{pixels};
  uint32_t w = width, h = height;
  while (w > 1 || h > 1) {
    const uint32_t nw = std::max<uint32_t>(1, w / 2), nh = std::max<uint32_t>(1, h / 2);
    // This reference ends its life at the push_back below, which may reallocate the chain; the new
    // level is finished before that.
    const std::vector<uint8_t>& above = chain.back();
    std::vector<uint8_t> level(static_cast<size_t>(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          uint32_t sum = 0;
          for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) {
              // The clamp matters once a side is 1: going from 4x1 to 2x1, row 0 is read twice.
              const uint32_t sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
              sum += above[(static_cast<size_t>(sy) * w + sx) * 4 + c];
            }
          // Adding 2 rounds to nearest: a sum of 6 gives 2, not 1.
          level[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
    chain.push_back(std::move(level));
    w = nw;
    h = nh;
  }
  return chain;
}

}  // namespace Kit::Dds
