#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writers of the game's level file ("levels\" + name: the visual sections,
// the static entities with their saved states and the logic sections in
// one stream) and of the campaign's entity descriptions (".dsc").
namespace Kit::LevelFile {

struct EntityRecord {
  uint32_t description = 0;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  // The three axes, x, y and z of each.
  std::array<float, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t entityId = 0;
  uint32_t variant = 0;
  // Bit 0 present by day, bit 1 at night.
  uint32_t timeOfDay = 3;
  uint8_t renderFlags = 0;
};

struct Level {
  // 0 has no logic part; 1 has it; from 2 the records carry render flags.
  uint8_t version = 2;
  std::vector<uint8_t> visualPart;
  std::vector<EntityRecord> entities;
  // One entry per created entity, written as its 16-bit length and bytes.
  std::vector<std::vector<uint8_t>> states;
  std::vector<uint8_t> logicPart;
};

std::vector<uint8_t> WriteLevel(const Level& level);
// Where the parts of a written level start: [visual, entities, states,
// logic, end].
std::array<size_t, 5> PartOffsets(const Level& level);

struct NameRecord {
  uint32_t id = 0;
  uint8_t flag = 0;
  std::string name;
};

struct Description {
  uint32_t id = 0;
  // 0 static; other kinds are written as their id and kind alone.
  uint8_t kind = 0;
  uint8_t flag = 0;
  std::string name;
  uint32_t value = 0;
  // Resource, animation, effect, physic, second resource; 0xFFFFFFFF none.
  std::array<uint32_t, 5> templates{~0u, ~0u, ~0u, ~0u, ~0u};
};

std::vector<uint8_t> WriteDescriptions(const std::vector<NameRecord>& names,
                                       const std::vector<Description>& descriptions);

}  // namespace Kit::LevelFile
