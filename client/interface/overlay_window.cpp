/*
 * Runs an overlay through opening, fading and closing, with an optional pause of the game. Show
 * and Hide start the fades, and OnMouse advances them with the frame's time step, so the window
 * stays visible after Hide until the fade reports its end. OnClose runs at the start of closing.
 */
#include "client/interface/overlay_window.h"

#include "client/interface/desktop.h"
#include "code_shared/ui/templates.h"
#include "presentation/system.h"

namespace overlay_window {

constexpr const char* kBackdropStyle = "Background_Overlapping_Inactive";
constexpr int32_t kEaseKind = 1;

}  // namespace overlay_window

namespace Client::Interface {

COverlayWindow::COverlayWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, bool pauses)
    : CUIWindow(rect, UIW_MODAL), m_desktop(desktop), m_game(game), m_pauses(pauses) {
  CUIElementStyle* style = desktop != nullptr ? desktop->GetElementStyle(overlay_window::kBackdropStyle) : nullptr;
  m_backdrop = new CUIWindowImageView(rect, style);
  m_backdrop->SetLayer(kBackdropDepth);
  if (desktop != nullptr && desktop->GetTemplates() != nullptr) {
    if (const auto* image = desktop->GetTemplates()->FindImage(kBackdropImage))
      m_backdrop->SetImage(image->texture, image->source);
  }
  AddChild(m_backdrop);
}

void COverlayWindow::Show() {
  m_fade.StartFadeIn(kFadeInSeconds, overlay_window::kEaseKind, kFadeExponent);
  // The window becomes visible below, before the first fade step has run; without this it could
  // show for a moment at its old alpha.
  SetAlpha(0.0f, true);
  if (m_pauses && m_game != nullptr) m_game->SetOverlayPause(true);
  SetVisible(true);
}

void COverlayWindow::Hide() {
  m_fade.StartFadeOut(kFadeOutSeconds, overlay_window::kEaseKind, kFadeExponent);
  PlaySound(kCloseSound);
  OnClose();
  if (m_pauses && m_game != nullptr) m_game->SetOverlayPause(false);
}

void COverlayWindow::CloseAtOnce() {
  // Drops a fade still in progress, since the window vanishes below without one.
  m_fade.State = CUIWindowFade::Idle;
  OnClose();
  if (m_pauses && m_game != nullptr) m_game->SetOverlayPause(false);
  SetVisible(false);
}

bool COverlayWindow::OnMouse(CUIControls& input, float timeStep) {
  if (!m_fade.Update(timeStep, *this)) {
    // Once the window is hidden, later calls leave here and do not touch the pause again.
    if (!IsVisible()) return false;
    SetVisible(false);
    if (m_pauses && m_game != nullptr) m_game->SetOverlayPause(false);
    return false;
  }
  // No element reacts while the overlay fades.
  if (m_fade.State != CUIWindowFade::Idle) return true;
  return CUIWindow::OnMouse(input, timeStep);
}

}  // namespace Client::Interface
