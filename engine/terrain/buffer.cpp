/*
 * Binds the vertex declarations and streams with which terrain patches are drawn. Stream 0 is the
 * shared grid from the mesh grids; stream 1 holds per-sample data, heights set by the caller for
 * rendering or frames written here for the normal bake. A bind must precede the draw that uses it.
 */
#include "engine/terrain/buffer.h"

#include "code_shared/display/main.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/screen_quad.h"
#include "code_shared/display/view.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace PatchGround {

namespace {

constexpr uint32_t kGridMask = 0x00200000u;
// This mask and the next must equal those of CHeightVertices and CBakeVertices, or stream 1 would
// be read in the wrong layout.
constexpr uint32_t kHeightMask = 0x04000000u;
constexpr uint32_t kBakeMask = 0x00003001u;

}  // namespace

CBuffer::CBuffer(CDspMeshGrids* meshGrids) : m_meshGrids(meshGrids), m_screenQuad(std::make_unique<CDspScreenQuad>()) {
  if (CDspMain::Instance == nullptr) return;
  CDspMain::Instance->GetVertexDeclaration(kGridMask, m_gridDeclaration);
  const uint32_t render[2] = {kGridMask, kHeightMask};
  CDspMain::Instance->GetStreamsDeclaration(render, render, 2, m_renderDeclaration);
  const uint32_t bake[2] = {kGridMask, kBakeMask};
  CDspMain::Instance->GetStreamsDeclaration(bake, bake, 2, m_bakeDeclaration);
}

// Defined here because the header only forward-declares CDspScreenQuad.
CBuffer::~CBuffer() = default;

void CBuffer::BindGridStream(CDspView& view) {
  const CDspSingleScalarVertices* grid = m_meshGrids != nullptr ? m_meshGrids->GetStream() : nullptr;
  if (grid != nullptr && grid->GetBufferHandle() >= 0)
    view.SetVertexStream(0, static_cast<uint32_t>(grid->GetBufferHandle()), 0, grid->GetStride());
}

void CBuffer::BindGrid(CDspView& view) {
  view.SetVertexDeclaration(m_gridDeclaration);
  BindGridStream(view);
}

void CBuffer::BindForRender(CDspView& view) {
  view.SetVertexDeclaration(m_renderDeclaration);
  BindGridStream(view);
}

bool CBuffer::BindForBake(CDspView& view, const CPatchInstance& instance, float cellSize, float heightRange) {
  // Filling comes first so that a failure binds nothing. The buffer is shared, so draw before the
  // next call overwrites it.
  if (instance.FillBakeVertices(m_bakeVertices, cellSize, heightRange) == 0) return false;
  view.SetVertexDeclaration(m_bakeDeclaration);
  BindGridStream(view);
  if (m_bakeVertices.GetBufferHandle() >= 0)
    view.SetVertexStream(1, static_cast<uint32_t>(m_bakeVertices.GetBufferHandle()), 0, m_bakeVertices.GetStride());
  return true;
}

}  // namespace PatchGround
