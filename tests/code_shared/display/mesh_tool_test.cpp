// The mesh tool: working copies, vertex targets, index widths.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/mesh_tool_dx9.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/vertices.h"
#include "recorder_display.h"

namespace mesh_tool_test {

// A flat grid of columns x rows vertices with two triangles a cell.
struct Grid {
  // Vertices are stored row by row, with x as the column, z as the row and y zero. Vertex r *
  // columns + c is what the index list below relies on.
  Grid(uint32_t columns, uint32_t rows, bool bigIndices) {
    vertices = std::make_unique<CDspSimpleVertices>(columns * rows, 0);
    void* data = nullptr;
    if (vertices->LockAll(data)) {
      auto* p = static_cast<float*>(data);
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
          *p++ = static_cast<float>(c);
          *p++ = 0.0f;
          *p++ = static_cast<float>(r);
        }
      vertices->Unlock();
    }
    std::vector<uint32_t> list;
    // Comparing r + 1 with rows, rather than r with rows - 1, avoids unsigned wraparound when
    // there are no rows.
    for (uint32_t r = 0; r + 1 < rows; ++r)
      for (uint32_t c = 0; c + 1 < columns; ++c) {
        const uint32_t v = r * columns + c;
        // Both triangles share the diagonal from v + 1 to v + columns and wind the same way. With
        // 40 columns, cell 0 gives (0, 40, 1) and (1, 40, 41).
        for (uint32_t i : {v, v + columns, v + 1, v + 1, v + columns, v + columns + 1}) list.push_back(i);
      }
    // The caller's flag picks the index width, not the vertex count, so a small grid can have
    // 32-bit indices.
    if (bigIndices) indices = std::make_unique<CDspBigIndices>(static_cast<uint32_t>(list.size()), 0);
    else indices = std::make_unique<CDspStdIndices>(static_cast<uint32_t>(list.size()), 0);
    if (indices->LockAll(data)) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (bigIndices) {
          std::memcpy(static_cast<uint8_t*>(data) + 4 * i, &list[i], 4);
        } else {
          const auto small = static_cast<uint16_t>(list[i]);
          std::memcpy(static_cast<uint8_t*>(data) + 2 * i, &small, 2);
        }
      }
      indices->Unlock();
    }
  }
  // The grid owns both buffers and the tool gets raw pointers. Tests declare the grid first, so it
  // is destroyed after the tool.
  std::unique_ptr<CDspVertices> vertices;
  std::unique_ptr<CDspIndices> indices;
};

class MeshTool : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so tests can assume an open
    // display.
    ASSERT_TRUE(Open());
  }
  // The caller owns the returned tool. The downcast is unchecked and relies on the DX9 main
  // creating its own tool type.
  static std::unique_ptr<CDspMeshToolDX9> Tool(Grid& grid) {
    return std::unique_ptr<CDspMeshToolDX9>(
        static_cast<CDspMeshToolDX9*>(Main()->CreateMeshTool(grid.indices.get(), grid.vertices.get())));
  }
};

}  // namespace mesh_tool_test

using mesh_tool_test::Grid;
using mesh_tool_test::MeshTool;

TEST_F(MeshTool, SimplifiesTowardsTheVertexTargetAndKeepsTheSourceAlone) {
  Grid grid(40, 25, false);
  auto tool = Tool(grid);
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetMesh(), nullptr);
  EXPECT_NE(tool->GetVertices(), grid.vertices.get());
  EXPECT_EQ(tool->GetVertices()->GetCount(), 1000u);
  ASSERT_TRUE(tool->Simplify(0.5f));
  // 40 x 25 = 1000 vertices, and half of that is 500. The target is an upper bound, so the
  // simplified count may come out lower.
  EXPECT_EQ(tool->GetLastTarget(), 500u);
  EXPECT_LE(tool->GetVertices()->GetCount(), 500u);
  EXPECT_EQ(tool->GetIndices()->GetCount() % 3, 0u);
  EXPECT_FALSE(tool->GetIndices()->Is32Bit());
  EXPECT_EQ(grid.vertices->GetCount(), 1000u);
  Grid again(40, 25, false);
  auto third = Tool(again);
  // 1000 x 0.3333 = 333.3, which becomes a whole target of 333. A fresh grid and tool keep the
  // first simplification out of the result.
  ASSERT_TRUE(third->Simplify(0.3333f));
  EXPECT_EQ(third->GetLastTarget(), 333u);
}

TEST_F(MeshTool, WideSourcesGetWideMeshesAndUnknownFormatsNoWorkingCopy) {
  Grid big(280, 250, false);  // 70,000 vertices
  auto tool = Tool(big);
  ASSERT_NE(tool->GetMesh(), nullptr);
  // 280 x 250 vertices are more than 16-bit indices can address, so the working mesh must be wide
  // although the source index buffer is not.
  EXPECT_NE(tool->GetMesh()->GetOptions() & D3DXMESH_32BIT, 0u);
  // 32-bit indices over few vertices: copied at full width, never cut.
  Grid small(10, 10, true);
  auto wide = Tool(small);
  ASSERT_NE(wide->GetMesh(), nullptr);
  EXPECT_NE(wide->GetMesh()->GetOptions() & D3DXMESH_32BIT, 0u);
  ASSERT_TRUE(wide->Simplify(0.5f));
  // About 50 vertices would fit 16-bit indices, yet simplifying keeps the source's width.
  EXPECT_TRUE(wide->GetIndices()->Is32Bit());

  const CDspVertexElement elements[1] = {{0, 0, 0, 2, 0, 0}};
  CDspCustomVertices custom(4, 12, 1, elements, 0, 0);
  CDspStdIndices indices(6, 0);
  // Creation still returns a tool for this vertex layout, but one without a working copy: its
  // vertices are null and Simplify returns false.
  std::unique_ptr<CDspMeshTool> none(Main()->CreateMeshTool(&indices, &custom));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetVertices(), nullptr);
  EXPECT_FALSE(none->Simplify(0.5f));
}
