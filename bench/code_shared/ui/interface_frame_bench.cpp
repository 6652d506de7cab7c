// One interface frame of 2,000 elements with text (a desktop of text views,
// each printing a short label through its style's font output, then the
// display's sorting and draws) against the same number of glyph quads queued
// straight into one batch and drawn. The device is the recorder with its
// log off.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/ui/font_fixture.h"
#include "tools/jff/jff_writer.h"

namespace interface_frame_bench {

constexpr int kElements = 2000;
const char16_t kLabel[] = u"AB x 12";  // six glyphs and a space

struct Display {
  Display() {
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 1280;
    settings.height = 720;
    CDspMain::Instance->CreateDevice(settings);
    static_cast<RecorderDevice9*>(static_cast<CDspMainDX9*>(CDspMain::Instance)->GetDeviceObject())->SetLogging(false);
  }
  ~Display() {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
};

std::unique_ptr<CUIFont> MakeFont() {
  static const std::vector<uint8_t> bytes = Kit::WriteJff(ui_test::SmallFont());
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return std::make_unique<CUIFont>(stream, false);
}

void ElementsWithText(benchmark::State& state) {
  Display display;
  std::unique_ptr<CUIFont> font = MakeFont();
  CUIDesktop desktop(CUIRect(0, 0, 1280, 720), 20000, 2000, 1500, 3200);
  CUIElementStyle style(font.get(), &desktop.GetDisplay());
  style.TextSize = 10;
  for (int i = 0; i < kElements; ++i) {
    const int x = (i % 20) * 64;
    const int y = (i / 20) * 7;
    auto* view = new CUIWindowTextView(CUIRect(x, y, x + 64, y + 7), &style);
    view->SetText(kLabel);
    desktop.AddChild(view);
  }
  for (auto _ : state) {
    static_cast<CDspMainDX9*>(CDspMain::Instance)->BeginFrame();
    desktop.Render(1280, 720);
  }
}

void OneBatch(benchmark::State& state) {
  Display display;
  CDspStdTexture page(256, 32, 0, 0);
  CUIDisplay ui(20000, 2000, 1500, 3200);
  const CUIColorGradient white(CUIColor(0xFFFFFFFFu));
  for (auto _ : state) {
    static_cast<CDspMainDX9*>(CDspMain::Instance)->BeginFrame();
    for (int i = 0; i < kElements; ++i) {
      const int x = (i % 20) * 64;
      const int y = (i / 20) * 7;
      for (int g = 0; g < 6; ++g)
        ui.DrawGlyph(&page, CUIRect(x + g * 10, y, x + g * 10 + 8, y + 12), CUIRect(0, 0, 8, 12), white,
                     CUIColor(0xFF000000u), 0, CUIPoint{});
    }
    ui.Render(1280, 720);
  }
}

BENCHMARK(ElementsWithText)->Name("ours/interface_frame_2000_elements")->Unit(benchmark::kMicrosecond);
BENCHMARK(OneBatch)->Name("base/interface_frame_2000_elements")->Unit(benchmark::kMicrosecond);

}  // namespace interface_frame_bench
