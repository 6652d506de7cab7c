#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writers of the sections of a level file's visual part, for tests, fuzz
// seeds and the demo content.
namespace Kit::VisualSections {

struct Heightfield {
  uint32_t columns = 0;
  uint32_t rows = 0;
  std::array<float, 2> origin{0.0f, 0.0f};
  std::array<float, 2> extent{0.0f, 0.0f};
  // Written with their own count, which a test may make disagree with
  // columns x rows.
  std::vector<float> heights;
};

void WriteHeightfield(LevelStream::CByteWriter& out, const Heightfield& section);

// One water surface of the "Water Scene" section with its node record (a
// scene node of version 2 at `position` with identity axes, then the water
// part of version `waterVersion`).
struct WaterRecord {
  uint32_t key = 0;
  uint16_t templateId = 0;
  uint8_t cellsA = 1;
  uint8_t cellsB = 1;
  float cellSize = 1.0f;
  uint8_t kind = 5;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  std::array<float, 6> localBox{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t nodeFlags = 0xFFFF4201u;
  uint8_t waterVersion = 5;
  std::array<float, 4> textureScale{1.0f, 1.0f, 0.0f, 0.0f};
  std::array<float, 4> lightMap0{1.0f, 1.0f, 0.0f, 0.0f};
  int32_t lightMapId0 = -1;
  std::array<float, 4> lightMap1{1.0f, 1.0f, 0.0f, 0.0f};
  int32_t lightMapId1 = -1;
};

struct WaterScene {
  uint8_t version = 4;
  std::vector<WaterRecord> records;
  // From version 2: the environment texture's file bytes, written with their
  // size in front.
  std::vector<uint8_t> environment;
};

void WriteWaterScene(LevelStream::CByteWriter& out, const WaterScene& section);

// The lighting, water, terrain and volume-effect sections without content:
// what a level without any of them holds.
void WriteEmptyLightScene(LevelStream::CByteWriter& out);
void WriteEmptyWaterScene(LevelStream::CByteWriter& out);
void WriteEmptyTerrain(LevelStream::CByteWriter& out);
void WriteEmptyVolumeFX(LevelStream::CByteWriter& out);

// One kind of volume effect: material code ('CM' 0x434D colour, 'T2'
// 0x5432 textures, 'VF' 0x5646 fog), slicing (0-2 across X, Y, Z; 3 facing
// the viewer), slice count, lighting-variant mask and parameters. The
// counts are written as the lists hold them, so a test can overfill one.
struct VolumeFXTemplate {
  std::string name;
  uint16_t typeCode = 0x434D;
  uint8_t slicing = 0;
  uint16_t slices = 1;
  uint32_t layerMask = 0xFFFFFFFFu;
  std::vector<std::array<float, 3>> vectors;
  std::vector<float> scalars;
  std::vector<uint32_t> words;
  std::vector<std::string> strings;
};

// One placed box: its corner, its axes (row by row) and its size along them.
struct VolumeFXInstance {
  std::string templateName;
  uint32_t id = 0;
  std::string name;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  std::array<float, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<float, 3> size{1.0f, 1.0f, 1.0f};
};

struct VolumeFX {
  std::vector<VolumeFXTemplate> templates;
  std::vector<VolumeFXInstance> instances;
};

void WriteVolumeFX(LevelStream::CByteWriter& out, const VolumeFX& section);

struct GroupRecord {
  uint32_t value = 0;
  std::string name;
  std::vector<uint32_t> entityIds;
  std::vector<uint32_t> patchIds;
  // The third list always; the fourth from version 2, the fifth from 3.
  std::array<std::vector<uint32_t>, 3> furtherLists;
};

struct Groups {
  uint32_t version = 3;
  std::vector<GroupRecord> records;
};

void WriteGroups(LevelStream::CByteWriter& out, const Groups& section);

// The whole visual part: heightfield, the light scene's bytes as given, the
// water and terrain sections (empty but for the water surfaces and the
// terrain's bytes when given), the ambient sound section's bytes as given,
// the volume effects and the groups.
struct VisualPart {
  Heightfield heightfield;
  WaterScene water;                        // no records: an empty section
  std::vector<uint8_t> ambientSection;     // empty means a section without templates or instances
  std::vector<uint8_t> terrainSection;     // empty means a terrain without content
  std::vector<uint8_t> lightSceneSection;  // empty means a section without lights
  Groups groups;
  VolumeFX volumes;
};

void WriteVisualPart(LevelStream::CByteWriter& out, const VisualPart& part);

}  // namespace Kit::VisualSections
