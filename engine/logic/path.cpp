/*
 * Reads one path record: two values, the names, both counts, then the points and the named values.
 * Points and values are added to what the path already holds, so a clean result needs a fresh
 * path.
 */
#include "engine/logic/path.h"

#include "code_shared/base/stream_in.h"

namespace Logic {

// During construction the virtual call reaches this class's ReadPoint, so a derived point form
// needs default construction and then Read. The result is dropped; the stream's failed mark tells
// of failure.
CPath::CPath(CBaseStreamIn& stream, uint32_t levelVersion) { Read(stream, levelVersion); }

bool CPath::Read(CBaseStreamIn& stream, uint32_t levelVersion) {
  StreamReadU32(stream, value1);
  StreamReadU32(stream, value2);
  StreamReadString(stream, name);
  if (levelVersion >= kSecondNameVersion) StreamReadString(stream, secondName);
  uint32_t pointCount = 0;
  uint32_t valueCount = 0;
  StreamReadU32(stream, pointCount);
  StreamReadU32(stream, valueCount);
  if (stream.HasFailed()) return false;

  // Each point is 12 bytes and each named value at least 8 (an empty name and
  // its value): counts beyond that are corrupt, not a reason to allocate.
  const uint64_t remaining = stream.Remaining();
  // For example, 10 points and 5 values need at least 160 bytes.
  if (remaining != CBaseStreamIn::kUnknownRemaining &&
      uint64_t{pointCount} * 12 + uint64_t{valueCount} * 8 > remaining) {
    stream.SetFailed();
    return false;
  }
  // With an unknown length the count is unchecked, so the list grows only as points really arrive.
  if (remaining != CBaseStreamIn::kUnknownRemaining) points.reserve(points.size() + pointCount);
  for (uint32_t i = 0; i < pointCount; ++i) {
    const CMatVector3 point = ReadPoint(stream);
    if (stream.HasFailed()) return false;
    points.push_back(point);
  }
  for (uint32_t i = 0; i < valueCount; ++i) {
    std::string valueName;
    uint32_t value = 0;
    StreamReadString(stream, valueName);
    StreamReadU32(stream, value);
    if (stream.HasFailed()) return false;
    namedValues[valueName] = value;
  }
  return true;
}

CMatVector3 CPath::ReadPoint(CBaseStreamIn& stream) {
  CMatVector3 point;
  StreamReadF32(stream, point.x);
  StreamReadF32(stream, point.y);
  StreamReadF32(stream, point.z);
  return point;
}

}  // namespace Logic
