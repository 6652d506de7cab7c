#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

// A box as two corners.
struct CPskBounds {
  CMatVector3 m_min;
  CMatVector3 m_max;
};

// A cooked triangle mesh for static collision geometry.
class CPskTriangleMesh {
 public:
  virtual void Release() = 0;
  virtual uint32_t GetTriangleCount() = 0;
  virtual uint32_t GetVertexCount() = 0;
  virtual uint32_t GetPageCount() = 0;
  // (-1, -1, -1)-(1, 1, 1) for a page that does not exist.
  virtual CPskBounds GetPageBounds(uint32_t page) = 0;
  // Append three indices per triangle, and the vertices.
  virtual void GetIndices(std::vector<uint32_t>& indices) = 0;
  virtual void GetVertices(std::vector<CMatVector3>& vertices) = 0;

 protected:
  virtual ~CPskTriangleMesh() = default;
};
