/*
 * Shows the tutorial's instructions and results, following a controller that decides the steps.
 * CTutorial::Update polls that controller, compares its step with the one last shown and starts
 * timers; when these run down, the two windows change text or fade out. Reset puts timers and
 * shown step back to the start, and Stop hides both windows and ends the speech. The windows only
 * run their own fades, driven by OnMouse.
 */
#include "client/interface/tutorial_windows.h"

#include "client/interface/desktop.h"
#include "client/interface/overlay_window.h"
#include "client/test_switches/test_switches.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/templates.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_narrator.h"
#include "presentation/system.h"
#include "presentation/tutorial_controller.h"

namespace tutorial_windows {

constexpr int32_t kEaseKind = 1;

// The steps that have a line of speech group 0: the line is the value - 1.
struct CSpeechEntry {
  int32_t step;
  int32_t value;
};
constexpr CSpeechEntry kSpeech[] = {{0, 2},  {7, 3},   {9, 4},   {14, 5},  {22, 8},  {27, 6},  {30, 7},
                                    {34, 9}, {39, 10}, {46, 11}, {50, 12}, {52, 13}, {57, 14}, {-1, 0}};

}  // namespace tutorial_windows

namespace Client::Interface {

namespace tw = tutorial_windows;

// --- the windows -----------------------------------------------------------------

CTutorialWindow::CTutorialWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, int32_t layout,
                                 uint32_t count, const char* const* names)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, count, names), m_desktop(desktop), m_game(game) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(layout, *this, this, kDepth);
}

const std::u16string& CTutorialWindow::HelpText(int32_t id) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::u16string kNone;
  return m_desktop != nullptr ? m_desktop->GetText(CDesktop::kHelpTexts, id) : kNone;
}

void CTutorialWindow::FadeIn() {
  m_fade.StartFadeIn(kFadeInSeconds, tw::kEaseKind, kFadeExponent);
  // Made transparent before it becomes visible, so that it does not flash up at its former alpha.
  SetAlpha(0.0f, true);
  SetVisible(true);
}

void CTutorialWindow::Close(bool atOnce) {
  if (atOnce) {
    m_fade.State = CUIWindowFade::Idle;
    SetVisible(false);
    return;
  }
  // A fade-out already running goes on; a hidden window stays hidden.
  if (IsVisible() && m_fade.State != CUIWindowFade::FadingOut)
    m_fade.StartFadeOut(kFadeOutSeconds, tw::kEaseKind, kFadeExponent);
}

// Advances the fade on each call and hides the window once Update returns false. Input reaches the
// window only when no fade runs, and the result is false in every case.
bool CTutorialWindow::OnMouse(CUIControls& input, float timeStep) {
  if (!m_fade.Update(timeStep, *this)) {
    m_fade.State = CUIWindowFade::Idle;
    SetVisible(false);
    return false;
  }
  if (m_fade.State == CUIWindowFade::Idle) CUIWindow::OnMouse(input, timeStep);
  return false;
}

void CTutorialMainWindow::ShowStep(int32_t step) {
  if (!IsVisible()) FadeIn();
  m_elements.SetText(kText, HelpText(kInstructionText + step));
}

void CTutorialResultWindow::ShowResult(bool success, int32_t step) {
  FadeIn();
  m_elements.SetText(kText, HelpText(success ? kSuccessText + step : kFailureText + step));
  m_elements.SetVisible(kSuccess, success);
  m_elements.SetVisible(kFail, !success);
}

// --- the presenter -----------------------------------------------------------------

CTutorial::CTutorial(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : m_game(game), m_desktop(desktop) {
  m_main = new CTutorialMainWindow(desktop, rect, game);
  m_result = new CTutorialResultWindow(desktop, rect, game);
  for (CTutorialWindow* window : {static_cast<CTutorialWindow*>(m_main), static_cast<CTutorialWindow*>(m_result)}) {
    window->SetVisible(false);
    desktop->AddChild(window);
  }
  // What the player sees of the tutorial: the controller's step, status,
  // failed step, end and pause, then the step shown and which windows show.
  CBaseStateReport::Instance().Register(this, "tutorial", [this](CBaseStateReport::CLines& lines) {
    const Game::KS::CTutorialController* tutorial = GetController();
    if (tutorial == nullptr) return;
    lines.Add("tutorial", tutorial->GetCurrentStep(), tutorial->GetStatus(), tutorial->GetFailedStep(),
              tutorial->IsFinished(), tutorial->GetWaitTimer() > 0.0f, m_shownStep, m_main->IsVisible(),
              m_result->IsVisible());
  });
}

CTutorial::~CTutorial() { CBaseStateReport::Instance().Unregister(this); }

const Game::KS::CTutorialController* CTutorial::GetController() const {
  return m_game != nullptr ? m_game->GetTutorial() : nullptr;
}

int32_t CTutorial::SpeechLine(int32_t step) {
  for (const tw::CSpeechEntry& entry : tw::kSpeech) {
    if (entry.step == -1) break;
    if (entry.step == step) return entry.value - 1;
  }
  return -1;
}

float CTutorial::PlaySpeech(int32_t group, int32_t line) {
  Game::KS::CAudioManager* audio = m_game != nullptr ? m_game->GetAudioManager() : nullptr;
  // A negative result leaves the speech timer stopped, so without audio the tutorial does not wait
  // for a speech.
  if (audio == nullptr || audio->GetTutorialSpeech() == nullptr) return -1.0f;
  return audio->GetTutorialSpeech()->Play(group, line);
}

void CTutorial::StopSpeech() {
  Game::KS::CAudioManager* audio = m_game != nullptr ? m_game->GetAudioManager() : nullptr;
  if (audio != nullptr && audio->GetTutorialSpeech() != nullptr) audio->GetTutorialSpeech()->Stop();
}

// Timers at -1 are not running, and a shown step of -1 makes the controller's step 0 count as new.
// The opening speech's result becomes the time Update waits before the first step; a tutorial step
// set by the test switches skips it.
float CTutorial::Reset() {
  m_mainTimer = -1.0f;
  m_resultTimer = -1.0f;
  m_shownStep = -1;
  m_speechTimer = TestSwitches().tutorialStep.has_value() ? -1.0f : PlaySpeech(0, 0);
  m_main->Close(true);
  m_result->Close(true);
  return m_speechTimer;
}

void CTutorial::Stop() {
  m_main->Close(true);
  m_result->Close(true);
  StopSpeech();
}

void CTutorial::Update(float timeStep) {
  if (m_desktop == nullptr || !m_desktop->IsTutorialMode()) {
    Stop();
    return;
  }
  // The tutorial waits while an overlay (the options...) is open.
  if (COverlayWindow* overlay = m_desktop->GetOpenOverlay(); overlay != nullptr && overlay->IsVisible()) return;
  bool busy = false;
  if (m_speechTimer > 0.0f) {
    m_speechTimer -= timeStep;
    busy = true;
  }
  if (m_mainTimer > 0.0f) {
    const float before = m_mainTimer;
    m_mainTimer -= timeStep;
    // Comparing the values before and after the step starts the fade-out once, as the timer falls
    // past the mark, not on every later frame.
    if (before > kFadeMark && m_mainTimer < kFadeMark) {
      m_main->Close(false);
    } else if (m_mainTimer < 0.0f) {
      m_main->ShowStep(m_shownStep);
      if (const int32_t line = SpeechLine(m_shownStep); line >= 0) PlaySpeech(0, line);
    }
    busy = true;
  }
  // This timer does not set busy, so a result on display does not hold up the next step.
  if (m_resultTimer > 0.0f) {
    m_resultTimer -= timeStep;
    if (m_resultTimer < 0.0f) m_result->Close(false);
  }
  const Game::KS::CTutorialController* tutorial = GetController();
  // Runs on every update after the end; Close ignores windows already hidden or fading out.
  if (tutorial == nullptr || tutorial->IsFinished()) {
    m_main->Close(false);
    m_result->Close(false);
    return;
  }
  if (busy) return;
  const int32_t current = tutorial->GetCurrentStep();
  // Steps passed while busy are merged: if 3 was shown and the controller is now at 5, success is
  // told for 3 and the instruction for 5 follows. The first step has no predecessor, so no success
  // is shown.
  if (m_shownStep < current) {
    m_resultPending = 1;
    m_mainTimer = kAdvanceDelay;
    if (m_shownStep >= 0) {
      m_result->ShowResult(true, m_shownStep);
      m_resultTimer = kSuccessShown;
      m_desktop->PlaySound(kSuccessSound);
      PlaySpeech(1, -1);
    }
    m_shownStep = current;
    return;
  }
  // Armed by an advance and cleared by the first failure, so a status that stays failed is not
  // announced on every update.
  if (m_resultPending == 1 && tutorial->GetStatus() == Game::KS::kTutorialFailed) {
    m_resultPending = 0;
    m_result->ShowResult(false, tutorial->GetFailedStep());
    m_resultTimer = kFailureShown;
    m_desktop->PlaySound(kFailureSound);
    PlaySpeech(2, -1);
  }
  // The controller went back: the earlier instruction returns after kBackDelay, without a success
  // message.
  if (current < m_shownStep) {
    m_mainTimer = kBackDelay;
    m_shownStep = current;
  }
}

}  // namespace Client::Interface
