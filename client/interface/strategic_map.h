#pragma once
// The strategic map: the screen on which the campaign runs between tactical
// levels. The zoomable satellite view with the markers of locations and
// squads and their routes, the list of the player's squads, the window of
// the selected squad or location, the money panel, the status bar, the
// event log that tells what happens in the world (and the narrator who
// speaks it), and the controls of game-time speed. The module is a thin
// shell; its one window holds the screen's behaviour.

#include <cstdint>
#include <string>
#include <vector>

#include "client/interface/element_list.h"
#include "client/interface/module.h"
#include "client/interface/widgets.h"
#include "code_shared/base/state_report.h"
#include "code_shared/math/vector2.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorld;
class CWorldObject;
class CWorldObjectSquad;
}  // namespace Logic::KS

namespace Client::Interface {

class CEventLog;
class CGlobal;
class CStrategicMapLocationWindow;
class CStrategicMapSatellite;
class CStrategicMapSquadListWindow;
class CStrategicMapSquadWindow;

class CStrategicMapWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 13;
  static constexpr uint8_t kDepth = 20;
  static constexpr const char* kNames[1] = {"MAIN_TimeProgression"};
  static constexpr uint32_t kSatelliteOptions = 0x183;
  enum : int32_t {
    kCharacterScreen = 128,
    kSlower = 2205,
    kFaster = 2206,
    kPause = 2207,
    kSpeed1 = 2208,
    kSpeed8 = 2209,
    kSpeed24 = 2210,
    kClearSelection = 2213,
    kClearSelectionToo = 2214,
    kMarker = 2217,
    kSelectSquad = 2218,
    kFrameSquad = 2221,
    kRouteFlag = 2226,
  };
  static constexpr int32_t kPausedText = 451;
  static constexpr int32_t kSelectSound = 12;
  static constexpr int32_t kCloseSound = 11;

  CStrategicMapWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CStrategicMapWindow() override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;

  void PreRender(float timeStep);
  // Drops the selection and the windows that show a squad or a location.
  void ReleaseWorld();
  // Zooms and centres the view on the squads.
  void FrameSquads(const std::vector<const Logic::KS::CWorldObjectSquad*>& squads);
  // Every frame, shown or not: money and status bar.
  void UpdatePanels();
  void AddEventLogLine(int32_t kind, int32_t colourClass, const std::u16string& name, int32_t value);
  // A line of the system's own in the log (a place that could not be
  // entered), in the alarming colour.
  void AddEventLogText(const std::u16string& text);

  CStrategicMapSatellite* GetSatellite() const { return m_satellite; }
  CStrategicMapLocationWindow* GetLocationWindow() const { return m_locationWindow; }
  CStrategicMapSquadListWindow* GetSquadList() const { return m_squadList; }
  CStrategicMapSquadWindow* GetSquadWindow() const { return m_squadWindow; }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CGlobal* GetGlobal() const { return m_global; }
  CBalancePanel& GetBalancePanel() { return m_balance; }
  CElementList& GetElements() { return m_elements; }
  // What the narrator was asked to speak and how many lines it started.
  int32_t GetNarrations() const { return m_narrations; }
  int32_t GetNarratorLines() const { return m_narratorLines; }
  int32_t GetLastNarratorGroup() const { return m_lastGroup; }
  int32_t GetEventLines() const { return m_eventLines; }

  // The event log picture of a log kind; -1 for none.
  static int32_t EventLogImage(int32_t kind);
  // The narrator's group of a world event kind; -1 when it is not spoken.
  static int32_t NarratorGroup(int32_t eventKind);

 private:
  void HandleKeys(CUIControls& input, float timeStep);
  void FollowSelection();
  void TellWorldEvents(Logic::KS::CWorld& world);
  void ReportState(CBaseStateReport::CLines& lines) const;

  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  float m_timeStep = 0.0f;
  CStrategicMapSatellite* m_satellite = nullptr;
  CGlobal* m_global = nullptr;
  CElementList m_elements;
  CBalancePanel m_balance;
  const Logic::KS::CWorldObject* m_lastSelection = nullptr;
  CStrategicMapLocationWindow* m_locationWindow = nullptr;
  CEventLog* m_eventLog = nullptr;
  CStrategicMapSquadListWindow* m_squadList = nullptr;
  CStrategicMapSquadWindow* m_squadWindow = nullptr;

  int32_t m_narrations = 0;
  int32_t m_narratorLines = 0;
  int32_t m_lastGroup = -1;
  int32_t m_eventLines = 0;
  std::u16string m_lastEventText;
};

class CStrategicMap : public CModule {
 public:
  CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  void OnVisibilityChanged(bool visible) override;
  void PreRender(float timeStep) override;
  void OnOverlayClosed(int32_t kind) override;
  void Refresh() override;
  void ReleaseWorld() override { m_window->ReleaseWorld(); }
  // The money and status of the map's bars, every frame shown or not.
  void UpdateStatus();

  CStrategicMapWindow* GetWindow() const { return m_window; }

 private:
  CStrategicMapWindow* m_window;
};

}  // namespace Client::Interface
