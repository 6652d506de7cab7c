/*
 * Reads a grid of heights from the level stream and answers height queries between its samples.
 * Loading checks the header, the sample count and the extents before it stores heights, and a
 * failed check goes through Refuse, which empties the grid. GetHeight converts a point to grid
 * units and blends four clamped samples from GetSample, so a refused grid reads as height 0
 * everywhere.
 */
#include "engine/visual/heightfield.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/vector3.h"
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
  // For example, 64 samples over an extent of 128 give 0.5 samples per unit.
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
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and agree with a count of 0.
  if (uint64_t{m_columns} * m_rows != count) {
    return Refuse(stream, std::to_string(count) + " heights for " + std::to_string(m_columns) + " x " +
                              std::to_string(m_rows) + " samples");
  }
  const uint64_t remaining = stream.Remaining();
  // Checked before the resize, so a count known to be too large allocates nothing. When the
  // remainder is unknown, a short stream shows up only after the heights are read.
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

float CHeightfield::GetSample(int32_t ix, int32_t iz) const {
  // std::clamp needs an upper bound no lower than the lower one, so a zero dimension must leave
  // before its bound becomes -1.
  if (m_columns == 0 || m_rows == 0 || m_heights.empty()) return 0.0f;
  const int64_t x = std::clamp<int64_t>(ix, 0, int64_t{m_columns} - 1);
  const int64_t z = std::clamp<int64_t>(iz, 0, int64_t{m_rows} - 1);
  const uint64_t index = static_cast<uint64_t>(x) + uint64_t{m_columns} * static_cast<uint64_t>(z);
  return index < m_heights.size() ? m_heights[index] : 0.0f;
}

float CHeightfield::GetHeight(const CMatVector3& point) const {
  const float gx = (point.x - m_origin[0]) * m_samplesPerUnit[0];
  const float gz = (point.z - m_origin[1]) * m_samplesPerUnit[1];
  // Far outside the grid every sample index clamps to the edge anyway.
  const float limit = 1.0e9f;
  // The negated comparisons send NaN here too. Past this point the indices fit int32_t, and ix + 1
  // cannot overflow.
  if (!(std::fabs(gx) < limit) || !(std::fabs(gz) < limit)) {
    return GetSample(gx > 0.0f ? INT32_MAX : 0, gz > 0.0f ? INT32_MAX : 0);
  }
  // Rounding after taking off just under a half works as a floor: gx 3.7 gives ix 3 and fx 0.7,
  // while gx -0.3 gives ix -1 and fx 0.7, where both columns clamp to 0.
  const int32_t ix = static_cast<int32_t>(std::lround(gx - 0.49999988f));
  const int32_t iz = static_cast<int32_t>(std::lround(gz - 0.49999988f));
  const float fx = gx - static_cast<float>(ix);
  const float fz = gz - static_cast<float>(iz);
  return (GetSample(ix, iz) * (1.0f - fx) + GetSample(ix + 1, iz) * fx) * (1.0f - fz) +
         (GetSample(ix, iz + 1) * (1.0f - fx) + GetSample(ix + 1, iz + 1) * fx) * fz;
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
