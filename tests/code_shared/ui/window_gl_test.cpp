// A window with a frame, a text button, a text and a picture rendered
// headless on the OpenGL device and compared with a reviewed golden image.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/element_style.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3dx9/image_codecs.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/ui/font_fixture.h"
#include "tests/code_shared/display/golden.h"

namespace {

// Makes its own textures and font on disk, brings up the global display on the GL device, draws
// one frame of a small window tree and reads the pixels back. SetUp creates the temporary folder
// and the display before the test body writes its files there, since the desktop loads them by
// path. The desktop lives in an inner scope that ends before the read-back, and TearDown then
// removes the display and the folder. The device, the desktop and the comparison share this size,
// so they change together.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

// The stream is a temporary whose destructor closes the file at the end of the statement, so the
// bytes are written out before a loader opens the path. Binary mode keeps newline bytes unchanged.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path.string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 32-bit TGA made from a texel function.
template <class Texel>
void WriteTga(const std::filesystem::path& path, uint32_t width, uint32_t height, Texel texel) {
  d3dx9::Image image;
  image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kA8R8G8B8, width, height, 1, 1);
  const d3dx9::LevelView level = image.Level(0, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t value = texel(x, y);
      // Rows lie rowPitch bytes apart, which may be more than 4 * width, so the offset uses the
      // pitch: texel (3, 2) starts at 2 * rowPitch + 12.
      std::memcpy(level.data + y * level.rowPitch + 4 * x, &value, 4);
    }
  std::vector<uint8_t> bytes;
  d3dx9::EncodeTga(image, bytes);
  WriteFile(path, bytes);
}

class UIWindowGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes with all its contents.
    m_folder = std::filesystem::temp_directory_path() / ("kst_ui_gl_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    // The factory goes in before CreateDevice so that the device comes from the GL implementation.
    // A failed assertion below skips the test body, but TearDown still runs.
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "no GL device";
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the display goes while its factory is still set, and the files go
    // last.
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
    std::filesystem::remove_all(m_folder);
  }
  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }

  std::filesystem::path m_folder;
};

TEST_F(UIWindowGl, a_window_with_a_button_text_and_a_picture_matches_its_golden_image) {
  // The fixture font's page: every glyph cell an outlined box in alpha.
  const std::filesystem::path page = m_folder / "page.tga";
  // A cell is 8 texels wide and 12 high, and columns 3 and 4 add a bar inside the outline. At (12,
  // 5), cx is 4, so the texel is opaque. Clear texels are white with zero alpha, so filtering at
  // an edge does not darken the colour.
  WriteTga(page, 256, 32, [](uint32_t x, uint32_t y) {
    const uint32_t cx = x % 8;
    return (y < 12 && (cx == 0 || cx == 7 || y == 0 || y == 11)) || (y >= 1 && y <= 10 && cx >= 3 && cx <= 4)
               ? 0xFFFFFFFFu
               : 0x00FFFFFFu;
  });
  Kit::JffFont font = ui_test::SmallFont();
  // The page path has to be set before WriteJff turns the font into bytes.
  font.pages = {page.string()};
  WriteFile(m_folder / "small.jff", Kit::WriteJff(font));
  WriteTga(m_folder / "button.tga", 8, 8,
           [](uint32_t x, uint32_t y) { return x == 0 || y == 0 || x == 7 || y == 7 ? 0xFF202020u : 0xFF5A6E8Cu; });
  // Red grows by 60 a column and green by 60 a row: texel (3, 1) is 0xFFB43C80. All 16 texels
  // differ, so a flipped picture would show.
  WriteTga(m_folder / "picture.tga", 4, 4,
           [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 60u) << 16 | (y * 60u) << 8 | 0x80u; });

  ASSERT_TRUE(Main()->BeginFrame());
  Main()->GetDeviceObject()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101418u, 1.0f, 0);
  {
    CUIDesktop desktop(CUIRect(0, 0, kWidth, kHeight), 2000, 200, 10, 10);
    desktop.AddFont((m_folder / "small.jff").string(), "small");
    desktop.AddTexture((m_folder / "button.tga").string(), "button");
    desktop.AddTexture((m_folder / "picture.tga").string(), "picture");
    // The style refers to the font by name and later to the button texture, so both are added to
    // the desktop first.
    CUIElementStyle* style = desktop.AddFontStyle("plain", "small");
    style->TextSize = 10;
    style->LineSpacing = 12;
    style->SetStateGradient(9, CUIColorGradient(CUIColor(0xFF808080u)));
    style->SetStateGradient(1, CUIColorGradient(CUIColor(0xFFE0C060u)));
    style->SetStateGradient(13, CUIColorGradient(2, CUIColor(0xFF4080FFu), CUIColor(0xFF204080u)));
    style->SetImage(0, desktop.FindTexture("button"), CUIRect(0, 0, 8, 8));

    auto* frame = new CUIWindowFrame(CUIRect(4, 4, 156, 116), style);
    desktop.AddChild(frame);
    auto* button = new CUIWindowTextButton(CUIRect(16, 16, 96, 40), style, 1, 0);
    button->SetText(u"AB x");
    button->HorizontalAlignment = 2;
    button->SetOptionFlag(UIE_NO_OVERLAY, true);
    frame->AddChild(button);
    auto* text = new CUIWindowTextView(CUIRect(16, 56, 140, 76), style);
    text->SetText(u"12,000 |C1|xx");
    text->VerticalAlignment = 0;
    frame->AddChild(text);
    auto* picture = new CUIWindowImageView(CUIRect(104, 16, 140, 52), style);
    picture->SetImage(desktop.FindTexture("picture"), CUIRect(0, 0, 4, 4));
    frame->AddChild(picture);
    desktop.Render(kWidth, kHeight);
  }
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Main()->GetDeviceObject());
  golden_test::ExpectGolden("window", pixels, kWidth, kHeight, 3);
}

}  // namespace
