#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Writer of AI position grids (".ngrid"): a cell count, then per cell its
// polygon reference and its points, each point its flags, position and, for
// the three stances, a one-byte sector count and the (from, to) angle pairs.
// Little-endian throughout. Header-only: tests, fuzz seeds and kst-ngrid
// share it.
namespace Kit {

struct NGridPoint {
  uint32_t flags = 0;
  float position[3] = {};
  std::vector<std::pair<float, float>> sectors[3];
};

struct NGridCell {
  uint32_t polygon = 0;
  std::vector<NGridPoint> points;
};

inline void AppendNGridU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void AppendNGridF32(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendNGridU32(out, bits);
}

// False when a stance holds more sectors than one byte can count.
inline bool WriteNGrid(const std::vector<NGridCell>& cells, std::vector<uint8_t>& out) {
  AppendNGridU32(out, static_cast<uint32_t>(cells.size()));
  for (const NGridCell& cell : cells) {
    AppendNGridU32(out, cell.polygon);
    AppendNGridU32(out, static_cast<uint32_t>(cell.points.size()));
    for (const NGridPoint& point : cell.points) {
      AppendNGridU32(out, point.flags);
      for (float coordinate : point.position) AppendNGridF32(out, coordinate);
      for (const auto& sectors : point.sectors) {
        if (sectors.size() > 255) return false;
        out.push_back(static_cast<uint8_t>(sectors.size()));
        for (const auto& [from, to] : sectors) {
          AppendNGridF32(out, from);
          AppendNGridF32(out, to);
        }
      }
    }
  }
  return true;
}

}  // namespace Kit
