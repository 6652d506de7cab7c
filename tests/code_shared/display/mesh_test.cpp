// Meshes, stored static meshes and mesh grids on the recording device.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "recorder_display.h"
#include "tools/scene_resource/mesh_writer.h"

namespace mesh_test {

using Kit::SceneResource::StoredMesh;
using Kit::SceneResource::StoredStream;
using Kit::SceneResource::WriteStoredMesh;

// A material of `passes` passes that records what the mesh told it.
class PassMaterial : public CDspMaterial {
 public:
  // The default request 0x1 touches just one of the quad's two streams. Bind hands this value back
  // unchanged.
  explicit PassMaterial(int32_t passes, uint32_t request = 0x1) : CDspMaterial(0), Passes(passes), Request(request) {}
  uint16_t GetTypeCode() const override { return DspTypeCode('t', 't'); }
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return Request; }
  // Passes are accepted while pass is below Passes, so a mesh counting up from 0 gets exactly
  // Passes of them: with 3, passes 0, 1 and 2 succeed and 3 ends the loop.
  bool SetupPass(CDspView&, CDspContext&, int32_t pass) override { return pass < Passes; }
  // Ends counts calls across renders, while Extra holds just the flag of the latest call.
  void EndPasses(int32_t, bool extra) override {
    ++Ends;
    Extra = extra;
  }
  int32_t Passes;
  uint32_t Request;
  int32_t Ends = 0;
  bool Extra = false;
};

// Builds a stored mesh with a position stream and a skin stream. The index list is fixed at
// corners 0 to 3, so pass at least 4 vertices or replace the indices afterwards.
StoredMesh Quad(uint32_t vertices = 4) {
  StoredMesh mesh;
  mesh.vertexCount = vertices;
  mesh.indices = {0, 1, 2, 0, 2, 3};
  StoredStream xyz;
  xyz.format = 0x00000001u;
  xyz.stride = 12;
  xyz.data.resize(vertices * 12u);
  for (uint32_t v = 0; v < vertices; ++v) {
    // The low bit gives x and the remaining bits give y, so vertices 0 to 3 are (0,0), (1,0),
    // (0,1) and (1,1). Larger counts keep climbing in y, outside the unit box set below.
    const float p[3] = {static_cast<float>(v & 1), static_cast<float>(v >> 1), 0.0f};
    std::memcpy(xyz.data.data() + v * 12u, p, 12);
  }
  mesh.streams.push_back(xyz);
  StoredStream skin;
  skin.format = 0x0000000Cu;
  skin.stride = 8;
  skin.data.resize(vertices * 8u);
  // Vertex 0 alone gets skin data: byte 0 is read back as weight 1.0 (255 / 255) and byte 4 as
  // bone 3. The other vertices stay zero.
  skin.data[0] = 255;
  skin.data[4] = 3;
  mesh.streams.push_back(skin);
  mesh.box = {0, 0, 0, 1, 1, 0};
  return mesh;
}

std::vector<uint8_t> Bytes(const StoredMesh& mesh) {
  CBaseMemoryStreamOut out;
  WriteStoredMesh(out, mesh);
  // The written bytes are copied out because the buffer belongs to the local stream; GetPosition
  // marks where the written data ends.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

class Meshes : public dsp_test::RecorderScreenView {
 protected:
  // The stream reads from the caller's bytes and dies on return, and callers often pass a
  // temporary. The mesh must therefore take what it needs while it is being constructed.
  std::unique_ptr<CDspStaticMesh> Read(const std::vector<uint8_t>& bytes) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    return std::make_unique<CDspStaticMesh>(in);
  }

  CDspContext m_context;
};

}  // namespace mesh_test

using mesh_test::Bytes;
using mesh_test::Meshes;
using mesh_test::PassMaterial;
using mesh_test::Quad;
using mesh_test::StoredMesh;

TEST_F(Meshes, MultipassDrawsTurnFogOffBetweenPassesAndTellEndPasses) {
  auto mesh = Read(Bytes(Quad()));
  ASSERT_TRUE(mesh->IsValid()) << mesh->GetError();
  PassMaterial three(3);
  // The log keeps growing, so draws are measured against this starting count: 3 after the first
  // render, then 3 + 1 = 4 after the second.
  const size_t before = Count("DrawIndexedPrimitive(");
  mesh->Render(*m_view, m_context, three, nullptr);
  EXPECT_EQ(Count("DrawIndexedPrimitive(") - before, 3u);
  // EndPasses comes once per render rather than once per pass, and its flag is true only when more
  // than one pass was drawn.
  EXPECT_EQ(three.Ends, 1);
  EXPECT_TRUE(three.Extra);

  PassMaterial one(1);
  mesh->Render(*m_view, m_context, one, nullptr);
  EXPECT_EQ(Count("DrawIndexedPrimitive(") - before, 4u);
  EXPECT_FALSE(one.Extra);

  // Dynamic data overrides the primitive count.
  CDspMaterialDynamicData data(0, 0, 0, 0);
  // The quad's six indices make two triangles, so a logged count of 1 can only come from the
  // override.
  data.DrawCountOverride = 1;
  mesh->Render(*m_view, m_context, one, &data);
  // A match at position 0 makes rfind a prefix test. The arguments are triangle list, base vertex
  // 0, lowest index 0, 4 vertices, start index 0 and 1 primitive.
  EXPECT_EQ(Device()->LogEntries("DrawIndexedPrimitive(").back().rfind("DrawIndexedPrimitive(4, 0, 0, 4, 0, 1)", 0), 0u)
      << Device()->LogEntries("DrawIndexedPrimitive(").back();
}

TEST_F(Meshes, DeclarationCacheBindsOnlyTheStreamsARequestNeeds) {
  auto mesh = Read(Bytes(Quad()));
  uint32_t streams = 0;
  const int32_t first = mesh->GetStreamDeclaration(0x1, streams);
  EXPECT_EQ(streams, 1u);
  EXPECT_GE(first, 0);
  // Repeating a request must return the same declaration without adding a cache entry.
  EXPECT_EQ(mesh->GetStreamDeclaration(0x1, streams), first);
  EXPECT_EQ(mesh->GetDeclarationCacheSize(), 1u);
  // 0xD is 0x1 | 0xC, the formats of both streams together, so two streams are bound and a second
  // entry is cached.
  mesh->GetStreamDeclaration(0xD, streams);
  EXPECT_EQ(streams, 2u);
  EXPECT_EQ(mesh->GetDeclarationCacheSize(), 2u);
}

TEST_F(Meshes, StoredMeshSwitchesToThirtyTwoBitIndicesAtSixtyFiveThousandFiveHundredThirtySix) {
  for (uint32_t vertices : {65535u, 65536u}) {
    StoredMesh stored = Quad(vertices);
    // The last index names the last vertex, which tests the top of the range: 65534 for the narrow
    // mesh and 65535 for the wide one.
    stored.indices = {0, 1, vertices - 1};
    auto mesh = Read(Bytes(stored));
    ASSERT_TRUE(mesh->IsValid()) << mesh->GetError();
    EXPECT_EQ(mesh->GetIndices()->Is32Bit(), vertices == 65536u);
    EXPECT_EQ(mesh->GetVertexCount(), vertices);
    PassMaterial one(1);
    mesh->Render(*m_view, m_context, one, nullptr);
    EXPECT_EQ(Device()
                  ->LogEntries("DrawIndexedPrimitive(")
                  .back()
                  .rfind("DrawIndexedPrimitive(4, 0, 0, " + std::to_string(vertices) + ", 0, 1)", 0),
              0u);
    CDspMeshGeometry geometry;
    // Geometry is extracted only from 16-bit meshes. A refusal returns false and leaves both
    // arrays empty.
    EXPECT_EQ(mesh->ExtractGeometry(geometry), vertices == 65535u);
    if (vertices == 65535u) {
      ASSERT_EQ(geometry.indices.GetCount(), 3u);
      EXPECT_EQ(geometry.indices[2], 65534);
      ASSERT_EQ(geometry.points.GetCount(), vertices);
      // Vertex 3 is (3 & 1, 3 >> 1) = (1, 1). The stream stores three floats, so w = 1 is filled
      // in on extraction.
      EXPECT_EQ(geometry.points[3].x, 1.0f);
      EXPECT_EQ(geometry.points[3].y, 1.0f);
      EXPECT_EQ(geometry.points[3].w, 1.0f);
    } else {
      EXPECT_EQ(geometry.indices.GetCount(), 0u);
      EXPECT_EQ(geometry.points.GetCount(), 0u);
    }
  }
}

TEST_F(Meshes, BlendDataAndPrimitiveCountsFromArrays) {
  auto mesh = Read(Bytes(Quad()));
  CDspArray<CDspSkinRecord, true> blend;
  ASSERT_TRUE(mesh->ExtractBlendData(blend));
  ASSERT_EQ(blend.GetCount(), 4u);
  EXPECT_FLOAT_EQ(blend[0].weights[0], 1.0f);
  EXPECT_EQ(blend[0].weights[1], 0.0f);
  EXPECT_EQ(blend[0].bones[0], 3u);

  const float box[6] = {0, 0, 0, 1, 1, 1};
  // The 300 indices are consumed in threes, twos or ones: 300 / 3 = 100, 300 / 2 = 150 and 300 / 1
  // = 300. Type 1 yields no primitives.
  const struct {
    int32_t type;
    uint32_t primitives;
  } cases[] = {{0, 100}, {2, 150}, {3, 300}, {1, 0}};
  for (const auto& c : cases) {
    CDspStaticMesh fromArrays(box, new CDspStdIndices(300, 0), new CDspSimpleVertices(4, 0), nullptr, -1, -1, true,
                              c.type);
    EXPECT_EQ(fromArrays.GetPrimitiveCount(), c.primitives) << c.type;
    EXPECT_EQ(fromArrays.GetStreamCount(), 1u);
    EXPECT_EQ(fromArrays.GetVertexCount(), 4u);
  }
}

TEST_F(Meshes, DamagedStoredMeshesAreRefusedWithAMessage) {
  StoredMesh five = Quad();
  // Two streams plus three copies make five, one of the three kinds of damage tried here.
  for (int i = 0; i < 3; ++i) five.streams.push_back(five.streams[0]);
  StoredMesh unknown = Quad();
  unknown.streams[1].format = 0x12345678u;
  StoredMesh outside = Quad();
  // With four vertices the highest valid index is 3, so 4 is the smallest value out of range.
  outside.indices[4] = 4;
  for (const StoredMesh& bad : {five, unknown, outside}) {
    auto mesh = Read(Bytes(bad));
    EXPECT_FALSE(mesh->IsValid());
    EXPECT_FALSE(mesh->GetError().empty());
    EXPECT_EQ(mesh->GetIndices(), nullptr);
    PassMaterial one(1);
    mesh->Render(*m_view, m_context, one, nullptr);  // draws nothing, no crash
  }
  const std::vector<uint8_t> good = Bytes(Quad());
  // Tries every proper prefix, the empty one included, so a file cut at any byte has to be
  // refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    auto mesh = Read(std::vector<uint8_t>(good.begin(), good.begin() + cut));
    EXPECT_FALSE(mesh->IsValid()) << cut;
  }
}

TEST_F(Meshes, GridListsRoundRowsAndAlternateDiagonals) {
  CDspMeshGrids grids(4096, 8);
  EXPECT_EQ(grids.Find(17, 1), nullptr);
  // Rows round up to a multiple of 8: 5 becomes 8, giving 16 x 8 cells x 6 indices = 768. Requests
  // for 3, 5 or 8 rows then share one list, while 9 and 12 share the 16-row one.
  ASSERT_TRUE(grids.Prepare(16, 5));
  CDspStdIndices* eight = grids.Find(16, 5);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->GetCount(), 768u);
  ASSERT_TRUE(grids.Prepare(16, 8));
  EXPECT_EQ(grids.Find(16, 8), eight);
  ASSERT_TRUE(grids.Prepare(16, 9));
  EXPECT_EQ(grids.Find(16, 3), eight);
  CDspStdIndices* sixteen = grids.Find(16, 12);
  ASSERT_NE(sixteen, nullptr);
  EXPECT_NE(sixteen, eight);
  EXPECT_EQ(sixteen->GetCount(), 16u * 16u * 6u);

  void* data = nullptr;
  ASSERT_TRUE(eight->Lock(data));
  const auto* indices = static_cast<const uint16_t*>(data);
  const uint16_t c = 16;
  // Copied before Unlock, since the locked pointer must not be read afterwards.
  const std::vector<uint16_t> firstCells(indices, indices + 12);
  eight->Unlock();
  // A row holds 17 vertices, so the next one starts at c + 1. Cell 0 is split along 1-17 and cell
  // 1 along 1-19, which flips the diagonal.
  EXPECT_EQ(firstCells, (std::vector<uint16_t>{0, 1, static_cast<uint16_t>(c + 1), 1, static_cast<uint16_t>(c + 2),
                                               static_cast<uint16_t>(c + 1), 1, 2, static_cast<uint16_t>(c + 3), 1,
                                               static_cast<uint16_t>(c + 3), static_cast<uint16_t>(c + 2)}));

  // Rows that round past 255, or more vertices than the stream, are refused.
  EXPECT_FALSE(grids.Prepare(4, 250));
  // 200 rows need no rounding, but 256 x 201 = 51,456 vertices exceed the 4096 in the stream. The
  // call before fails on rows alone, 250 rounding to 256.
  EXPECT_FALSE(grids.Prepare(255, 200));

  void* stream = nullptr;
  ASSERT_TRUE(grids.GetStream()->Lock(stream));
  // 10.05 truncates to 10, the float's own place in the stream.
  EXPECT_FLOAT_EQ(static_cast<const float*>(stream)[10], 10.05f);
  grids.GetStream()->Unlock();

  // Two cells by one give 3 x 2 = 6 vertices and 2 x 2 = 4 triangles. At 0.5 a cell, x reaches 1.0
  // and the single row runs to z = -0.5. No list was prepared for this size beforehand, yet the
  // grid must have one.
  CDspMeshGrid grid(grids, 2, 1, 0.5f);
  EXPECT_EQ(grid.GetVertexCount(), 6u);
  EXPECT_EQ(grid.GetPrimitiveCount(), 4u);
  EXPECT_FLOAT_EQ(grid.GetBoundingBox().min.z, -0.5f);
  EXPECT_FLOAT_EQ(grid.GetBoundingBox().max.x, 1.0f);
  EXPECT_NE(grid.GetIndices(), nullptr);
  EXPECT_EQ(grid.GetVertices(3), grids.GetStream());
}
