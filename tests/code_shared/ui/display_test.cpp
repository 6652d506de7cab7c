// The interface renderer on the recording device: batching, capacities,
// alpha, layer order and what one frame sends to the device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/display/texture.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/display_element.h"
#include "tests/code_shared/display/recorder_display.h"

namespace {

// Logs what the display asks of it, into a shared journal.
class JournalElement : public CUIDisplayElement {
 public:
  // The base constructor adds the element to the display's list, so tests need not do it. The
  // journal is held by reference and must outlive the element.
  JournalElement(CUIDisplay& display, std::vector<std::string>& journal, uint8_t layer)
      : CUIDisplayElement(display), m_journal(journal), m_layer(layer) {}
  // Called for every layer the display draws, including those this element did not mark, so an
  // element has to filter by layer itself.
  void RenderLayer(uint8_t layer, const float*, const float*) override {
    m_journal.push_back("element layer " + std::to_string(layer));
  }
  // Marking a layer makes the display visit it even when no image or glyph is queued there.
  uint8_t MarkLayers(uint8_t* used) override {
    used[m_layer] = 1;
    return m_layer;
  }
  // Runs once per Render before the first layer, while ResetFrame runs after the last.
  void FinishFrame() override { m_journal.push_back("finish"); }
  void ResetFrame() override { m_journal.push_back("reset"); }

 private:
  std::vector<std::string>& m_journal;
  uint8_t m_layer;
};

class UIDisplay : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Main()->BeginFrame());
  }

  static CUIRect Rect(int l, int t, int r, int b) { return CUIRect(l, t, r, b); }

  // The stream offsets of the frame's draws, in the order they were set.
  static std::vector<std::string> Draws() {
    std::vector<std::string> out;
    for (const std::string& entry : Device()->LogEntries("")) {
      // rfind with position 0 is a prefix test. Keeping only stream 0 bindings and draw calls lets
      // a test address them by a fixed index, whatever other state the frame sets between them.
      if (entry.rfind("SetStreamSource(0", 0) == 0 || entry.rfind("DrawIndexedPrimitive", 0) == 0 ||
          entry.rfind("DrawPrimitive", 0) == 0)
        out.push_back(entry);
    }
    return out;
  }
};

// A quad takes 4 vertices and 6 indices. 20000 text quads would exceed 16 bits, so the count is
// held to 65535 / 6 = 10922 quads: 10922 * 4 = 43688 vertices and 10922 * 6 = 65532 indices. The
// 2000 images fit as 8000 vertices, and 1500 lines take 2 vertices each.
TEST_F(UIDisplay, capacities_follow_the_larger_quad_count_held_to_16_bit_indices) {
  CUIDisplay desktop(20000, 2000, 1500, 3200);
  EXPECT_EQ(desktop.GetTextCapacity(), 43688u);
  EXPECT_EQ(desktop.GetImageCapacity(), 8000u);
  EXPECT_EQ(desktop.GetLineCapacity(), 3000u);
  EXPECT_EQ(desktop.GetIndexCount(), 65532u);
  CUIDisplay intro(1, 1, 1, 1);
  EXPECT_EQ(intro.GetTextCapacity(), 4u);
  EXPECT_EQ(intro.GetIndexCount(), 6u);
}

TEST_F(UIDisplay, two_quads_with_one_texture_share_one_batch_of_eight_vertices) {
  CDspStdTexture texture(16, 16, 0, 0);
  CUIDisplay display(100, 100, 10, 10);
  display.DrawImage(&texture, Rect(0, 0, 10, 10), Rect(0, 0, 16, 16), CUIColor(0xFFFFFFFFu), 1, 0, {});
  // Position is not part of the match: with equal texture, blend switch and layer, the quad
  // extends the batch already open.
  display.DrawImage(&texture, Rect(20, 0, 30, 10), Rect(0, 0, 16, 16), CUIColor(0xFFFFFFFFu), 1, 0, {});
  ASSERT_EQ(display.GetImageBatches().size(), 1u);
  EXPECT_EQ(display.GetImageBatches()[0].vertexCount, 8u);
  // Another blend switch, another batch.
  display.DrawImage(&texture, Rect(40, 0, 50, 10), Rect(0, 0, 16, 16), CUIColor(0xFFFFFFFFu), 0, 0, {});
  EXPECT_EQ(display.GetImageBatches().size(), 2u);

  // Dropping the setup calls leaves only what Render sends to be counted.
  Device()->ClearLog();
  display.Render(320, 240);
  // 8 vertices as 4 triangles (triangle list = 4).
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)"), 1u);
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"), 1u);
  EXPECT_TRUE(display.GetImageBatches().empty());
  // Render empties the batches and moves on to the next buffer index, so the next frame writes
  // elsewhere.
  EXPECT_EQ(display.GetBufferIndex(), 1u);
}

TEST_F(UIDisplay, empty_destinations_queue_nothing_and_vertices_carry_offset_and_scaled_alpha) {
  CUIDisplay display(10, 10, 10, 10);
  // Zero width, 5 to 5; the next call has an inverted height, 20 to 10. Neither may reach the
  // batch list.
  display.DrawImage(nullptr, Rect(5, 5, 5, 20), Rect(0, 0, 1, 1), CUIColor(0xFFFFFFFFu), 0, 0, {});
  display.DrawImage(nullptr, Rect(5, 20, 9, 10), Rect(0, 0, 1, 1), CUIColor(0xFFFFFFFFu), 0, 0, {});
  EXPECT_TRUE(display.GetImageBatches().empty());

  display.SetAlpha(0.5f);
  // Offset and alpha are applied while queuing, not at Render: x = 1 + 100 and 11 + 100, y = 2 +
  // 200 and 22 + 200, alpha 255 * 0.5 truncated to 0x7F. Texture coordinates take no offset.
  display.DrawImage(nullptr, Rect(1, 2, 11, 22), Rect(3, 4, 5, 6), CUIColor(0xFF102030u), 1, 0, CUIPoint{100, 200});
  const CUITextureVertex* v = display.GetImageVertices();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0].x, 101);
  EXPECT_EQ(v[0].y, 202);
  EXPECT_EQ(v[3].x, 111);
  EXPECT_EQ(v[3].y, 222);
  EXPECT_EQ(v[1].u, 5);
  EXPECT_EQ(v[2].v, 6);
  EXPECT_EQ(v[0].color.Value, 0x7F102030u);
}

// With room for a single quad, the second and third are dropped whole, and the batch stays at 4
// vertices instead of growing by a part of a quad. Lines follow the same rule; GetLineCount counts
// vertices, so 2 means one line.
TEST_F(UIDisplay, a_full_group_drops_whole_quads_and_the_frame_goes_on) {
  CUIDisplay display(1, 1, 1, 1);
  for (int i = 0; i < 3; ++i)
    display.DrawImage(nullptr, Rect(0, 0, 4, 4), Rect(0, 0, 1, 1), CUIColor(0xFFFFFFFFu), 0, 0, {});
  ASSERT_EQ(display.GetImageBatches().size(), 1u);
  EXPECT_EQ(display.GetImageBatches()[0].vertexCount, 4u);
  const CUILineVertex line[2] = {{0, 0, CUIColor(0xFFFFFFFFu)}, {10, 10, CUIColor(0xFFFFFFFFu)}};
  display.DrawLine(line, {});
  display.DrawLine(line, {});
  EXPECT_EQ(display.GetLineCount(), 2u);
}

// The quads are queued in order, so vertices 0 to 3 are the plain one, 4 to 7 the same rectangle
// rotated by zero, 8 to 11 the odd-sized one and 12 to 15 the quarter turn. The first two agree
// because 20 x 10 has whole half extents, 10 and 5.
TEST_F(UIDisplay, rotation_by_zero_matches_the_gradient_quad_but_for_truncated_half_extents) {
  CUIDisplay display(10, 10, 0, 0);
  const CUIColorGradient gradient(2, CUIColor(0xFF000000u), CUIColor(0xFFFFFFFFu));
  display.DrawImageGradient(nullptr, Rect(10, 10, 30, 20), Rect(0, 0, 8, 8), gradient, 0, 0, {});
  display.DrawImageRotated(nullptr, Rect(10, 10, 30, 20), Rect(0, 0, 8, 8), gradient, 0.0f, 0, 0, {});
  display.DrawImageRotated(nullptr, Rect(10, 10, 31, 21), Rect(0, 0, 8, 8), gradient, 0.0f, 0, 0, {});
  const CUITextureVertex* v = display.GetImageVertices();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, v[4 + i].x);
    EXPECT_EQ(v[i].y, v[4 + i].y);
    EXPECT_EQ(v[i].color, v[4 + i].color);
  }
  // 21 wide: centre 20, half extent 10.5 truncated to 10 on both sides.
  EXPECT_EQ(v[8].x, 10);
  EXPECT_EQ(v[9].x, 30);
  // A quarter turn of a 20 x 10 quad stands it on end around its centre
  // (20, 15); the rotated corners truncate toward zero, so the top-left
  // corner's -4.9999995 becomes -4.
  display.DrawImageRotated(nullptr, Rect(10, 10, 30, 20), Rect(0, 0, 8, 8), gradient, 1.5707964f, 0, 0, {});
  // Corner 0 lies at (-10, -5) from the centre and turns to about (-5, 10): 20 - 4 = 16 and 15 +
  // 10 = 25. Corner 3 mirrors it: 20 + 4 = 24 and 15 - 10 = 5.
  EXPECT_EQ(v[12].x, 16);
  EXPECT_EQ(v[12].y, 25);
  EXPECT_EQ(v[15].x, 24);
  EXPECT_EQ(v[15].y, 5);
}

TEST_F(UIDisplay, layers_draw_in_order_elements_then_images_then_text_and_lines_last) {
  std::vector<std::string> journal;
  CDspStdTexture texture(16, 16, 0, 0);
  CUIDisplay display(100, 100, 10, 10);
  JournalElement element(display, journal, 2);
  // The constructor has already registered the element; a second entry would journal each call
  // twice.
  display.AddElement(&element);  // listed once only
  EXPECT_EQ(display.GetElements().size(), 1u);

  const CUILineVertex line[2] = {{0, 0, CUIColor(0xFFFFFFFFu)}, {10, 10, CUIColor(0xFFFFFFFFu)}};
  // Queued in roughly the reverse of the expected drawing order, so that a renderer following the
  // queue would fail: the line comes first, and the image of layer 3 before that of layer 1.
  display.DrawLine(line, {});
  display.DrawGlyph(&texture, Rect(0, 0, 8, 8), Rect(0, 0, 8, 8), CUIColorGradient(CUIColor(0xFFFFFFFFu)),
                    CUIColor(0xFF000000u), 1, {});
  display.DrawImage(&texture, Rect(0, 0, 10, 10), Rect(0, 0, 16, 16), CUIColor(0xFFFFFFFFu), 1, 3, {});
  display.DrawImage(&texture, Rect(0, 0, 10, 10), Rect(0, 0, 16, 16), CUIColor(0xFFFFFFFFu), 1, 1, {});
  // The display passes its depth layer on to its elements at once. Setting it back to 0 leaves the
  // layers of the quads already queued as they were.
  display.SetDepthLayer(5);
  EXPECT_EQ(element.DepthLayer, 5);
  display.SetDepthLayer(0);

  Device()->ClearLog();
  display.Render(320, 240);
  // Layers 1 and 3 come from the images and the glyph, layer 2 from the element's mark alone.
  // Layer 0 is skipped because nothing uses it.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"finish", "element layer 1", "element layer 2", "element layer 3", "reset"}));
  const std::vector<std::string> draws = Draws();
  // Three quads give a binding and a draw each, 6 entries; the line adds a binding, a draw and the
  // final unbinding of the stream.
  ASSERT_EQ(draws.size(), 9u);
  // Layer 1: the image queued second (first vertex 4, 12 bytes each), then
  // the glyph (16 bytes, first vertex 0); layer 3: the image queued first.
  EXPECT_NE(draws[0].find(", 48, 12)"), std::string::npos) << draws[0];
  EXPECT_NE(draws[2].find(", 0, 16)"), std::string::npos) << draws[2];
  EXPECT_NE(draws[4].find(", 0, 12)"), std::string::npos) << draws[4];
  // Lines after every layer: one line list primitive (line list = 2).
  EXPECT_EQ(draws[6].rfind("SetStreamSource(0", 0), 0u);
  EXPECT_EQ(draws[7].rfind("DrawPrimitive(2, 0, 1)", 0), 0u) << draws[7];
  EXPECT_EQ(draws[8], "SetStreamSource(0, null, 0, 0)");
  EXPECT_EQ(element.BufferIndex, 1u);
  EXPECT_EQ(element.DepthLayer, 0);
}

TEST_F(UIDisplay, an_element_leaves_the_list_when_destroyed) {
  std::vector<std::string> journal;
  CUIDisplay display(10, 10, 0, 0);
  {
    // The inner scope destroys the element while the display lives on. A pointer left in the list
    // would be called by the Render below.
    JournalElement element(display, journal, 0);
    EXPECT_EQ(display.GetElements().size(), 1u);
  }
  EXPECT_TRUE(display.GetElements().empty());
  display.Render(320, 240);
  EXPECT_TRUE(journal.empty());
}

TEST_F(UIDisplay, batches_sort_by_layer_then_texture_then_blend) {
  CUIDisplay::Batch batch;
  batch.layer = 2;
  batch.blend = 1;
  // The layer fills the top byte and the blend switch the lowest bits, with the texture, unset
  // here, in between. Comparing keys as plain integers therefore sorts by layer first.
  EXPECT_EQ(CUIDisplay::BatchKey(batch), 0x0200000000000001ull);
}

}  // namespace
