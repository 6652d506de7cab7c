#pragma once
// The main menu module: the looping background video with the build label,
// the start window with its six buttons, and the menu's own options window.

#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/module.h"
#include "code_shared/ui/element.h"

class CUIDisplayVideoElement;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class COptionsWindow;
class CVideo;

class CMainMenuBGWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 170;
  static constexpr const char* kNames[2] = {"MAIN_Version", "MAIN_Copyright"};
  static constexpr const char* kVideo = "main_menu";

  CMainMenuBGWindow(CUIDisplayVideoElement* videoElement, CDesktop* desktop, const CUIRect& rect,
                    Game::KS::CSystem* game);
  ~CMainMenuBGWindow() override;

  void OnVisibilityChanged(bool visible) override;
  bool OnMouse(CUIControls& input, float timeStep) override;

  // "Build 0.91 (FINAL ...)".
  void SetBuildLabel(float version, const std::string& text);

  CElementList& GetElements() { return m_elements; }
  CVideo* GetVideo() const { return m_video.get(); }

 private:
  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  CUIDisplayVideoElement* m_videoElement;
  std::unique_ptr<CVideo> m_video;
};

class CMainMenuStartWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 169;
  enum : uint32_t {
    kNewGame = 0,
    kContinueGame = 1,
    kLoadGame = 2,
    kOptions = 3,
    kPlayTutorial = 4,
    kBackToWindows = 5
  };
  static constexpr const char* kNames[6] = {"MAIN_NewGame", "MAIN_ContinueGame", "MAIN_LoadGame",
                                            "MAIN_Options", "MAIN_PlayTutorial", "MAIN_BackToWindows"};

  CMainMenuStartWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  void OnVisibilityChanged(bool visible) override;

  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
};

class CMainMenu : public CModule {
 public:
  enum : int32_t {
    kCloseOptions = 415,
    kLoadGame = 3201,
    kContinue = 3203,
    kTutorial = 3205,
    kQuit = 3207,
    kSettings = 3212
  };
  // Pages of the options window the menu opens.
  static constexpr int32_t kLoadPage = 5;
  static constexpr int32_t kTutorialPage = 8;
  static constexpr int32_t kSettingsPage = 1;

  CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void PreRender(float) override {}

  void SetBuildLabel(float version, const std::string& text) { m_background->SetBuildLabel(version, text); }

  CMainMenuBGWindow* GetBackground() const { return m_background; }
  CMainMenuStartWindow* GetStartWindow() const { return m_start; }
  COptionsWindow* GetOptionsWindow() const { return m_options; }

 private:
  // Opens the options window on a page.
  void OpenOptions(int32_t page);

  Game::KS::CSystem* m_game;
  CMainMenuBGWindow* m_background;
  CMainMenuStartWindow* m_start;
  COptionsWindow* m_options;
};

// The number of saved games the save-slot index lists (0 without a logic
// system).
size_t CountSavedGames(const CDesktop* desktop);
// The slot of the saved game made last; -1 without one.
int32_t LatestSavedSlot(const CDesktop* desktop);

}  // namespace Client::Interface
