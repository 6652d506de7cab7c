#pragma once
// What the player sees while a tactical level loads: the level's title, one
// of four pictures, a hint that changes with every load and a turning ring.
// A level loads in one long call on the main thread, so the screen is the
// load's progress listener and draws and presents a whole frame itself at
// every reported change, keeping the window messages, the audio and the
// screen fade going.

#include <cstdint>
#include <string>

#include "client/interface/element_list.h"
#include "code_shared/base/progress.h"
#include "code_shared/display/post_render.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/window.h"

class CDspView;

namespace Game::KS {
class CAudioManager;
}  // namespace Game::KS

namespace Client {
class CScreenFader;
}  // namespace Client

namespace Client::Interface {

class CDesktop;

class CLevelLoadingScreen final : public CUIWindow,
                                  public CUITemplatesVisitor,
                                  public CBaseProgress,
                                  public CDspPostRender {
 public:
  static constexpr int32_t kTemplate = 154;
  enum : uint32_t { kLocation = 0, kTip = 1, kPicture = 2, kRing = 3, kDebug = 4 };
  static constexpr const char* kNames[5] = {"LS_Location", "LS_Tip", "LS_Picture", "LS_Ring", "LS_Debug"};
  static constexpr int32_t kPictures[4] = {385, 403, 404, 405};
  // The ring's sheet: 32 frames of 48 x 48, 8 columns by 4 rows.
  static constexpr int32_t kRingImage = 406;
  static constexpr int32_t kFirstHint = 324;
  static constexpr uint32_t kHintCount = 25;
  static constexpr int32_t kRingStart = 10000;
  static constexpr float kRingStep = 1.0f / 30.0f;
  static constexpr int32_t kRingCell = 48;

  // The view, the fader and the audio manager may be null; the desktop
  // keeps the hint counter that "interface.dat" stores.
  CLevelLoadingScreen(CDspView* view, CScreenFader* fader, CDesktop* desktop, Game::KS::CAudioManager* audio);
  ~CLevelLoadingScreen() override;

  // Before a load: the title, a picture and the next hint.
  void Start(const std::u16string& title);
  // After the load and its fade: the report stops showing the screen.
  void Finish() { m_shown = false; }
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  void Render(float width, float height) override;

  int32_t GetRingFrame() const { return m_ringFrame; }
  int32_t GetPicture() const { return m_picture; }
  int32_t GetHint() const { return m_hint; }
  uint32_t GetRedrawCount() const { return m_redraws; }
  // Steps the ring by a time step; at most one frame per call.
  void StepRing(float timeStep);

 protected:
  void OnProgressChanged() override { Redraw(); }

 private:
  void Redraw();

  CDesktop* m_desktop;
  CScreenFader* m_fader;
  CDspView* m_view;
  Game::KS::CAudioManager* m_audio;
  CElementList m_elements;
  int32_t m_ringFrame = kRingStart;
  float m_ringCountdown = 0.0f;
  int32_t m_picture = -1;
  int32_t m_hint = -1;
  uint32_t m_redraws = 0;
  bool m_shown = false;
};

}  // namespace Client::Interface
