/*
 * Presents single frames for screens that draw outside the run loop, and implements the loading
 * screen that shows progress as a row of dots. Redraw advances the timer and the services that
 * need it, fills the desktop's display with background, dots and title, and hands itself to
 * PresentScreenFrame. That passes the screen to the view's End, and Render draws the prepared
 * display with the fade on top.
 */
#include "client/loading_screen.h"

#include "client/game_application.h"
#include "client/interface/desktop.h"
#include "client/screen_fader.h"
#include "client/statistics_adaptor.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/display.h"
#include "presentation/audio_manager.h"

namespace loading_screen {

constexpr const char* kFont = "universe";
constexpr int32_t kTitleSize = 44;
constexpr int32_t kDotSize = 14;
constexpr uint16_t kFallback = 63;
constexpr size_t kNameBuffer = 512;
// The background keeps this fixed size, while the dots and the title are placed from the size of
// the view's target.
const CUIRect kBackgroundRect(0, 0, 1920, 1080);

}  // namespace loading_screen

namespace Client {

void PresentScreenFrame(CDspView* view, CDspPostRender* screen) {
  CDspMain* main = CDspMain::Instance;
  // The null tests come before BeginFrame, so no frame is opened that would not be ended.
  if (main == nullptr || view == nullptr || !main->BeginFrame()) return;
  if (view->Begin(1, true, true)) {
    view->Clear(DspClearColor, 0);
    view->End(screen, true);
  }
  // The frame was begun, so it is ended even when the view could not begin and nothing was drawn.
  main->EndFrame();
}

// The desktop is required, because the font and the display that both text outputs draw to come
// from it. Redraw checks the view, fader, audio and network for null, so each of these may be left
// out.
CLoadingScreen::CLoadingScreen(CDspView* view, CScreenFader* fader, Interface::CDesktop* desktop,
                               Game::KS::CAudioManager* audio, CNetwork* network)
    : m_network(network), m_view(view), m_fader(fader), m_desktop(desktop), m_audio(audio) {
  CUIFont* font = desktop->FindFont(loading_screen::kFont);
  m_title = std::make_unique<CUIFontOutput>(&desktop->GetDisplay(), font, loading_screen::kTitleSize,
                                            loading_screen::kFallback);
  m_dots = std::make_unique<CUIFontOutput>(&desktop->GetDisplay(), font, loading_screen::kDotSize,
                                           loading_screen::kFallback);
  CBaseStateReport::Instance().Register(this, "loading", [this](CBaseStateReport::CLines& lines) {
    // Only the frames the screen draws itself: it stays for the whole run.
    if (m_endingFrame) lines.Add("loading", m_redraws, static_cast<int32_t>(GetTotal() * 100.0f));
  });
}

CLoadingScreen::~CLoadingScreen() { CBaseStateReport::Instance().Unregister(this); }

void CLoadingScreen::SetBackground(const std::string& name) {
  // Asking for the current background again keeps its texture instead of loading it anew.
  if (name == m_backgroundName) return;
  // The old texture is let go first, so the two are not held by this screen at the same time.
  m_background.reset();
  // The name takes at most 511 characters.
  const std::string texture = "loading_" + name.substr(0, loading_screen::kNameBuffer - 1);
  m_background = std::make_unique<CDspStdTexture>(texture, 0, 0u, static_cast<CDspTextureFormat>(26));
  m_backgroundName = name;
}

void CLoadingScreen::Redraw() {
  ++m_redraws;
  CUIDisplay& display = m_desktop->GetDisplay();
  display.Clear();
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Update();
  const auto step = static_cast<float>(timer->m_frameTime);
  // The network, the window messages and the audio get their turn here, because a redraw stands in
  // for a frame of the run loop.
  if (m_network != nullptr) m_network->Update(step);
  PumpMessages();
  if (m_audio != nullptr) m_audio->Update(step, CMatVector3(0.0f, 0.0f, 0.0f));
  if (m_background != nullptr)
    display.DrawImage(m_background.get(), loading_screen::kBackgroundRect, loading_screen::kBackgroundRect,
                      CUIColor(kBackgroundColor), 1, 0, CUIPoint{});
  // Without a view the desktop's own size places the dots and the title.
  const int32_t width =
      m_view != nullptr ? static_cast<int32_t>(m_view->GetTargetWidth()) : m_desktop->GetRect().Width();
  const int32_t height =
      m_view != nullptr ? static_cast<int32_t>(m_view->GetTargetHeight()) : m_desktop->GetRect().Height();
  // The conversion cuts off the fraction, so a dot appears only once its full share of the
  // progress is reached.
  const auto dots = static_cast<int32_t>(GetTotal() * static_cast<float>(kDots));
  for (int32_t i = 0; i < dots; ++i) {
    // The row grows leftwards from the right edge in steps of 5: at a width of 1920 the first dot
    // lies between 1910 and 1915, the second between 1905 and 1910.
    m_dots->PrintAligned(u".", CUIRect(width - 10 - 5 * i, height - 38, width - 5 - 5 * i, height - 8), 1, 1);
  }
  m_title->Colors[0] = CUIColorGradient(CUIColor(kTitleColor));
  // The title sits at the lower left, measured from the bottom: at a height of 1080 its box runs
  // from 1014 to 1044.
  m_title->PrintAligned(m_desktop->GetText(Interface::CDesktop::kMainTexts, kTitleText),
                        CUIRect(80, height - 66, 280, height - 36), 0, 1);
  if (m_fader != nullptr) m_fader->Update(step);
  PresentScreenFrame(m_view, this);
  // A redraw ends a frame as the run loop's frames do.
  if (CGameApplication* application = CGameApplication::Instance()) {
    // The flag is set only around this call, so frames ended by others, such as the level loading
    // screen, add no "loading" line.
    m_endingFrame = true;
    application->EndOfFrame(this);
    m_endingFrame = false;
  }
}

void CLoadingScreen::Render(float width, float height) {
  m_desktop->GetDisplay().Render(width, height);
  if (m_fader != nullptr) m_fader->Render(m_view);
}

}  // namespace Client
