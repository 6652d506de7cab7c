// Video and 3D-quad display elements on the recording device: batching,
// layers, rotation of the texture window and what a video quad sends.

#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/display_elements.h"
#include "tests/code_shared/display/recorder_display.h"

namespace {

class UIDisplayElements : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Main()->BeginFrame());
  }
  // Fills a unit quad in the corner order the tests rely on: bit 0 of the index is x and bit 1 is
  // y, giving (0,0), (1,0), (0,1), (1,1).
  static void Quad(CUITextureVertex3D* v) {
    for (int i = 0; i < 4; ++i)
      v[i] = {static_cast<float>(i & 1),
              static_cast<float>(i >> 1),
              1.0f,
              CUIColor(0xFFFFFFFFu),
              CUIColor(0xFFFFFFFFu),
              0,
              0};
  }
};

TEST_F(UIDisplayElements, three_d_quads_share_a_batch_until_a_threshold_quad_comes_between) {
  CDspStdTexture texture(8, 8, 0, 0);
  CUIDisplay display(10, 10, 0, 0);
  // Constructing the element is enough to register it: Render below draws it without an AddElement
  // call. Declared after the display, it is also destroyed first.
  CUIDisplayQuad3DElement element(display, 10);
  CUITextureVertex3D v[4];
  Quad(v);
  element.AddQuad(&texture, v, 1, 0);
  element.AddQuad(&texture, v, 1, 0);
  ASSERT_EQ(element.GetBatches().size(), 1u);
  EXPECT_EQ(element.GetBatches()[0].vertexCount, 8u);
  // This quad gets a batch of kind 1. The ordinary quad after it has the same texture and
  // arguments as the first two but may not join their batch, as that would draw it ahead of this
  // one; hence three batches.
  element.AddTransQuad(&texture, v, 0);
  element.AddQuad(&texture, v, 1, 0);
  EXPECT_EQ(element.GetBatches().size(), 3u);
  EXPECT_EQ(element.GetBatches()[1].kind, 1);

  Device()->ClearLog();
  display.Render(320, 240);
  // The merged batch sends 2 quads as 8 vertices and 4 triangles; the other two batches send 4
  // vertices and 2 triangles each.
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)"), 1u);
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"), 2u);
  EXPECT_TRUE(element.GetBatches().empty());
}

TEST_F(UIDisplayElements, a_rotated_texture_window_turns_about_its_pivot_and_the_quad_stays) {
  CUIDisplay display(10, 10, 0, 0);
  CUIDisplayQuad3DElement element(display, 10);
  const float destination[4] = {0.1f, 0.2f, 0.5f, 0.6f};
  const CUIRect source(10, 20, 40, 60);
  // The pivot lies far outside the source window, so any stray offset at angle 0 would show in the
  // corners checked below.
  element.DrawRotated(nullptr, destination, source, CUIColor(0xFF00FF00u), 0, 0, CUIPoint{99, -7}, 0.0f);
  element.DrawRotated(nullptr, destination, source, CUIColor(0xFF00FF00u), 0, 0, CUIPoint{10, 20}, 1.5707964f);
  // Quads lie back to back, four vertices each: v[0] to v[3] are unrotated, v[4] to v[7] are the
  // quarter turn.
  const CUITextureVertex3D* v = element.GetVertices();
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v[1].u, 40.0f);  // angle 0: the source corners, whatever the pivot
  EXPECT_FLOAT_EQ(v[1].v, 20.0f);
  EXPECT_FLOAT_EQ(v[3].u, 40.0f);
  EXPECT_FLOAT_EQ(v[3].v, 60.0f);
  // A quarter turn about the top-left corner: corner 1 to (left, top - width).
  EXPECT_NEAR(v[5].u, 10.0f, 1e-4f);
  EXPECT_NEAR(v[5].v, 20.0f - 30.0f, 1e-4f);
  // Only u and v turn. Corner 0 of both quads keeps the destination's left and top, and corner 3
  // keeps the colour passed in.
  for (int i : {0, 4}) {
    EXPECT_FLOAT_EQ(v[i].x, 0.1f);
    EXPECT_FLOAT_EQ(v[i].y, 0.2f);
    EXPECT_EQ(v[i + 3].color2.Value, 0xFF00FF00u);
  }
}

TEST_F(UIDisplayElements, a_video_quad_lands_on_its_layer_and_gets_its_first_factor_raised_without_a_mask) {
  CDspStdTexture frame(16, 16, 0, 0);
  CUIDisplay display(10, 10, 0, 0);
  CUIDisplayVideoElement video(display, 10);
  // The display's depth layer is added to the quad's own layer: 4 + 2 = 6.
  display.SetDepthLayer(4);
  const CUIVideoVertex corners[4] = {{0, 0, 1, 0, 1}, {1, 0, 1, 1, 1}, {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}};
  const float first[4] = {0, 0, 0, 0};
  const float second[4] = {1, 1, 1, 1};
  video.AddRGBQuad(&frame, nullptr, corners, first, second, 5, 2, CUIPoint{});
  video.AddRGBQuad(&frame, nullptr, corners, first, second, 5, 2, CUIPoint{});
  ASSERT_EQ(video.GetBatches().size(), 2u);  // never merged
  EXPECT_EQ(video.GetBatches()[0].layer, 6);
  // One flag per possible uint8_t layer; the element marks those it uses.
  uint8_t used[256] = {};
  EXPECT_EQ(video.MarkLayers(used), 6);

  Device()->ClearLog();
  display.Render(320, 240);
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"), 2u);
  // The record of shader variant 0 tells which constant register each parameter occupies. A
  // register holds four floats, hence the * 4 when indexing the device's constants.
  CShdPS_RGBQuad shader;
  shader.Select(0, nullptr);
  const int32_t* record = shader.GetCurrentRecord();
  ASSERT_NE(record, nullptr);
  const float* constants = Device()->PixelConstants();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(constants[record[2] * 4 + i], 1.0f);  // first factor + 1
    EXPECT_EQ(constants[record[0] * 4 + i], 0.0f);  // a colour texture: no bias
  }
}

TEST_F(UIDisplayElements, quad_vertices_hold_28_bytes_each) {
  CUITextureVertices3D vertices(4, 0);
  // Three floats, two packed colours and two texture coordinates, 4 bytes each, make 28; 4
  // vertices * 28 = 112.
  EXPECT_EQ(vertices.GetStride() * vertices.GetCount(), 112u);
  EXPECT_EQ(vertices.GetFormat(), 0x38001u);
}

}  // namespace
