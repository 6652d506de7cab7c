#pragma once
// The interface over a running tactical level (module 1 of the interface
// root): a row of portrait and quick bar for each member of the selected
// squad, the action bar, the squad selector, the target panel, the event log
// and status bar, the mini-map and the edge markers, and in plan mode the
// command stacks over the world and the command lines along the bottom. It
// is the road by which a click on the interface becomes an order: its
// widgets' messages become commands in the characters' queues, selection
// changes and switches of the mouse control. Each frame it reads the
// selection, the squads and the queues, turns the characters' events into
// log lines, comments and the screens an order opens, and hands the plan
// previews to the game for drawing. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "client/interface/module.h"
#include "client/interface/monitor_frame.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/element.h"
#include "presentation/player_control_mouse.h"

namespace Game {
class CWorldViewItem;
}  // namespace Game

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CCommandGroups;
class CPlayerControlManager;
class CPlayerControlQueue;
class CPlayerPose;
class CPlayerSquad;
class CTacticalPlayer;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CCombatHUDPresentation;
class CCombatMarkerWindow;
class CCommentPicker;
class CEventLog;
class CGlobal;
class CLivePortrait;
class CMiniMap;
class CPlayerCommandLines;
class CPlayerCommandStack;
class CPlayerQuickbar;
class CPlayerTargetInfo;
class CPortraitSpeaker;

// What the HUD reaches of the running level and the game around it; the
// game hands it over when a level starts. Any part may be empty: the HUD
// then leaves out what needs it.
struct CCombatHUDLinks {
  Game::KS::CPlayerControlMouse* mouse = nullptr;
  // The level's combat, controls (squads and command groups) and rays.
  Game::KS::PlayerControlLevelSource level;
  CCombatHUDPresentation* presentation = nullptr;
  // Moves the camera's focus to the point, keeping its target.
  std::function<void(const CMatVector3& point)> lookAt;
  // Where the camera looks.
  std::function<CMatVector3()> cameraFocus;
  // The frame's plan previews for the world view.
  std::function<void(const std::vector<Game::CWorldViewItem*>& items)> addWorldViewItems;
};

// The kind of a character's running action, 30 with none; and of the
// innermost part of it that runs now.
int32_t GetActionKind(const Logic::KS::CTacticalPlayer& player);
int32_t GetActiveActionKind(const Logic::KS::CTacticalPlayer& player);

// The squad label and the switch of the action bar.
class CCombatHUDWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 141;
  enum : uint32_t { kToggleActionBar = 0, kPreviousSquad = 1, kSelectedSquad = 2, kNextSquad = 3 };
  static constexpr const char* kNames[4] = {"CHUD_ToggleActionBar", "CHUD_PrevSquad", "CHUD_SelectedSquad",
                                            "CHUD_NextSquad"};
  static constexpr int32_t kToggleTexts = 794;
  static constexpr int32_t kShownTip = 60;
  static constexpr int32_t kHiddenTip = 59;

  CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  void SetToggleVisible(bool planMode) { m_elements.SetVisible(kToggleActionBar, planMode); }
  void SetActionBarToggleState(bool shown);
  void SetSquadLabel(int32_t squadNumber);

  CUIWindowButtonElement* GetToggle() const { return m_toggle; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  CUIWindowButtonElement* m_toggle = nullptr;
};

// The action bar: leave the level, the roofs, trade, guard, halt, the fire
// modes and the stances of the selected character.
class CPlayerCommand : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 29;
  enum : uint32_t {
    kLeaveLevel = 0,
    kLeaveLevelUnavailable,
    kToggleRoof,
    kToggleRoofUnavailable,
    kTrade,
    kGuard,
    kHalt,
    kFireModeSingle,
    kFireModeBurst,
    kStanceAiming,
    kStanceStanding,
    kStanceDucked,
    kStanceProne,
    kCount
  };
  static constexpr const char* kNames[kCount] = {"CMD_LeaveLevel",     "CMD_LeaveLevelUnavailable",
                                                 "CMD_ToggleRoof",     "CMD_ToggleRoofUnavailable",
                                                 "CMD_Trade",          "CMD_Guard",
                                                 "CMD_Halt",           "CMD_FireModeSingle",
                                                 "CMD_FireModeBurst",  "CMD_StanceAiming",
                                                 "CMD_StanceStanding", "CMD_StanceDucked",
                                                 "CMD_StanceProne"};

  CPlayerCommand(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  void ShowControl(const Logic::KS::CPlayerControlQueue& control);
  void ShowNoControl();
  void SetLeaveLevelAvailable(bool available);
  void SetRoofToggleAvailable(bool available);

  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
};

class CCombatHUD : public CModule, public Game::KS::CPlayerControlListener {
 public:
  static constexpr int32_t kRows = 6;
  static constexpr int32_t kPortraitSize = 168;
  static constexpr int32_t kSidePanelWidth = 262;
  static constexpr int32_t kRightStripWidth = 48;
  static constexpr int32_t kMiniMapHeight = 188;
  static constexpr int32_t kCommandLinesHeight = 240;
  static constexpr int32_t kQuickbarTop = 40;
  static constexpr int32_t kQuickbarPitch = 86;
  static constexpr int32_t kEventLogWidth = 500;
  static constexpr int32_t kEventLogHeight = 100;
  static constexpr int32_t kTargetPanelWidth = 240;
  static constexpr int32_t kTargetPanelHeight = 80;
  static constexpr int32_t kBackgroundMessage = 2229;
  static constexpr int32_t kSidePanelGradient = 12;
  static constexpr int32_t kSidePanelImage = 158;
  static constexpr int32_t kSpaceBar = 50;
  static constexpr int32_t kShiftKeys[2] = {76, 77};
  static constexpr const char* kSidePanelStyle = "CombatHudSidePanel";
  // Draw depths of the HUD's windows.
  static constexpr uint8_t kDepthQuickbars = 20;
  static constexpr uint8_t kDepthLines = 20;
  static constexpr uint8_t kDepthStacks = 30;
  static constexpr uint8_t kDepthWindow = 20;
  static constexpr uint8_t kDepthActionBar = 20;
  static constexpr uint8_t kDepthSidePanels = 9;

  // Messages of the HUD's buttons and keys.
  enum : int32_t {
    kStanceAiming = 102,
    kStanceStanding = 103,
    kStanceDucked = 104,
    kStanceProne = 105,
    kWeaponToggle = 106,
    kItemToggle = 107,
    kReloadMember = 108,
    kPendingMode10 = 109,
    kGuard = 110,
    kFireModeSingle = 114,
    kFireModeBurst = 115,
    kFireModeAuto = 116,
    kRemoveLast = 117,
    kRemoveAll = 118,
    kRemoveSquad = 119,
    kPendingMode15 = 120,
    kHalt = 121,
    kRoofs = 122,
    kPreviousSquad = 123,
    kNextSquad = 124,
    kMarker = 125,
    kReload = 127,
    kCharacterScreen = 128,
    kStanceUp = 129,
    kStanceDown = 130,
    kItemKey = 131,
    kWeaponKey = 132,
    kRemoveLastKey = 133,
    kRemoveAllKey = 134,
    kToggleActionBar = 413,
    kMemberScreen = 417,
  };

  CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CCombatHUD() override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void Draw(CUIDisplay&) override {}
  bool OnMouse(CUIControls& input, float timeStep) override;
  void PreRender(float timeStep) override;
  void OnOverlayClosed(int32_t kind) override;
  void OnPortraitExpression(int32_t expression, float duration) override;
  void ReleaseWorld() override;

  // The level's links; a new level hands over new ones.
  void SetLinks(CCombatHUDLinks links);
  const CCombatHUDLinks& GetLinks() const { return m_links; }
  void SetLevelBounds(float x0, float y0, float x1, float y1);
  void SetLevelBoundsWithImage(float x0, float y0, float x1, float y1, const std::string& image);
  // The portraits' lighting; the night kind also tints the mini-map.
  static constexpr int32_t kDayLighting = 0;
  static constexpr int32_t kNightLighting = 1;
  void SetLightingPreset(int32_t preset);

  // Formats and adds one event-log line.
  void AddEventLogLine(int32_t logKind, const std::u16string& name, int32_t argument);
  // Hand mode 0 (weapon) or 1 (held item) of the control's quick bar.
  bool SelectHandMode(int32_t mode, Logic::KS::CPlayerControlQueue& control, bool force);
  // Queues a reload unless the magazine is full (a sound says so).
  void ReloadCheck(Logic::KS::CPlayerControlQueue& control);
  void RemoveMemberCommands(int32_t member, bool all);
  bool OpenCharacterScreenForMember(int32_t member);
  void ToggleActionBar();
  // The quick bar whose row shows the control's character.
  CPlayerQuickbar* FindQuickbar(const Logic::KS::CPlayerControlQueue& control) const;

  bool IsActionBarShown() const { return m_actionBarShown; }
  bool GetPlanModeMirror() const { return m_planMode; }
  uint32_t GetQueueChecksum() const { return m_queueChecksum; }
  float GetTotalTime() const { return m_totalTime; }
  const std::array<float, 4>& GetLevelRect() const { return m_levelRect; }
  CPlayerQuickbar* GetQuickbar(int32_t row) const { return row >= 0 && row < kRows ? m_quickbars[row] : nullptr; }
  CLivePortrait* GetPortrait(int32_t row) const;
  CPlayerCommand* GetActionBar() const { return m_actionBar; }
  CCombatHUDWindow* GetWindow() const { return m_window; }
  CPlayerCommandStack* GetCommandStack() const { return m_stack; }
  CPlayerCommandLines* GetCommandLines() const { return m_lines; }
  CPlayerTargetInfo* GetTargetInfo() const { return m_targetInfo; }
  CCombatMarkerWindow* GetMarkers() const { return m_markers; }
  CMiniMap* GetMiniMap() const { return m_miniMap; }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CGlobal* GetStatusBar() const { return m_global; }
  CCommentPicker& GetCommentPicker() const { return *m_comments; }
  const CMonitorFrame& GetMonitorFrame() const { return m_monitor; }

 private:
  // The controls a group order applies to: the able members of the
  // squad's selection, or in plan mode (or without a squad) the selected
  // control alone.
  std::vector<Logic::KS::CPlayerControlQueue*> CollectSelection() const;
  Logic::KS::CPlayerControlQueue* GetSelectedControl() const;
  Logic::KS::CPlayerSquad* GetSquad() const;
  Game::KS::PlayerControlLevel GetLevel() const;
  void SetPendingMode(uint32_t mode);
  // The row of the selected control, -1 when it has none.
  int32_t SelectedRow() const;
  void UpdateWidgets();
  void UpdateTargetPanel(const Logic::KS::CPlayerControlQueue& control, const Logic::KS::CPlayerPose& pose);
  void UpdateQuickbars();
  void ProcessCharacterEvents();
  void ProcessCombatEvents();
  void ReachCharacter(Logic::KS::CPlayerControlQueue& member, int32_t otherId);
  // Opens the trade screen for the mercenary with the character, when the
  // character keeps a stall that is open.
  void OfferTrade(Logic::KS::CWorldCharacter& mercenary, Logic::KS::CWorldCharacter& character);
  void ApplyMilitiaChoice();
  void UpdateStateReport();

  float m_totalTime = 0.0f;
  float m_frameStep = 0.0f;
  Game::KS::CSystem* m_game;
  bool m_planMode = false;
  bool m_actionBarShown = true;
  std::array<float, 4> m_levelRect{0.0f, 0.0f, 1.0f, 1.0f};
  CCombatHUDLinks m_links;
  std::unique_ptr<CUIElementStyle> m_sidePanelStyle;
  CMonitorFrame m_monitor;
  std::unique_ptr<CCommentPicker> m_comments;
  std::array<std::unique_ptr<CLivePortrait>, kRows> m_portraits;
  std::array<std::unique_ptr<CPortraitSpeaker>, kRows> m_speakers;
  int32_t m_eventLogLines = 0;
  CGlobal* m_global = nullptr;
  CPlayerCommand* m_actionBar = nullptr;
  CPlayerCommandStack* m_stack = nullptr;
  CPlayerTargetInfo* m_targetInfo = nullptr;
  std::array<CPlayerQuickbar*, kRows> m_quickbars{};
  CPlayerCommandLines* m_lines = nullptr;
  CMiniMap* m_miniMap = nullptr;
  CCombatHUDWindow* m_window = nullptr;
  CCombatMarkerWindow* m_markers = nullptr;
  CEventLog* m_eventLog = nullptr;
  uint32_t m_queueChecksum = 0;
  Game::KS::CPlayerControlMouse* m_listenedMouse = nullptr;
};

}  // namespace Client::Interface
