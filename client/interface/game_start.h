#pragma once
// The game start module: the status bar, the portraits of up to six
// mercenaries hired so far, the line that counts them and the start button,
// enabled once someone is hired.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/module.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CGlobal;

class CGameStartWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 175;
  static constexpr uint8_t kDepth = 1;
  enum : uint32_t { kStartButton = 0, kNumberOfMercs = 1 };
  static constexpr const char* kNames[2] = {"GSTART_StartButton", "GSTART_NumberOfMercs"};
  static constexpr const char* kPortraitName = "GSTART_Portrait";
  static constexpr int32_t kPortraits = 6;
  static constexpr int32_t kSwallowed = 3233;
  static constexpr int32_t kNobodyText = 1340;
  static constexpr int32_t kCountText = 1339;

  CGameStartWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CGameStartWindow() override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  // Every frame, shown or not: the status bar while a world exists.
  void UpdateStatus();

  CElementList& GetElements() { return m_elements; }
  CUIWindowButtonElement* GetPortrait(int32_t slot) const;
  CGlobal* GetStatusBar() const { return m_status; }
  // The mercenaries shown at the last frame.
  int32_t GetShownCount() const { return m_shown; }

 private:
  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  CUIWindowButtonElement* m_portraits[kPortraits] = {};
  CGlobal* m_status;
  int32_t m_shown = 0;
};

class CGameStart : public CModule {
 public:
  CGameStart(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  void PreRender(float) override {}

  CGameStartWindow* GetWindow() const { return m_window; }

 private:
  Game::KS::CSystem* m_game;
  CGameStartWindow* m_window;
};

}  // namespace Client::Interface
