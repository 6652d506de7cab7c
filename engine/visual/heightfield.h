#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;
struct CMatVector3;

namespace Visual {

// The coarse grid of heights over a level: the first visual section of the
// level stream. Heights are kept in stream order, `columns` to a row.
class CHeightfield {
 public:
  // Reads the section at the stream's position. A section whose sample count
  // is not columns x rows or exceeds the stream, or whose extent is not a
  // positive finite number while it holds samples, is refused: IsValid
  // false, the reason in GetError (naming the section), the grid left empty.
  explicit CHeightfield(CBaseStreamIn& stream);
  virtual ~CHeightfield() = default;
  CHeightfield(const CHeightfield&) = delete;
  CHeightfield& operator=(const CHeightfield&) = delete;

  bool IsValid() const { return m_error.empty(); }
  // The sample at (ix, iz) with both clamped into the grid; 0 for an empty
  // grid.
  float GetSample(int32_t ix, int32_t iz) const;
  // The height under (x, z) of the point, bilinear between the four samples
  // around it (clamped at the edges).
  float GetHeight(const CMatVector3& point) const;
  const std::string& GetError() const { return m_error; }

  std::vector<float> m_heights;
  uint32_t m_columns = 0;
  uint32_t m_rows = 0;
  float m_origin[2] = {0.0f, 0.0f};
  float m_extent[2] = {0.0f, 0.0f};
  // Samples per unit of length along each axis; 0 when the grid is empty.
  float m_samplesPerUnit[2] = {0.0f, 0.0f};

 private:
  void Load(CBaseStreamIn& stream);
  void Refuse(CBaseStreamIn& stream, const std::string& what);

  std::string m_error;
};

}  // namespace Visual
