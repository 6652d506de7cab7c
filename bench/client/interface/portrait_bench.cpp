// A live portrait's frame on the OpenGL device (headless): the portrait
// renders into its 170 x 170 target (expression logic, camera, clear, the
// head the bodies draw) and the interface shows that target as one quad;
// against the same frame showing a plain texture as that quad.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "client/interface/live_portrait.h"
#include "code_shared/display/main.h"
#include "code_shared/display/post_render.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/display.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace portrait_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kPortrait = 170;
constexpr float kFrame = 1.0f / 60.0f;

struct Environment {
  Environment() {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    SetDirect3DFactory(GlDirect3DCreate9);
    CDspDisplaySettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    ready = CreateDspMain(0, nullptr, nullptr, false) && CDspMain::Instance->CreateDevice(settings);
  }
  ~Environment() {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
  bool ready = false;
};

Environment& Shared() {
  static Environment environment;
  return environment;
}

// Bodies whose clips last a second and who have no head to draw: the
// portrait's own work is what the frame measures.
class Bodies final : public Client::Interface::CLivePortraitBodies {
 public:
  Client::Interface::CPortraitClip PickPortraitClip(int32_t, int32_t, int32_t, float) const override {
    return {this, 1.0f};
  }
  bool DrawHead(const Logic::KS::CWorldCharacter&, const Client::Interface::CPortraitClip&, float,
                const Client::Interface::CPortraitSkin&, CDspView&) override {
    return false;
  }
};

// The screen's frame: cleared, then the interface with one quad of the
// texture, as the dialog shows its portrait.
class Frame final : public CDspPostRender {
 public:
  Frame() : m_display(64, 64, 16, 16), m_view(CDspMain::Instance->CreateScreenView(4, 1)) {}
  ~Frame() override { m_view->Release(); }
  void Draw(CDspTexture* texture) {
    m_texture = texture;
    if (!CDspMain::Instance->BeginFrame()) return;
    if (m_view->Begin(1, true, true)) {
      m_view->Clear(3, 0);
      m_view->End(this, true);
    }
    CDspMain::Instance->EndFrame();
  }
  void Render(float width, float height) override {
    const CUIRect quad(100, 100, 100 + kPortrait, 100 + kPortrait);
    m_display.DrawImage(m_texture, quad, CUIRect(0, 0, kPortrait, kPortrait), CUIColor(0xFF808080u), 1, 0, CUIPoint{});
    m_display.Render(width, height);
  }

 private:
  CUIDisplay m_display;
  CDspView* m_view;
  CDspTexture* m_texture = nullptr;
};

void OursLivePortraitFrame(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("no OpenGL device");
  Client::Interface::CLivePortrait portrait(kPortrait, kPortrait);
  portrait.SetLightingPreset(2);
  portrait.SetIdleExpression(0);
  Bodies bodies;
  Frame frame;
  for (auto _ : state) {
    portrait.Render(&bodies, kFrame);
    frame.Draw(portrait.GetTexture());
  }
  if (portrait.GetRenderCount() == 0) state.SkipWithError("the portrait did not render");
}

void BaseTexturedQuadFrame(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("no OpenGL device");
  CDspStdTexture texture(kPortrait, kPortrait, 0, 0);
  Frame frame;
  for (auto _ : state) frame.Draw(&texture);
}

}  // namespace portrait_bench

BENCHMARK(portrait_bench::OursLivePortraitFrame)->Name("ours/live_portrait_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(portrait_bench::BaseTexturedQuadFrame)->Name("base/live_portrait_frame")->Unit(benchmark::kMicrosecond);
