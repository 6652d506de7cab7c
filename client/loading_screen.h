#pragma once
// The progress display of the long start-up steps (the interface's screens,
// the campaign tables, the wait for the online services, the fade to the
// main menu). No main loop runs meanwhile, so every reported change draws
// and presents one whole frame (background picture, a row of dots, a
// title) and keeps the online layer, the window messages and the fader
// alive.

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/progress.h"
#include "code_shared/display/post_render.h"
#include "code_shared/ui/font_output.h"

class CDspStdTexture;
class CDspView;

namespace Client::Interface {
class CDesktop;
}  // namespace Client::Interface

namespace Game::KS {
class CAudioManager;
}  // namespace Game::KS

namespace Client {

// Draws and presents one frame outside the main loop: the view is begun,
// cleared and ended with `screen` drawing over it. Nothing without a view
// or when the device cannot begin a frame.
void PresentScreenFrame(CDspView* view, CDspPostRender* screen);

class CNetwork;
class CScreenFader;

class CLoadingScreen final : public CBaseProgress, public CDspPostRender {
 public:
  static constexpr int32_t kTitleText = 11;
  static constexpr uint32_t kTitleColor = 0xFFFDE5A7u;
  static constexpr uint32_t kBackgroundColor = 0xFF808080u;
  static constexpr int32_t kDots = 50;

  // The audio manager and the network may be null.
  CLoadingScreen(CDspView* view, CScreenFader* fader, Interface::CDesktop* desktop, Game::KS::CAudioManager* audio,
                 CNetwork* network);
  ~CLoadingScreen() override;

  // The picture "loading_<name>"; the same name again loads nothing.
  void SetBackground(const std::string& name);
  // One frame: queued on the desktop's display, presented, and ended as
  // the program's frames end (a test sees it in the state report).
  void Redraw();
  void Render(float width, float height) override;

  const std::string& GetBackgroundName() const { return m_backgroundName; }
  CDspStdTexture* GetBackground() const { return m_background.get(); }
  // Redraws so far (each presents a frame when the device can draw).
  uint32_t GetRedrawCount() const { return m_redraws; }

 protected:
  void OnProgressChanged() override { Redraw(); }

 private:
  CNetwork* m_network;
  CDspView* m_view;
  CScreenFader* m_fader;
  Interface::CDesktop* m_desktop;
  Game::KS::CAudioManager* m_audio;
  std::unique_ptr<CUIFontOutput> m_title;
  std::unique_ptr<CUIFontOutput> m_dots;
  std::string m_backgroundName;
  std::unique_ptr<CDspStdTexture> m_background;
  uint32_t m_redraws = 0;
  bool m_endingFrame = false;
};

}  // namespace Client
