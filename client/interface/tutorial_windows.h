#pragma once
// The tutorial's windows: the instruction of the current step, the notice of
// how the last step went, and the presenter that drives both and the
// tutorial speech from the tutorial controller's progress.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
class CTutorialController;
}  // namespace Game::KS

namespace Client::Interface {

class CDesktop;

// What both tutorial windows share: their template, their fade and closing.
class CTutorialWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr uint8_t kDepth = 30;
  static constexpr float kFadeInSeconds = 0.3f;
  static constexpr float kFadeOutSeconds = 0.4f;
  static constexpr float kFadeExponent = 4.0f;
  // Help texts: the instruction, success and failure of each step.
  static constexpr int32_t kInstructionText = 693;
  static constexpr int32_t kSuccessText = 1095;
  static constexpr int32_t kFailureText = 894;

  CTutorialWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, int32_t layout, uint32_t count,
                  const char* const* names);

  // Hidden at once, or after its fade-out.
  void Close(bool atOnce);
  bool OnMouse(CUIControls& input, float timeStep) override;

  CElementList& GetElements() { return m_elements; }
  const CUIWindowFade& GetFade() const { return m_fade; }

 protected:
  void FadeIn();
  const std::u16string& HelpText(int32_t id) const;

  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  CUIWindowFade m_fade;
};

class CTutorialMainWindow final : public CTutorialWindow {
 public:
  static constexpr int32_t kTemplate = 172;
  enum : uint32_t { kTitle = 0, kText = 1 };
  static constexpr const char* kNames[2] = {"TUTORIAL_Title", "TUTORIAL_Text"};

  CTutorialMainWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
      : CTutorialWindow(desktop, rect, game, kTemplate, 2, kNames) {}

  void ShowStep(int32_t step);
};

class CTutorialResultWindow final : public CTutorialWindow {
 public:
  static constexpr int32_t kTemplate = 173;
  enum : uint32_t { kTitle = 0, kText = 1, kSuccess = 2, kFail = 3 };
  static constexpr const char* kNames[4] = {"TUTORIAL_Title", "TUTORIAL_Text", "TUTORIAL_Success", "TUTORIAL_Fail"};

  CTutorialResultWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
      : CTutorialWindow(desktop, rect, game, kTemplate, 4, kNames) {}

  void ShowResult(bool success, int32_t step);
};

// Shows what the player is to do next and how the last step went, with the
// tutorial speech, while the combat HUD shows the tutorial level. The desktop
// owns it; both windows are the desktop's children.
class CTutorial {
 public:
  static constexpr int32_t kSuccessSound = 21;
  static constexpr int32_t kFailureSound = 20;
  // Seconds: the old instruction fades at 2.5 of the 3.5 after a success;
  // the notices stand 4.0 and 4.5; an earlier step returns after 3.0.
  static constexpr float kAdvanceDelay = 3.5f;
  static constexpr float kFadeMark = 2.5f;
  static constexpr float kBackDelay = 3.0f;
  static constexpr float kSuccessShown = 4.0f;
  static constexpr float kFailureShown = 4.5f;

  CTutorial(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  virtual ~CTutorial();
  CTutorial(const CTutorial&) = delete;
  CTutorial& operator=(const CTutorial&) = delete;

  // At the tutorial's start: answers the length of the opening speech (-1
  // without one, as when KST_TEST_TUTORIAL_STEP names the step to begin at).
  float Reset();
  void Stop();
  void Update(float timeStep);

  CTutorialMainWindow* GetMainWindow() const { return m_main; }
  CTutorialResultWindow* GetResultWindow() const { return m_result; }
  int32_t GetShownStep() const { return m_shownStep; }
  // The speech line of group 0 for the step, -1 for none.
  static int32_t SpeechLine(int32_t step);

 protected:
  // The game system's tutorial controller, null while there is none.
  virtual const Game::KS::CTutorialController* GetController() const;

 private:
  float PlaySpeech(int32_t group, int32_t line);
  void StopSpeech();

  Game::KS::CSystem* m_game;
  CDesktop* m_desktop;
  CTutorialMainWindow* m_main;
  CTutorialResultWindow* m_result;
  int32_t m_shownStep = -1;
  int32_t m_resultPending = 1;
  float m_mainTimer = -1.0f;
  float m_resultTimer = -1.0f;
  float m_speechTimer = 0.0f;
};

}  // namespace Client::Interface
