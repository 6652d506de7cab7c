#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writer of the logic part of a level file, for tests, fuzz seeds and the demo
// content. It produces the bytes the level reader expects, in any of the
// format's versions, little-endian or (for swapped streams) big-endian.
namespace Kit::LevelStream {

// Appends typed values in the stream's byte order; strings are a 32-bit
// length followed by their bytes.
class CByteWriter {
 public:
  explicit CByteWriter(bool bigEndian = false) : m_bigEndian(bigEndian) {}

  void U8(uint8_t value) { m_bytes.push_back(value); }
  void U16(uint16_t value);
  void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
  void U32(uint32_t value);
  void F32(float value);
  void String(const std::string& text);
  void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

  const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
  std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }

 private:
  void Typed(const uint8_t* littleEndian, size_t count);

  bool m_bigEndian;
  std::vector<uint8_t> m_bytes;
};

struct ObjectRecord {
  // Below 7 the record is this one byte.
  uint8_t version = 7;
  uint32_t id = 0;
  std::string name;
  uint8_t shape = 0;  // 0 box, 1 sphere
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
  std::array<float, 3> extents{1, 1, 1};
  std::string group;
  int16_t layer = 0;
  int16_t type = 0;
  int16_t subtype = 0;
  std::array<std::vector<uint32_t>, 6> lists;
};

struct PathRecord {
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  std::string name;
  std::string secondName;  // written only from level version 4
  std::vector<std::array<float, 3>> points;
  std::vector<std::pair<std::string, uint32_t>> namedValues;
};

struct LogicPart {
  uint32_t version = 4;
  // Written after the flag byte exactly as given (see MakeNavMeshBlob).
  bool hasNavMesh = false;
  std::vector<uint8_t> navMeshData;
  std::vector<ObjectRecord> objects;  // written from version 2
  std::vector<PathRecord> paths;      // written from version 3
};

void WriteObjectRecord(CByteWriter& out, const ObjectRecord& object);
void WritePathRecord(CByteWriter& out, const PathRecord& path, uint32_t levelVersion);
void WriteLogicPart(CByteWriter& out, const LogicPart& part);
std::vector<uint8_t> WriteLogicPart(const LogicPart& part, bool bigEndian = false);

// The navigation mesh data as the mesh reads it: an unused 32-bit value, the
// payload size, then the payload.
std::vector<uint8_t> MakeNavMeshBlob(const std::vector<uint8_t>& payload, bool bigEndian = false);

}  // namespace Kit::LevelStream
