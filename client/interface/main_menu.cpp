/*
 * Runs the main menu out of three windows: a background with a video, a start window and an
 * options window. Messages arrive in CMainMenu::OnMessage, which opens a page of the options
 * window, loads the newest saved game or asks the desktop to quit. The background and start
 * windows fill themselves from their templates on construction, and only if the desktop has
 * templates. Two free functions read the saved-game index: the count decides whether continuing is
 * enabled, and the slot is what continuing loads.
 */
#include "client/interface/main_menu.h"

#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/options.h"
#include "client/interface/video.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"

namespace main_menu {

constexpr size_t kLabelBuffer = 256;
constexpr int32_t kEscape = 48;

}  // namespace main_menu

namespace Client::Interface {

size_t CountSavedGames(const CDesktop* desktop) {
  Logic::KS::CSystem* logic = desktop != nullptr ? desktop->GetLogic() : nullptr;
  return logic != nullptr ? logic->GetSavegames().GetEntries().size() : 0;
}

int32_t LatestSavedSlot(const CDesktop* desktop) {
  Logic::KS::CSystem* logic = desktop != nullptr ? desktop->GetLogic() : nullptr;
  // The empty list is ruled out first because back() below needs an entry. Callers take -1 as
  // "nothing to continue".
  if (logic == nullptr || logic->GetSavegames().GetEntries().empty()) return -1;
  // The index keeps the oldest first; the lists show the newest first.
  return logic->GetSavegames().GetEntries().back().slot;
}

// --- background ----------------------------------------------------------------

CMainMenuBGWindow::CMainMenuBGWindow(CUIDisplayVideoElement* videoElement, CDesktop* desktop, const CUIRect& rect,
                                     Game::KS::CSystem* game)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 2, kNames), m_desktop(desktop), m_game(game),
      m_videoElement(videoElement), m_video(std::make_unique<CVideo>(desktop->GetDataFolder(), kVideo)) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, 0);
}

CMainMenuBGWindow::~CMainMenuBGWindow() = default;

void CMainMenuBGWindow::SetBuildLabel(float version, const std::string& text) {
  char label[main_menu::kLabelBuffer];
  // A text too long for the buffer is cut short, and the label stays terminated.
  std::snprintf(label, sizeof(label), "Build %2.2f (%s)", static_cast<double>(version), text.c_str());
  m_elements.SetTextAnsi(0, label);
}

void CMainMenuBGWindow::OnVisibilityChanged(bool visible) {
  // The video plays only while the window is shown.
  if (visible) m_video->Play(true);
  else m_video->Stop();
}

bool CMainMenuBGWindow::OnMouse(CUIControls& input, float timeStep) {
  if (m_videoElement != nullptr) {
    const CUIRect& screen = m_desktop->GetRect();
    // The fit is computed anew on each mouse pass from the current desktop size, so a change of
    // size needs no handler here.
    m_video->FitToRect(*m_videoElement, m_rect, 0, screen.Width(), screen.Height());
  }
  return CUIWindow::OnMouse(input, timeStep);
}

// --- start window ----------------------------------------------------------------

CMainMenuStartWindow::CMainMenuStartWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 6, kNames), m_desktop(desktop), m_game(game) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, 0);
}

void CMainMenuStartWindow::OnVisibilityChanged(bool visible) {
  // The count is read only when the window is shown, so the button keeps its state until the next
  // showing.
  if (visible) m_elements.SetEnabled(kContinueGame, CountSavedGames(m_desktop) > 0);
}

// --- the module --------------------------------------------------------------------

CMainMenu::CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CModule(desktop, rect), m_game(game) {
  m_background = new CMainMenuBGWindow(desktop->GetVideoElement(), desktop, rect, game);
  AddChild(m_background);
  m_start = new CMainMenuStartWindow(desktop, rect, game);
  AddChild(m_start);
  // Stays hidden until the menu itself is shown; OnVisibilityChanged then turns it on.
  m_start->SetVisible(false);
  m_options = new COptionsWindow(desktop, rect, game, true);
  m_options->SetVisible(false);
  AddChild(m_options);
}

void CMainMenu::OnVisibilityChanged(bool visible) {
  // Hiding the menu leaves the children's own visibility alone. The next showing resets it, so the
  // menu comes back at the start window even if it was left in the options.
  if (!visible) return;
  // Before the children hear of it, so the start window sees itself shown.
  m_start->SetVisible(true);
  m_options->SetVisible(false);
}

bool CMainMenu::OnMouse(CUIControls& input, float timeStep) {
  // The open options window keeps the input from the world.
  if (m_desktop->GetWorldInput() && m_options->IsVisible()) {
    m_desktop->SetWorldInput(false);
    // Escape is looked at only while the desktop still had the world input. With a popup open the
    // options window stays.
    if (input.KeyState(main_menu::kEscape) < 0 && !m_options->HasOpenPopup()) m_options->Hide();
  }
  return CModule::OnMouse(input, timeStep);
}

void CMainMenu::OpenOptions(int32_t page) {
  m_options->Show();
  m_options->ShowPage(page);
}

bool CMainMenu::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  switch (message) {
    case kCloseOptions: m_options->Hide(); return true;
    case kLoadGame: OpenOptions(kLoadPage); return true;
    case kContinue: {
      // The saved game listed first: the one made last.
      const int32_t slot = LatestSavedSlot(m_desktop);
      // Without a saved game the message still counts as handled, and the menu stays open.
      if (slot < 0) return true;
      // The slot was read above, so the overlay can close before the callback starts the load.
      m_desktop->CloseOverlay();
      if (m_desktop->GetCallbacks() != nullptr) m_desktop->GetCallbacks()->LoadGame(slot);
      return true;
    }
    case kTutorial: OpenOptions(kTutorialPage); return true;
    case kQuit: m_desktop->RequestQuit(); return true;
    case kSettings: OpenOptions(kSettingsPage); return true;
    default: return CModule::OnMessage(action, message, parameter);
  }
}

}  // namespace Client::Interface
