#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/display/vertices.h"

class CDspMeshGrids;
class CDspScreenQuad;
class CDspView;

namespace PatchGround {

struct CPatchInstance;

// Per-sample heights of one patch: a signed 16-bit height (sample plus the
// patch's height base) and a zero word, read as a normalised short pair.
class CHeightVertices final : public CDspFixedVertices<0x04000000u, 4> {
 public:
  explicit CHeightVertices(uint32_t count) : CDspFixedVertices(count, 0) {}
};

// Per-sample normal frames for the normal bake: (g, cs, h), (cs, g, 0),
// (0, h, cs) as position, tangent and binormal.
class CBakeVertices final : public CDspFixedVertices<0x00003001u, 36> {
 public:
  // 41 x 41 samples: the largest patch the normal bake takes.
  static constexpr uint32_t kCapacity = 1681;
  CBakeVertices() : CDspFixedVertices(kCapacity, 11) {}
};

// What the patch renderer and the bake share: the mesh grids' index stream,
// the three vertex declarations, the bake frames and a screen quad.
class CBuffer {
 public:
  explicit CBuffer(CDspMeshGrids* meshGrids);
  virtual ~CBuffer();
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  void BindGrid(CDspView& view);
  // The caller sets stream 1 (the instance's heights).
  void BindForRender(CDspView& view);
  // False (nothing bound) when the patch has more samples than the bake
  // frames hold or the frames cannot be written.
  bool BindForBake(CDspView& view, const CPatchInstance& instance, float cellSize, float heightRange);
  CDspScreenQuad& GetScreenQuad() { return *m_screenQuad; }
  CDspMeshGrids* GetMeshGrids() const { return m_meshGrids; }
  CBakeVertices& GetBakeVertices() { return m_bakeVertices; }

 private:
  void BindGridStream(CDspView& view);

  CDspMeshGrids* m_meshGrids;
  int32_t m_gridDeclaration = -1;
  int32_t m_renderDeclaration = -1;
  int32_t m_bakeDeclaration = -1;
  CBakeVertices m_bakeVertices;
  std::unique_ptr<CDspScreenQuad> m_screenQuad;
};

}  // namespace PatchGround
