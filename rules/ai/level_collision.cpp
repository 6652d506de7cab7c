/*
 * Builds the path of a level's collision file and turns the file's bytes into solids. The reader
 * checks the header first, then the exact size, then each solid, and stops at the first fault with
 * a reason. The caller's list is filled only once everything has passed, so it never holds part of
 * a file.
 */
#include "rules/ai/level_collision.h"

#include <cmath>
#include <cstring>

namespace Logic::KS {

namespace {

// Farther than any level reaches: a coordinate beyond it is damage.
constexpr float kWorldLimit = 1.0e6f;

// Joins the bytes one by one, lowest first, so neither the host's byte order nor the alignment of
// the data matters: 2C 01 00 00 gives 300.
uint32_t ReadUint32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

float ReadFloat(const uint8_t* at) {
  const uint32_t bits = ReadUint32(at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// The result is false in every case, so a check can set the reason and leave in one statement.
bool Refuse(std::string& error, const std::string& why) {
  error = "the collision file " + why;
  return false;
}

}  // namespace

std::string LevelCollisionPath(const std::string& dataRoot, const std::string& levelFile) {
  // For a name without a dot, rfind gives npos and substr keeps the whole name.
  const size_t dot = levelFile.rfind('.');
  return dataRoot + "levels\\" + levelFile.substr(0, dot) + ".col";
}

bool ReadLevelCollision(const uint8_t* data, size_t size, std::vector<CLevelSolid>& solids, std::string& error) {
  solids.clear();
  if (data == nullptr || size < kLevelCollisionHeaderSize) return Refuse(error, "is too short for its header");
  if (std::memcmp(data, kLevelCollisionMagic, sizeof(kLevelCollisionMagic)) != 0)
    return Refuse(error, "does not start with KCOL");
  const uint32_t version = ReadUint32(data + 4);
  if (version != kLevelCollisionVersion) return Refuse(error, "has version " + std::to_string(version) + ", not 1");
  const uint32_t count = ReadUint32(data + 8);
  if (count > kLevelCollisionMaxSolids) return Refuse(error, "counts " + std::to_string(count) + " solids, too many");
  // The cap on the count comes first and keeps this product small. Two solids expect 12 + 2 * 40 =
  // 92 bytes, and a single byte more or less is refused.
  const size_t expected = kLevelCollisionHeaderSize + static_cast<size_t>(count) * kLevelSolidSize;
  if (size != expected) {
    return Refuse(error, "holds " + std::to_string(size) + " bytes where " + std::to_string(count) + " solids take " +
                             std::to_string(expected));
  }
  // Solids gather in a local list, so a refusal halfway leaves the caller's list empty.
  std::vector<CLevelSolid> read(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* at = data + kLevelCollisionHeaderSize + static_cast<size_t>(i) * kLevelSolidSize;
    float values[10];
    for (int32_t k = 0; k < 10; ++k) {
      values[k] = ReadFloat(at + 4 * k);
      // The finite test is needed beside the limit, since a NaN compares false with any number and
      // would pass the second test alone.
      if (!std::isfinite(values[k]) || std::fabs(values[k]) > kWorldLimit)
        return Refuse(error, "has solid " + std::to_string(i) + " with a coordinate out of the world");
    }
    CLevelSolid& solid = read[i];
    for (int32_t corner = 0; corner < 4; ++corner) {
      // Corner 3 takes values 6 and 7, which leaves 8 and 9 for the heights.
      solid.corners[corner][0] = values[2 * corner];
      solid.corners[corner][1] = values[2 * corner + 1];
    }
    solid.y0 = values[8];
    solid.y1 = values[9];
    // Equal heights pass, so a flat solid is allowed.
    if (solid.y1 < solid.y0) return Refuse(error, "has solid " + std::to_string(i) + " with its top below its bottom");
  }
  solids = std::move(read);
  return true;
}

}  // namespace Logic::KS
