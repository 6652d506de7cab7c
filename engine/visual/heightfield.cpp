#include "engine/visual/heightfield.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "engine/visual/stream_offset.h"

namespace Visual {

namespace {

// Samples per unit along one axis; false when the extent cannot carry them.
bool SamplesPerUnit(uint32_t count, float extent, bool sampled, float& out) {
  if (!sampled || count == 0) {
    out = 0.0f;
    return true;
  }
  if (!std::isfinite(extent) || extent <= 0.0f) return false;
  out = static_cast<float>(count) * (1.0f / extent);
  return true;
}

}  // namespace

CHeightfield::CHeightfield(CBaseStreamIn& stream) { Load(stream); }

void CHeightfield::Load(CBaseStreamIn& stream) {
  uint32_t count = 0;
  StreamReadU32(stream, m_columns);
  StreamReadU32(stream, m_rows);
  StreamReadF32(stream, m_origin[0]);
  StreamReadF32(stream, m_origin[1]);
  StreamReadF32(stream, m_extent[0]);
  StreamReadF32(stream, m_extent[1]);
  StreamReadU32(stream, count);
  if (stream.HasFailed()) return Refuse(stream, "the header is cut short");
  if (uint64_t{m_columns} * m_rows != count) {
    return Refuse(stream, std::to_string(count) + " heights for " + std::to_string(m_columns) + " x " +
                              std::to_string(m_rows) + " samples");
  }
  const uint64_t remaining = stream.Remaining();
  if (remaining != CBaseStreamIn::kUnknownRemaining && uint64_t{count} * 4u > remaining) {
    return Refuse(stream, std::to_string(count) + " heights exceed the stream");
  }
  // A grid without samples indexes nothing, so its extent does not matter.
  if (!SamplesPerUnit(m_columns, m_extent[0], count > 0, m_samplesPerUnit[0]) ||
      !SamplesPerUnit(m_rows, m_extent[1], count > 0, m_samplesPerUnit[1])) {
    return Refuse(stream, "an extent is not a positive size");
  }
  m_heights.resize(count);
  for (float& height : m_heights) StreamReadF32(stream, height);
  if (stream.HasFailed()) return Refuse(stream, "the heights are cut short");
}

void CHeightfield::Refuse(CBaseStreamIn& stream, const std::string& what) {
  m_error = "Heightfield: " + what + StreamOffsetText(stream);
  m_heights.clear();
  m_columns = 0;
  m_rows = 0;
  m_samplesPerUnit[0] = 0.0f;
  m_samplesPerUnit[1] = 0.0f;
}

}  // namespace Visual
