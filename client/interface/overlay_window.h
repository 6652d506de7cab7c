#pragma once
// The base of the screens that open above a module: a dimmed backdrop over
// the whole screen, a fade-in and fade-out, a pause of the game while open
// and a close sound. Modal: while visible it alone takes the pointer among
// its siblings.

#include <cstdint>

#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CDesktop;

class COverlayWindow : public CUIWindow {
 public:
  static constexpr float kFadeInSeconds = 0.3f;
  static constexpr float kFadeOutSeconds = 0.4f;
  static constexpr float kFadeExponent = 4.0f;
  static constexpr int32_t kCloseSound = 11;
  static constexpr int32_t kBackdropImage = 60;
  // The backdrop's depth within the overlay: above every panel a module
  // draws (the map's squad window and lists, the event log, the HUD's
  // markers), which lie on layers below the overlay's raised layer plus
  // this, and just under the overlay's own elements at depth 60.
  static constexpr uint8_t kBackdropDepth = 34;

  COverlayWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, bool pauses);

  bool OnMouse(CUIControls& input, float timeStep) override;
  // Before the world is drawn while the overlay is open and visible.
  virtual void PreRender(float timeStep) = 0;
  // While true the Escape key does not close the overlay.
  virtual bool HasOpenPopup() { return false; }
  // After the display device was restored.
  virtual void Refresh() {}
  // When the overlay starts to hide.
  virtual void OnClose() {}

  void Show();
  void Hide();
  // Gone at once, without fade or sound: the close hook runs and the pause
  // is released.
  void CloseAtOnce();

  bool Pauses() const { return m_pauses; }
  const CUIWindowFade& GetFade() const { return m_fade; }
  CUIWindowImageView* GetBackdrop() const { return m_backdrop; }

 protected:
  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;

 private:
  bool m_pauses;
  CUIWindowImageView* m_backdrop = nullptr;
  CUIWindowFade m_fade;
};

}  // namespace Client::Interface
