/*
 * Encodes the records of the logic part into a growing byte buffer. Multi-byte numbers pass
 * through one routine that applies the writer's byte order, while strings' characters and raw byte
 * blocks are appended unchanged. The level version decides which sections appear, and it is handed
 * down to the path records because their layout depends on it too.
 */
#include "tools/level_stream/level_stream_writer.h"

#include <algorithm>
#include <cstring>

namespace Kit::LevelStream {

// Takes the bytes lowest first and appends them backwards for big-endian: 0x0102 arrives as 02 01
// and is stored as 01 02. Callers split values by shifting, so the host's own byte order does not
// matter here.
void CByteWriter::Typed(const uint8_t* littleEndian, size_t count) {
  if (m_bigEndian) {
    for (size_t i = count; i > 0; --i) m_bytes.push_back(littleEndian[i - 1]);
  } else {
    m_bytes.insert(m_bytes.end(), littleEndian, littleEndian + count);
  }
}

void CByteWriter::U16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Typed(bytes, 2);
}

void CByteWriter::U32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Typed(bytes, 4);
}

// The bit pattern is copied into an integer so that floats get the same byte ordering as other
// 32-bit values.
void CByteWriter::F32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  U32(bits);
}

void CByteWriter::String(const std::string& text) {
  U32(static_cast<uint32_t>(text.size()));
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void WriteObjectRecord(CByteWriter& out, const ObjectRecord& object) {
  out.U8(object.version);
  if (object.version < 7) return;
  out.U32(object.id);
  out.String(object.name);
  out.U8(object.shape);
  for (float value : object.position) out.F32(value);
  for (float value : object.orientation) out.F32(value);
  for (float value : object.extents) out.F32(value);
  out.String(object.group);
  out.I16(object.layer);
  out.I16(object.type);
  out.I16(object.subtype);
  // All six lists are written, an empty one as a zero count, so a list's place gives its number.
  for (const auto& list : object.lists) {
    out.U16(static_cast<uint16_t>(list.size()));
    for (uint32_t value : list) out.U32(value);
  }
}

void WritePathRecord(CByteWriter& out, const PathRecord& path, uint32_t levelVersion) {
  out.U32(path.value1);
  out.U32(path.value2);
  out.String(path.name);
  if (levelVersion >= 4) out.String(path.secondName);
  // Both counts stand together ahead of the points and the named values.
  out.U32(static_cast<uint32_t>(path.points.size()));
  out.U32(static_cast<uint32_t>(path.namedValues.size()));
  for (const auto& point : path.points) {
    for (float value : point) out.F32(value);
  }
  for (const auto& [name, value] : path.namedValues) {
    out.String(name);
    out.U32(value);
  }
}

void WriteLogicPart(CByteWriter& out, const LogicPart& part) {
  out.U32(part.version);
  out.U8(part.hasNavMesh ? 1 : 0);
  // These bytes are not swapped, so the blob must have been made in the same byte order as this
  // writer.
  if (part.hasNavMesh) out.Bytes(part.navMeshData);
  if (part.version >= 2) {
    out.U32(static_cast<uint32_t>(part.objects.size()));
    for (const auto& object : part.objects) WriteObjectRecord(out, object);
  }
  if (part.version >= 3) {
    out.U32(static_cast<uint32_t>(part.paths.size()));
    for (const auto& path : part.paths) WritePathRecord(out, path, part.version);
  }
}

std::vector<uint8_t> WriteLogicPart(const LogicPart& part, bool bigEndian) {
  CByteWriter out(bigEndian);
  WriteLogicPart(out, part);
  return out.TakeBytes();
}

// The header takes 8 bytes, so a payload of 3 bytes gives a blob of 11. Only the header follows
// the byte order; the payload is copied as given.
std::vector<uint8_t> MakeNavMeshBlob(const std::vector<uint8_t>& payload, bool bigEndian) {
  CByteWriter out(bigEndian);
  out.U32(0);
  out.U32(static_cast<uint32_t>(payload.size()));
  out.Bytes(payload);
  return out.TakeBytes();
}

}  // namespace Kit::LevelStream
