// A live portrait's frame on the OpenGL device (headless): the portrait
// renders into its 170 x 170 target (expression logic, camera, clear, the
// demo mercenary's head drawn from the character bodies with a facial clip)
// and the interface shows that target as one quad; against the same frame
// showing a plain texture as that quad.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/client/demo_campaign.h"
#include "bench/client/demo_environment.h"
#include "client/interface/desktop.h"
#include "client/interface/live_portrait.h"
#include "code_shared/display/main.h"
#include "code_shared/display/post_render.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/display.h"
#include "rules/campaign/world_character.h"

namespace portrait_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kPortrait = 170;
constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kMercenary = "Brann Tolle";

// The demo's campaign begun, for its character bodies and a mercenary.
struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {
    if (!ready) return;
    ready = false;
    campaign = std::make_unique<CDemoBenchCampaign>(*this);
    if (!campaign->NewGame()) return;
    bodies = campaign->desktop->GetPortraitBodies();
    character = campaign->world->FindCharacter(kMercenary);
    ready = bodies != nullptr && character != nullptr && bodies->HasHead(*character);
  }
  ~Environment() { campaign.reset(); }

  std::unique_ptr<CDemoBenchCampaign> campaign;
  Client::Interface::CLivePortraitBodies* bodies = nullptr;
  const Logic::KS::CWorldCharacter* character = nullptr;
};

Environment& Shared() { return SharedDemoEnvironment<Environment>(); }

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
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("the demo mercenary's head is not there");
  Client::Interface::CLivePortrait portrait(kPortrait, kPortrait);
  portrait.SetLightingPreset(2);
  portrait.SetIdleExpression(0);
  portrait.SetCharacter(environment.bodies, *environment.character);
  Frame frame;
  for (auto _ : state) {
    portrait.Render(environment.bodies, kFrame);
    frame.Draw(portrait.GetTexture());
  }
  if (portrait.GetHeadCount() == 0) state.SkipWithError("the portrait drew no head");
}

void BaseTexturedQuadFrame(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("the demo did not start");
  CDspStdTexture texture(kPortrait, kPortrait, 0, 0);
  Frame frame;
  for (auto _ : state) frame.Draw(&texture);
}

}  // namespace portrait_bench

BENCHMARK(portrait_bench::OursLivePortraitFrame)->Name("ours/live_portrait_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(portrait_bench::BaseTexturedQuadFrame)->Name("base/live_portrait_frame")->Unit(benchmark::kMicrosecond);
