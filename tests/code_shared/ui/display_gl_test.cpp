// The interface renderer's pixels on the headless OpenGL device: a plain
// colour quad, a textured quad with a gradient, a glyph picked from one
// channel of its page, and a line over all of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/display.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"

namespace {

constexpr int kSize = 64;

class UIDisplayGl : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = kSize;
    settings.height = kSize;
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "no GL device";
    ASSERT_TRUE(Main()->BeginFrame());
    Main()->GetDeviceObject()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  }
  void TearDown() override {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }

  static void Fill(CDspTexture& texture, uint32_t width, uint32_t height, uint32_t (*texel)(uint32_t, uint32_t)) {
    CDspTextureLock lock;
    ASSERT_TRUE(texture.Lock(lock, false));
    for (uint32_t y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.data) + y * lock.pitch);
      for (uint32_t x = 0; x < width; ++x) row[x] = texel(x, y);
    }
    texture.Unlock();
  }

  static void ExpectNear(uint32_t pixel, uint32_t rgb, int tolerance, const char* what) {
    for (int shift : {0, 8, 16}) {
      const int got = static_cast<int>((pixel >> shift) & 0xFF);
      const int want = static_cast<int>((rgb >> shift) & 0xFF);
      EXPECT_LE(std::abs(got - want), tolerance) << what << std::hex << ": 0x" << pixel << " for 0x" << rgb;
    }
  }
};

TEST_F(UIDisplayGl, quads_glyphs_and_lines_land_on_their_pixels) {
  CDspStdTexture picture(4, 4, 0, 0);
  Fill(picture, 4, 4, [](uint32_t, uint32_t) { return 0xFF4080C0u; });
  // A font page whose green channel holds a solid glyph and red nothing.
  CDspStdTexture page(8, 8, 0, 0);
  Fill(page, 8, 8, [](uint32_t, uint32_t) { return 0x0000FF00u; });

  CUIDisplay display(16, 16, 4, 0);
  // Colour x 2 without a texture.
  display.DrawImage(nullptr, CUIRect(0, 0, 16, 16), CUIRect(0, 0, 0, 0), CUIColor(0xFF402010u), 0, 0, {});
  // Texel x colour x 2: 0x80 leaves the texel as it is.
  display.DrawImageGradient(&picture, CUIRect(16, 0, 32, 16), CUIRect(0, 0, 4, 4),
                            CUIColorGradient(CUIColor(0xFF808080u)), 0, 0, {});
  // The glyph's second colour picks the green channel: fully covered.
  display.DrawGlyph(&page, CUIRect(32, 0, 48, 16), CUIRect(0, 0, 8, 8), CUIColorGradient(CUIColor(0xFF204060u)),
                    CUIColor(0x0000FF00u), 0, {});
  // The same page through its red channel: nothing shows (alpha test).
  display.DrawGlyph(&page, CUIRect(48, 0, 64, 16), CUIRect(0, 0, 8, 8), CUIColorGradient(CUIColor(0xFF204060u)),
                    CUIColor(0x00FF0000u), 0, {});
  // A horizontal line through row 40, drawn above everything.
  const CUILineVertex line[2] = {{0, 40, CUIColor(0xFFFFFFFFu)}, {64, 40, CUIColor(0xFFFFFFFFu)}};
  display.DrawLine(line, {});
  display.Render(kSize, kSize);

  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Main()->GetDeviceObject());
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kSize + x)]; };
  ExpectNear(at(8, 8), 0x804020u, 1, "mono quad");
  ExpectNear(at(0, 0), 0x804020u, 1, "mono quad corner");
  ExpectNear(at(24, 8), 0x4080C0u, 2, "textured quad");
  ExpectNear(at(40, 8), 0x4080C0u, 1, "glyph");
  ExpectNear(at(56, 8), 0x000000u, 0, "glyph of an empty channel");
  ExpectNear(at(8, 20), 0x000000u, 0, "below the quads");
  int lit = 0;
  for (int y = 38; y <= 42; ++y) lit += (at(30, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
  EXPECT_EQ(lit, 1) << "the line covers one row";
}

}  // namespace
