/*
 * Fills the named elements of a window template for one load and redraws them as complete frames
 * from inside that load. The constructor applies the template, with RegisterElement binding
 * elements by name. Start then chooses the title, picture and hint, and each progress change runs
 * Redraw, which rebuilds the desktop's display for Render to draw. The report covers the screen
 * only between Start and Finish.
 */
#include "client/level_loading_screen.h"

#include "client/game_application.h"
#include "client/interface/desktop.h"
#include "client/loading_screen.h"
#include "client/screen_fader.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/timer.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/templates.h"
#include "presentation/audio_manager.h"

namespace Client::Interface {

CLevelLoadingScreen::CLevelLoadingScreen(CDspView* view, CScreenFader* fader, CDesktop* desktop,
                                         Game::KS::CAudioManager* audio)
    : CUIWindow(desktop->GetRect(), 0), CUITemplatesVisitor(desktop), m_desktop(desktop), m_fader(fader), m_view(view),
      m_audio(audio), m_elements(5, kNames) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, 0);
  // This comes after the template is applied, since the element has to be bound before it can be
  // hidden.
  m_elements.SetVisible(kDebug, false);
  CBaseStateReport::Instance().Register(this, "level_loading", [this](CBaseStateReport::CLines& lines) {
    if (m_shown) lines.Add("level_loading", m_redraws, m_picture, m_hint, m_ringFrame);
  });
}

CLevelLoadingScreen::~CLevelLoadingScreen() { CBaseStateReport::Instance().Unregister(this); }

void CLevelLoadingScreen::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
}

void CLevelLoadingScreen::Start(const std::u16string& title) {
  m_elements.SetText(kLocation, title);
  // The number is kept for the report even if the templates lack the image; the element's picture
  // is then left as it was.
  m_picture = kPictures[std::rand() % 4];
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (const auto* image = templates != nullptr ? templates->FindImage(m_picture) : nullptr)
    m_elements.SetImage(kPicture, image->texture, image->source);
  // The hints follow each other across loads and across runs of the game.
  const uint32_t counter = m_desktop->GetHintCounter() % kHintCount;
  // The modulo above keeps a stored counter in range: 30 becomes 5, which shows hint 329 and
  // stores 6. At 24 the hint is 348 and the counter returns to 0.
  m_hint = kFirstHint + static_cast<int32_t>(counter);
  m_elements.SetText(kTip, m_desktop->GetText(CDesktop::kHelpTexts, m_hint));
  m_desktop->SetHintCounter(counter + 1 == kHintCount ? 0 : counter + 1);
  m_redraws = 0;
  m_shown = true;
}

void CLevelLoadingScreen::StepRing(float timeStep) {
  // The countdown starts at zero, so the first step longer than nothing already moves the ring,
  // from 10000 to 9999.
  m_ringCountdown -= timeStep;
  if (m_ringCountdown >= 0.0f) return;
  --m_ringFrame;
  // The countdown is set afresh rather than added to, so time beyond it is dropped: a step of half
  // a second still turns the ring by one frame.
  m_ringCountdown = kRingStep;
  // Going back to the start before the number is used keeps it from being negative, so the
  // remainders in Redraw are valid columns and rows.
  if (m_ringFrame < 0) m_ringFrame = kRingStart;
}

void CLevelLoadingScreen::Redraw() {
  ++m_redraws;
  CUIDisplay& display = m_desktop->GetDisplay();
  display.Clear();
  PumpMessages();
  CBaseTimer* timer = CBaseTimer::Instance();
  // The timer must be updated before its frame time is read, as the audio, the ring and the fader
  // all advance by this one step.
  timer->Update();
  const auto step = static_cast<float>(timer->m_frameTime);
  if (m_audio != nullptr) m_audio->Update(step, CMatVector3(0.0f, 0.0f, 0.0f));
  StepRing(step);
  // Left lies right of right: the sheet's frames are drawn mirrored.
  const int32_t column = m_ringFrame % 8;
  // Frame 9999 gives column 7 and row 1, since 9999 / 8 is 1249 and 1249 % 4 is 1. With the
  // sheet's corner at 0, 0 the rectangle below is then left 384, top 48, right 336, bottom 96.
  const int32_t row = (m_ringFrame / 8) % 4;
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (const auto* ring = templates != nullptr ? templates->FindImage(kRingImage) : nullptr) {
    const int32_t left = ring->source.left;
    const int32_t top = ring->source.top;
    m_elements.SetImageRect(kRing, CUIRect(left + (column + 1) * kRingCell, top + row * kRingCell,
                                           left + column * kRingCell, top + (row + 1) * kRingCell));
  }
  // The elements are drawn only now, after the ring has its new rectangle, so the frame shows the
  // current one.
  DrawAll(display, 0);
  if (m_fader != nullptr) m_fader->Update(step);
  PresentScreenFrame(m_view, this);
  // A redraw ends a frame as the run loop's frames do (the state report, a
  // test's stop between frames), so that a test sees the screen while the
  // level loads.
  if (CGameApplication* application = CGameApplication::Instance()) application->EndOfFrame(this);
}

void CLevelLoadingScreen::Render(float width, float height) {
  m_desktop->GetDisplay().Render(width, height);
  // The fader comes after the desktop so that the fade covers the whole picture.
  if (m_fader != nullptr) m_fader->Render(m_view);
}

}  // namespace Client::Interface
