#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writers of the ground material table (".deg") and of the six parts of a
// level's terrain section.
namespace Kit::TerrainSections {

struct GroundMaterial {
  uint32_t kind = 0;
  std::string name;
  std::string colourTexture;
  std::string normalTexture;
  uint32_t left = 0, top = 0, width = 0, height = 0;
  float sizeX = 1.0f, sizeZ = 1.0f;
  uint8_t hasNormal = 0;
};

std::vector<uint8_t> WriteGroundMaterials(const std::vector<GroundMaterial>& entries, bool bigEndian = false);

struct Pattern {
  uint16_t colourTexture = 0, normalTexture = 0, maskTexture = 0;
  float angle = 0.0f, scaleU = 1.0f, scaleV = 1.0f;
  std::string physicsMaterial;
};

struct LayerMaskPlacement {
  uint16_t texture = 0;
  std::array<float, 4> rect{1.0f, 1.0f, 0.0f, 0.0f};
  uint16_t value1 = 0, value2 = 0;
};

struct LightMapPlacement {
  uint32_t idA = 0, idB = 0;
  std::array<float, 4> rectA{1.0f, 1.0f, 0.0f, 0.0f};
  std::array<float, 4> rectB{1.0f, 1.0f, 0.0f, 0.0f};
};

struct LightMaps {
  uint8_t version = 3;
  // From version 4 every set is written with a set count; below it only the
  // first.
  std::vector<std::vector<std::optional<LightMapPlacement>>> sets{{}};
};

struct BorderEntry {
  uint8_t horizontalSlot = 255, row = 0, verticalSlot = 255, column = 0;
};

struct Patch {
  uint8_t flags = 4;
  uint8_t columns = 1, rows = 1;
  std::array<float, 3> origin{0, 0, 0};
  uint32_t layerMask = 0;
  std::vector<uint32_t> lightMaps;
  uint16_t heightBase = 0, further1 = 0, further2 = 0;
  std::array<float, 3> boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  uint8_t detailLevel = 3;
  uint32_t id = 0;
  std::vector<uint32_t> neighbours;
  std::vector<BorderEntry> border;  // 2m+2n entries (m+1 when n = 0)
  std::vector<uint8_t> cellLayers;  // m x n
  std::array<uint16_t, 4> patterns{0, 0, 0, 0};
  std::vector<int16_t> heights;  // (m+1)(n+1), row-major
};

// A patch of m x n cells with every height h, no neighbours, layer 0 in
// every cell, its bounds from the cell size and height range.
Patch FlatPatch(uint32_t id, uint8_t columns, uint8_t rows, int16_t height, float cellSize, float heightRange,
                const std::array<float, 3>& origin);

struct DecalTemplate {
  uint16_t id = 0;
  uint8_t kind = 0;
  uint32_t pairKey = 0;
  float sizeX = 1.0f, sizeZ = 1.0f;
  std::array<float, 4> uv{0, 0, 1, 1};
  uint8_t normalFlag = 0;
};

struct Decal {
  uint16_t templateId = 0;
  uint32_t layerMask = 1;
  uint32_t id = 0;
  float angle = 0.0f, scaleX = 1.0f, scaleZ = 1.0f, x = 0.0f, z = 0.0f, opacity = 1.0f;
  float low = -1000000.0f, high = 1000000.0f;
  float lightCentre = 0.0f, lightWidth = 0.0f;
  uint32_t sortKey = 0;
};

struct TexturePair {
  uint32_t key = 0;
  std::string colour, normal;
};

struct Decals {
  uint32_t headerValue = 0;
  uint16_t headerWord = 0;
  std::vector<TexturePair> pairs;
  std::vector<DecalTemplate> templates;
  std::vector<Decal> decals;
};

struct Terrain {
  std::vector<Pattern> patterns;
  std::vector<std::optional<std::string>> textures;
  std::vector<std::vector<uint8_t>> maskImages;  // each written as its byte count and bytes
  std::vector<LayerMaskPlacement> maskPlacements;
  LightMaps lightMaps;
  std::vector<Patch> patches;
  Decals decals;
};

void WritePatterns(LevelStream::CByteWriter& out, const std::vector<Pattern>& patterns);
void WritePatternTextures(LevelStream::CByteWriter& out, const std::vector<std::optional<std::string>>& textures);
void WriteLayerMasks(LevelStream::CByteWriter& out, const std::vector<std::vector<uint8_t>>& images,
                     const std::vector<LayerMaskPlacement>& placements);
void WriteLightMaps(LevelStream::CByteWriter& out, const LightMaps& lightMaps);
void WritePatch(LevelStream::CByteWriter& out, const Patch& patch);
void WriteDecals(LevelStream::CByteWriter& out, const Decals& decals);
void WriteTerrain(LevelStream::CByteWriter& out, const Terrain& terrain);

}  // namespace Kit::TerrainSections
