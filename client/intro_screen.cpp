/*
 * Plays a fixed run of videos in a blocking loop and leaves it once the last one is over. The
 * constructor prepares the videos, one display element that they share and a view. Play steps
 * m_index through the videos and refills the desktop's display on each pass, then
 * PresentScreenFrame takes this object as the screen whose Render draws that display.
 */
#include "client/intro_screen.h"

#include "client/game_application.h"
#include "client/interface/video.h"
#include "client/loading_screen.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/input/main.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/display_elements.h"

namespace intro_screen {

constexpr uint32_t kVideoSlot = 10;
constexpr uint16_t kQuads = 16;

}  // namespace intro_screen

namespace Client {

CIntroScreen::CIntroScreen(const std::string& dataRoot) {
  Clock = [] { return CBaseTimer::Instance()->GetTime(); };
  int32_t width = 0, height = 0;
  // Without a display system the size stays 0 by 0 and m_view stays null. PresentScreenFrame then
  // returns at once, but the loop still runs through the videos.
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetScreenSize(width, height);
  m_desktop = std::make_unique<CUIDesktop>(CUIRect(0, 0, width, height), intro_screen::kQuads, intro_screen::kQuads,
                                           intro_screen::kQuads, intro_screen::kQuads);
  m_element = std::make_unique<CUIDisplayVideoElement>(m_desktop->GetDisplay(), intro_screen::kVideoSlot);
  for (int32_t i = 0; i < kVideoCount; ++i)
    m_videos[static_cast<size_t>(i)] = std::make_unique<Interface::CVideo>(dataRoot, kVideos[i]);
  if (CDspMain::Instance != nullptr)
    m_view = CDspMain::Instance->CreateScreenView(DspIntroViewFlags, DspScreenViewPasses);
}

CIntroScreen::~CIntroScreen() {
  if (m_view != nullptr) m_view->Release();
  for (auto& video : m_videos) video.reset();
  // The element was built on the desktop's display, so it goes before the desktop.
  m_element.reset();
  m_desktop.reset();
}

void CIntroScreen::Play() {
  m_index = 0;
  m_videos[0]->Play(false);
  float elapsed = 0.0f;
  // The video playing and for how long, for a test watching the window.
  CBaseStateReport::Instance().Register(this, "intro", [this, &elapsed](CBaseStateReport::CLines& lines) {
    if (m_index != kNoVideo) lines.Add("intro", m_index, elapsed);
  });
  double previous = Clock();
  while (m_index != kNoVideo) {
    const double t = Clock();
    CCntrlMain* input = CCntrlMain::GetInstance();
    if (input != nullptr) input->Update();
    PumpMessages();
    if (OnPass) OnPass(m_index, elapsed);
    Interface::CVideo& current = *m_videos[static_cast<size_t>(m_index)];
    // The time must exceed the minimum: at index 2, Escape does nothing at 4.0 seconds and works
    // just after. As elapsed restarts with each video, a key still held down can't skip the next
    // one at once.
    if (input != nullptr && input->GetValue(kEscapeKey) == 1 && elapsed > kMinimumTimes[m_index]) current.Stop();
    if (!current.IsPlaying()) {
      m_played[static_cast<size_t>(m_index)] = elapsed;
      // After index 5 this gives 6, which is kNoVideo, so the array accesses below test m_index
      // again. That last pass presents the display without refilling it.
      ++m_index;
      if (m_index != kNoVideo) m_videos[static_cast<size_t>(m_index)]->Play(false);
      elapsed = 0.0f;
    }
    if (m_index != kNoVideo) {
      m_desktop->GetDisplay().Clear();
      const CUIRect& screen = m_desktop->GetRect();
      m_videos[static_cast<size_t>(m_index)]->FitToRect(*m_element, screen, 0, screen.Width(), screen.Height());
      // Time runs from the start of one pass to the start of the next, so a video that has just
      // been started is credited with the pass that ended the one before.
      elapsed += static_cast<float>(t - previous);
    }
    PresentScreenFrame(m_view, this);
    if (AfterFrame) AfterFrame();
    previous = t;
  }
  // The registered report holds a reference to the local elapsed, so it has to go before Play
  // returns.
  CBaseStateReport::Instance().Unregister(this);
}

void CIntroScreen::Render(float width, float height) { m_desktop->GetDisplay().Render(width, height); }

}  // namespace Client
