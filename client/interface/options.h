#pragma once
// The options window: the game's menu of settings, loading and saving. It
// is the interface root's options overlay during play and a child of the
// main menu, which has no main page and opens it on the page it wants. Of
// its nine pages exactly one shows; the window only turns pages, and passes
// loading, saving, quitting and the tutorial on to its parents.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/overlay_window.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CDesktop;
class CDynamicDivisionButton;
class COptionsLoadingWindow;
class COptionsNoticeWindow;

// Load, save and quit during play.
class COptionsMainWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 139;
  enum : uint32_t { kLoadGame = 0, kSaveGame = 1, kQuitGame = 2 };
  static constexpr const char* kNames[3] = {"MMENU_LoadGame", "MMENU_SaveGame", "MMENU_QuitGame"};
  static constexpr int32_t kQuitText = 19;
  static constexpr int32_t kQuitTutorialText = 20;
  // Seconds a fight must have been calm before it can be saved.
  static constexpr float kCalmToSave = 2.0f;

  COptionsMainWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer);

  void OnVisibilityChanged(bool visible) override;

  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
};

// Four volume sliders of 21 steps, 0 to 100 in fives.
class COptionsAudioWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 140;
  static constexpr int32_t kSliderMessage = 3223;
  static constexpr int32_t kSliders = 4;
  static constexpr int32_t kDivisions = 21;
  static constexpr int32_t kStep = 5;
  // The first of the four volumes among the game's options.
  static constexpr int32_t kFirstVolume = 4;
  static constexpr const char* kNames[1] = {"SOITEM_Name"};
  static constexpr const char* kSliderNames[kSliders] = {"AUDIO_VolumeSFX", "AUDIO_VolumeMusic", "AUDIO_VolumeSpeech",
                                                         "AUDIO_VolumeInterface"};

  COptionsAudioWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  CDynamicDivisionButton* GetSlider(int32_t index) const {
    return index >= 0 && index < kSliders ? m_sliders[index] : nullptr;
  }

 private:
  Game::KS::CSystem* m_game;
  CDynamicDivisionButton* m_sliders[kSliders] = {};
};

// Shader, terrain and texture quality, each low (A) or high (B); applied
// when the page is left.
class COptionsVideoWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 167;
  static constexpr int32_t kFirstMessage = 3220;
  static constexpr int32_t kQualities = 3;
  static constexpr const char* kNames[6] = {"VSETT_ShaderQualityA",  "VSETT_ShaderQualityB",  "VSETT_TerrainQualityA",
                                            "VSETT_TerrainQualityB", "VSETT_TextureQualityA", "VSETT_TextureQualityB"};

  COptionsVideoWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;

  CElementList& GetElements() { return m_elements; }

 private:
  // Marks the choice of quality k that matches the value.
  void ShowChoice(int32_t quality, int32_t value);

  Game::KS::CSystem* m_game;
};

// The event camera: on or off, and the eleven kinds of events it flies to.
class COptionsGameplayWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 94;
  static constexpr int32_t kSwitchMessage = 3217;
  static constexpr int32_t kToggleMessage = 3224;
  static constexpr int32_t kSwitches = 11;
  enum : uint32_t { kToggle = 0 };
  static constexpr const char* kNames[1] = {"ToggleKillcam"};

  COptionsGameplayWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  CElementList& GetElements() { return m_elements; }
  CUIWindowButtonElement* GetSwitch(int32_t index) const {
    return index >= 0 && index < kSwitches ? m_switches[index] : nullptr;
  }

 private:
  Game::KS::CSystem* m_game;
  CUIWindowButtonElement* m_switches[kSwitches] = {};
};

// A question with yes and no; the answers go on as the page's messages.
class COptionsConfirmWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 171;
  static constexpr int32_t kYes = 3230;
  static constexpr int32_t kNo = 3231;
  enum : uint32_t { kTitle = 0, kYesButton = 1, kNoButton = 2 };
  static constexpr const char* kNames[3] = {"CONFIRM_Title", "CONFIRM_Yes", "CONFIRM_No"};

  COptionsConfirmWindow(CDesktop* desktop, const CUIRect& rect, int32_t yesMessage, int32_t noMessage, uint8_t layer);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void SetTitle(const std::u16string& text) { m_elements.SetText(kTitle, text); }

  CElementList& GetElements() { return m_elements; }
  int32_t GetYesMessage() const { return m_yes; }
  int32_t GetNoMessage() const { return m_no; }

 private:
  int32_t m_yes;
  int32_t m_no;
};

class COptionsWindow : public COverlayWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 4;
  static constexpr uint8_t kLayer = 60;
  static constexpr int32_t kSettingsTemplate = 7;
  static constexpr int32_t kTutorialTitle = 24;
  enum : int32_t {
    kMainPage = 0,
    kSettingsPage = 1,
    kAudioPage = 2,
    kVideoPage = 3,
    kGameplayPage = 4,
    kLoadPage = 5,
    kSavePage = 6,
    kQuitPage = 7,
    kTutorialPage = 8,
    kPageCount = 9,
    kNoPage = 9
  };
  enum : int32_t {
    kClose = 415,
    kShowLoad = 3201,
    kShowSave = 3202,
    kQuitToMenu = 3206,
    kQuitConfirmed = 3208,
    kQuitDeclined = 3209,
    kStartTutorial = 3210,
    kShowSettings = 3212,
    kBack = 3213,
    kShowAudio = 3214,
    kShowVideo = 3215,
    kShowGameplay = 3216,
  };
  static constexpr const char* kNames[1] = {"MMENU_Back"};

  // `mainMenu`: the main menu's own window, without a main page.
  COptionsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, bool mainMenu);
  ~COptionsWindow() override;

  void ShowPage(int32_t page);
  // A refusal said to the player over the page (a save that cannot be loaded
  // or written); it stays until the player closes it.
  void ShowNotice(const std::u16string& text);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void OnVisibilityChanged(bool visible) override;
  void PreRender(float) override {}
  bool HasOpenPopup() override;

  bool IsInMainMenu() const { return m_mainMenu; }
  int32_t GetCurrentPage() const { return m_page; }
  CUIWindow* GetPage(int32_t page) const { return page >= 0 && page < kPageCount ? m_pages[page] : nullptr; }
  COptionsLoadingWindow* GetLoadList() const;
  COptionsLoadingWindow* GetSaveList() const;
  COptionsNoticeWindow* GetNotice() const { return m_notice; }
  CElementList& GetElements() { return m_elements; }

 private:
  // Shows a page with "MMENU_Back" as the pages below the settings have it.
  void ShowSubPage(int32_t page);
  void ReportState(CBaseStateReport::CLines& lines) const;

  bool m_mainMenu;
  int32_t m_page = kNoPage;
  CUIWindow* m_pages[kPageCount] = {};
  COptionsNoticeWindow* m_notice = nullptr;
};

// Says a refusal to the player: the options window that suits the current
// module (the main menu's own, else the overlay, opened for it) shows it.
void ShowOptionsNotice(CDesktop& desktop, const std::u16string& text);

}  // namespace Client::Interface
