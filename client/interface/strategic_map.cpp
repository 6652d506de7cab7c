/*
 * Runs the strategic map screen: it builds the satellite view with its panels, reads keys and
 * button messages, and passes world events to the on-screen log and the narrator. The satellite
 * view holds the selection, and clicks, digit keys and Escape change it there; FollowSelection
 * compares it with m_lastSelection in each OnMouse call and opens the matching panel. World events
 * are taken from the world's log in the same pass and cleared once told. The module at the end
 * wraps the window, frames the squads when the map appears and applies weapon changes after the
 * character screen closes. Pointers to world objects are kept between calls, so ReleaseWorld has
 * to run before a world is destroyed.
 */
#include "client/interface/strategic_map.h"

#include <algorithm>
#include <cmath>

#include "client/interface/character_screen.h"
#include "client/interface/desktop.h"
#include "client/interface/event_log.h"
#include "client/interface/location_window.h"
#include "client/interface/map_markers.h"
#include "client/interface/overlay_window.h"
#include "client/interface/satellite.h"
#include "client/interface/squad_window.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/text_util.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/templates.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_narrator.h"
#include "presentation/system.h"
#include "rules/campaign/system.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace strategic_map {

using Logic::KS::CWorldObject;

// Input codes of the keys the map reads.
constexpr int32_t kUp[2] = {78, 32};     // arrow up, W
constexpr int32_t kDown[2] = {79, 28};   // arrow down, S
constexpr int32_t kRight[2] = {81, 13};  // arrow right, D
constexpr int32_t kLeft[2] = {80, 10};   // arrow left, A
constexpr int32_t kEscape = 48;
// The part of the visible map width that a held key scrolls in one second.
constexpr float kScrollRate = 0.8f;
constexpr int32_t kSwallowed[2] = {2402, 2604};
// The first text of the event log lines; the line's kind is added, so kind 4 reads text 154.
constexpr int32_t kEventLogText = 150;
// The first text of the world events, counted separately from the log kinds above.
constexpr int32_t kWorldEventText = 468;
constexpr int32_t kLocationName = 220;
constexpr size_t kLogBuffer = 1024;
constexpr size_t kEventBuffer = 512;
// The colour class for lines that should stand out; other world events use class 1.
constexpr int32_t kAlarmingClass = 2;
constexpr float kStartZoom = 1.5f;
constexpr float kStartCentre[2] = {0.314f, 0.076f};
// Framing leaves half as much again around the squads, and shows at least 500 world units so that
// a lone squad is not zoomed in without limit.
constexpr float kFrameMargin = 1.5f;
constexpr float kSmallestFrame = 500.0f;
// The bar across the top of the screen, its border included.
constexpr int32_t kBarHeight = 38;
constexpr const char* kBarStyle = "Background_CHUD_Options_Map";
constexpr const char* kBorderStyle = "Background_CHUD_Border_Hor";
constexpr int32_t kBarImage = 22;

// The picture of each event-log kind (the combat HUD's log uses the same).
constexpr int32_t kLogImages[17] = {369, 373, 371, 370, 379, 374, 377, 378, 376, 372, 375, 380, 414, 416, 417, -1, 415};

// Narrator groups by world event kind.
struct CNarration {
  int32_t eventKind;
  int32_t group;
};
// Pairs of event kind and narrator group. Kinds 4 and 6 are alarming but have no pair, so they
// appear in the log without speech.
constexpr CNarration kNarrations[8] = {{10, 0}, {9, 1}, {8, 2}, {1, 3}, {3, 4}, {5, 6}, {12, 7}, {2, 8}};

// World events whose value names a squad of the player rather than a
// location: a route finished (1), an enemy sighted by a squad (2), a squad
// attacked (3) or attacking (4).
bool NamesPlayerSquad(int32_t kind) { return kind >= 1 && kind <= 4; }

// Chooses the line's colour in TellWorldEvents and has no effect on whether the event is spoken.
bool Alarming(int32_t kind) { return kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 8 || kind == 12; }

}  // namespace strategic_map

namespace smap = strategic_map;

namespace Client::Interface {

// Gives -1, no picture, for kinds outside 0 to 16 and also for kind 15, whose table entry is -1.
int32_t CStrategicMapWindow::EventLogImage(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(std::size(smap::kLogImages)) ? smap::kLogImages[kind] : -1;
}

// Callers take -1 to mean that the event is not spoken; group 0 is a valid result.
int32_t CStrategicMapWindow::NarratorGroup(int32_t eventKind) {
  for (const smap::CNarration& narration : smap::kNarrations)
    if (narration.eventKind == eventKind) return narration.group;
  return -1;
}

// Sets up the view first, then the panels placed from the window's edges, then the template, the
// bar and the event log. The template is applied when m_elements and m_balance already exist,
// because RegisterElement binds into both.
CStrategicMapWindow::CStrategicMapWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CUIWindow(rect, UIW_TRANSPARENT), CUITemplatesVisitor(desktop), m_desktop(desktop), m_game(game),
      m_elements(1, kNames), m_balance(desktop) {
  const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, w = rect.Width();
  m_global = new CGlobal(desktop);
  AddChild(m_global);
  m_satellite = new CStrategicMapSatellite(desktop, rect, game, kSatelliteOptions);
  // Turned out all the way, the whole map fits between the bar and the
  // bottom edge (a pixel to spare at each), looked at from its middle; no
  // marker is drawn over the bar.
  const int32_t height = rect.Height();
  // A height of 768 gives a lower zoom limit of 1 - 78 / 768, about 0.9. The check keeps the limit
  // above zero; a window of 78 pixels or less keeps the view's own limits.
  if (height > 2 * (smap::kBarHeight + 1))
    m_satellite->SetZoomLimits(1.0f - 2.0f * static_cast<float>(smap::kBarHeight + 1) / static_cast<float>(height),
                               CStrategicMapSatellite::kMaxZoom);
  m_satellite->SetCentredWhenWidest(true);
  m_satellite->SetCoveredArea(CUIRect(l, t, r, t + smap::kBarHeight));
  m_satellite->SetZoom(smap::kStartZoom);
  // The opening view; it is replaced by FrameSquads when the map is shown and the player has
  // squads with members.
  m_satellite->SetCentre(CMatVector2(smap::kStartCentre[0], smap::kStartCentre[1]));

  // This panel and the squad window share the lower right corner, 12 pixels from both edges, so
  // they must not be open together; FollowSelection hides both before showing one.
  m_locationWindow = new CStrategicMapLocationWindow(desktop, CUIRect(r - 488, b - 216, r - 12, b - 12), game);
  m_locationWindow->SetFlag(UIW_TRANSPARENT, false);
  m_locationWindow->SetVisible(false);
  AddChild(m_locationWindow);
  m_squadWindow = new CStrategicMapSquadWindow(desktop, CUIRect(r - 228, b - 464, r - 12, b - 12), game);
  m_squadWindow->SetFlag(UIW_TRANSPARENT, false);
  m_squadWindow->SetVisible(false);
  AddChild(m_squadWindow);
  // Starts 64 below the top, clear of the bar. The list later fits its height to its rows, so the
  // height given here is only a start.
  m_squadList = new CStrategicMapSquadListWindow(desktop, CUIRect(l + 12, t + 64, l + 180, t + 516), game);
  m_squadList->SetFlag(UIW_TRANSPARENT, false);
  AddChild(m_squadList);
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  AddChild(m_satellite);
  // The bar across the top of the screen; it keeps the pointer off the map.
  for (const auto& [style, box] : {std::pair{smap::kBarStyle, CUIRect(0, 0, w, 36)},
                                   std::pair{smap::kBorderStyle, CUIRect(0, 36, w, smap::kBarHeight)}}) {
    auto* bar = new CUIWindowImageView(CUIRect(l + box.left, t + box.top, l + box.right, t + box.bottom),
                                       desktop->GetElementStyle(style));
    bar->SetImage(smap::kBarImage);
    bar->SetFlag(UIW_TRANSPARENT, false);
    AddChild(bar);
  }
  // Stands 46 below the top and so 8 below the bar, 500 wide at the right edge.
  m_eventLog = new CEventLog(desktop, CUIRect(r - 500, t + 46, r, t + 246));
  AddChild(m_eventLog);

  // The callback captures this window, so the registration must not outlive it; the destructor
  // removes it under the same key.
  CBaseStateReport::Instance().Register(this, "strategic_map",
                                        [this](CBaseStateReport::CLines& lines) { ReportState(lines); });
}

CStrategicMapWindow::~CStrategicMapWindow() { CBaseStateReport::Instance().Unregister(this); }

// One template holds the speed label and the balance panel's elements, so each element is offered
// by name to both lists.
void CStrategicMapWindow::RegisterElement(const std::string& name, CUIWindowElement* element) {
  m_elements.BindWindow(name, element);
  m_balance.GetElements().BindWindow(name, element);
}

// The panels need a world to read; without one they keep what they last showed.
void CStrategicMapWindow::UpdatePanels() {
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  if (logic == nullptr || logic->GetWorld() == nullptr) return;
  m_balance.Update(*logic->GetWorld());
  m_global->Update(*logic);
}

// Draws what has to be ready as a texture before the interface itself: portraits marked dirty and,
// with the rotating option, the satellite picture.
void CStrategicMapWindow::PreRender(float timeStep) {
  m_squadWindow->PreRender(timeStep);
  if ((m_satellite->GetOptions() & CStrategicMapSatellite::kRotating) != 0) m_satellite->RenderToTexture();
}

// Leaving the map drops the selection and the squad window's pointer. If something was selected,
// FollowSelection sees the change in its next call and closes the panels then.
void CStrategicMapWindow::OnVisibilityChanged(bool visible) {
  if (!visible) {
    m_satellite->ClearSelection();
    m_squadWindow->SetSquad(nullptr);
  }
  CUIWindow::OnVisibilityChanged(visible);
}

// Called to let go of the world's objects. The pointers are dropped directly, without waiting for
// FollowSelection, which would run too late if the world is gone by then.
void CStrategicMapWindow::ReleaseWorld() {
  m_satellite->ClearSelection();
  m_squadWindow->SetSquad(nullptr);
  m_squadWindow->SetVisible(false);
  // Hidden, the location window forgets its location.
  m_locationWindow->SetVisible(false);
  m_squadList->SetSelectedSquad(nullptr);
  // Reset as well, because an object of the next world could have the same address and would then
  // pass for an unchanged selection.
  m_lastSelection = nullptr;
}

// Fits the view to the box around the given squads. The pointers must not be null; an empty list
// leaves the view alone.
void CStrategicMapWindow::FrameSquads(const std::vector<const Logic::KS::CWorldObjectSquad*>& squads) {
  if (squads.empty()) return;
  // The box starts inside out, so the first squad's position replaces both corners.
  CMatVector2 low(1000000.0f, 1000000.0f), high(-1000000.0f, -1000000.0f);
  for (const Logic::KS::CWorldObjectSquad* squad : squads) {
    const CMatVector2& p = squad->GetPosition();
    low = CMatVector2(std::min(low.x, p.x), std::min(low.y, p.y));
    high = CMatVector2(std::max(high.x, p.x), std::max(high.y, p.y));
  }
  // The larger side decides: squads 1000 apart in x and 400 in y give 1500. A single squad has a
  // box of size 0 and gets the minimum of 500.
  const float extent = std::max(std::max(high.x - low.x, high.y - low.y) * smap::kFrameMargin, smap::kSmallestFrame);
  m_satellite->SetZoom(CStrategicMapSatellite::kMapSize / extent);
  m_satellite->SetCentre(CMatVector2((low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f));
}

// The kind picks both the text and the picture, and the name and value fill the text's
// placeholders. The counter and the last text are kept for ReportState.
void CStrategicMapWindow::AddEventLogLine(int32_t kind, int32_t colourClass, const std::u16string& name,
                                          int32_t value) {
  const std::u16string text = FormatWide(m_desktop->GetText(CDesktop::kMainTexts, smap::kEventLogText + kind),
                                         {std::u16string_view(name), value}, smap::kLogBuffer);
  m_eventLog->AddEntry(EventLogImage(kind), text, colourClass);
  ++m_eventLines;
  m_lastEventText = text;
}

// For ready-made text: no picture, and the colour class that stands out.
void CStrategicMapWindow::AddEventLogText(const std::u16string& text) {
  m_eventLog->AddEntry(-1, text, smap::kAlarmingClass);
  ++m_eventLines;
  m_lastEventText = text;
}

// Does the map's work for one frame. The order matters: keys may change the selection, a vanished
// object is then dropped, and FollowSelection brings the panels into line before the children see
// the mouse. A selection made by a click in the last step is followed on the next call.
bool CStrategicMapWindow::OnMouse(CUIControls& input, float timeStep) {
  m_timeStep = timeStep;
  // With an overlay open the log gets a time step of zero, so no time passes for its lines while
  // the player is looking elsewhere.
  m_eventLog->Update(m_desktop->GetOpenOverlay() != nullptr ? 0.0f : timeStep);
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (m_desktop->GetWorldInput()) HandleKeys(input, timeStep);
  if (world != nullptr) {
    // Speed 0 means paused and is shown as a word; other speeds are shown as a number with an x.
    const uint32_t speed = world->GetSpeed();
    if (speed != 0) {
      m_elements.SetNumberText(0, static_cast<int32_t>(speed), " x");
    } else {
      m_elements.SetText(0, m_desktop->GetText(CDesktop::kMainTexts, kPausedText));
    }
  }
  // An object that has left the world must not stay selected; clearing it before FollowSelection
  // closes its panel in the same call.
  if (const Logic::KS::CWorldObject* selection = m_satellite->GetSelection();
      selection != nullptr && !selection->IsPresent()) {
    m_satellite->ClearSelection();
  }
  FollowSelection();
  if (world != nullptr) TellWorldEvents(*world);
  return CUIWindow::OnMouse(input, timeStep);
}

void CStrategicMapWindow::HandleKeys(CUIControls& input, float timeStep) {
  // Dividing by the zoom keeps the speed even on the screen: with a map width of 1000, zoom 2 and
  // 0.1 seconds the step is 1000 / 2 * 0.8 * 0.1 = 40.
  const float step = m_satellite->GetMapSize().x / m_satellite->GetZoom() * smap::kScrollRate * timeStep;
  CMatVector2 delta;
  // The directions add up, so opposite keys cancel out and two neighbouring ones scroll
  // diagonally.
  if (EitherHeld(input, smap::kUp)) delta.y -= step;
  if (EitherHeld(input, smap::kDown)) delta.y += step;
  if (EitherHeld(input, smap::kRight)) delta.x += step;
  if (EitherHeld(input, smap::kLeft)) delta.x -= step;
  m_satellite->Scroll(delta);
  if (input.KeyState(smap::kEscape) < 0) {
    // The panels are hidden here as well, because FollowSelection does nothing if the selection
    // was already empty.
    m_satellite->ClearSelection();
    m_squadWindow->SetVisible(false);
    m_locationWindow->SetVisible(false);
    PlaySound(kCloseSound);
  }
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  // Keys 1 to 9 stand for the squads with index 0 to 8. The first key found pressed ends the
  // search, even if there is no such squad.
  for (int32_t key = 1; key <= 9; ++key) {
    if (input.KeyState(key) != 1) continue;
    if (world != nullptr && world->GetTroops().GetPlayerSquad(key - 1) != nullptr)
      m_satellite->SelectPlayerSquad(key - 1);
    break;
  }
}

// Acts only when the selection differs from the last one seen, so the sound plays once per change
// and a panel closed by hand stays closed until something else is selected.
void CStrategicMapWindow::FollowSelection() {
  Logic::KS::CWorldObject* selection = m_satellite->GetSelection();
  if (selection == m_lastSelection) return;
  PlaySound(kSelectSound);
  // Both panels close first. A selection that is neither a location nor a squad of the player,
  // such as a computer squad, therefore leaves them closed.
  m_squadWindow->SetVisible(false);
  m_locationWindow->SetVisible(false);
  m_squadList->SetSelectedSquad(nullptr);
  // Stored before the return below, so that clearing the selection is also handled just once.
  m_lastSelection = selection;
  if (selection == nullptr) return;
  if (selection->GetType() == Logic::KS::CWorldObject::kTypeLocation) {
    // The location is set after the hiding above, which makes the window forget its location, and
    // before the window is shown.
    m_locationWindow->SetLocation(dynamic_cast<const Logic::KS::CWorldObjectLocation*>(selection));
    m_locationWindow->SetVisible(true);
  } else if (auto* squad = dynamic_cast<Logic::KS::CWorldObjectPlayerSquad*>(selection)) {
    m_squadWindow->SetSquad(squad);
    m_squadWindow->SetVisible(true);
    m_squadList->SetSelectedSquad(squad);
  }
}

// Turns each waiting world event into a log line and, where a group exists for it, a spoken one.
void CStrategicMapWindow::TellWorldEvents(Logic::KS::CWorld& world) {
  Logic::KS::CWorldEventLog& events = world.GetEventLog();
  Game::KS::CAudioNarrator* narrator = nullptr;
  // Without a game or an audio manager the narrator stays null; the lines are still written and
  // counted.
  if (m_game != nullptr && m_game->GetAudioManager() != nullptr) narrator = m_game->GetAudioManager()->GetNarrator();
  for (const Logic::KS::CWorldEvent& event : events.GetEntries()) {
    std::u16string name;
    // The value is a squad index or a location id depending on the kind: kind 2 with value 0 names
    // the first squad, kind 8 with value 5 reads text 225. A negative location leaves the name
    // empty.
    if (smap::NamesPlayerSquad(event.kind)) {
      m_desktop->FormatIndexedName(name, event.value);
    } else if (event.value >= 0) {
      name = m_desktop->GetText(CDesktop::kMainTexts, smap::kLocationName + event.value);
    }
    const std::u16string text = FormatWide(m_desktop->GetText(CDesktop::kMainTexts, smap::kWorldEventText + event.kind),
                                           {std::u16string_view(name)}, smap::kEventBuffer);
    m_eventLog->AddEntry(-1, text, smap::Alarming(event.kind) ? smap::kAlarmingClass : 1);
    ++m_eventLines;
    const int32_t group = NarratorGroup(event.kind);
    // The line is already in the log at this point; the rest concerns speech alone.
    if (group < 0) continue;
    ++m_narrations;
    m_lastGroup = group;
    // Play gives a negative result when nothing is played. m_narrations counts the events meant
    // for speech and m_narratorLines those that were spoken, so the two can differ.
    if (narrator != nullptr && narrator->Play(group) >= 0.0f) ++m_narratorLines;
  }
  // Cleared after the loop, which still walks the entries; leaving them would tell the same events
  // again on the next call.
  events.Clear();
}

// Carries out the orders from the map's buttons and markers. Orders handled here return true, even
// if their squad does not exist; unknown messages, and those that come without a world, go to the
// base class.
bool CStrategicMapWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  for (int32_t swallowed : smap::kSwallowed)
    if (message == swallowed) return true;
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (world == nullptr) return CUIWindow::OnMessage(action, message, parameter);
  Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  // Null when nothing is selected and also when the selection is of another type, so the cases
  // below need one check for both.
  auto* selectedSquad = dynamic_cast<Logic::KS::CWorldObjectPlayerSquad*>(m_satellite->GetSelection());
  switch (message) {
    case kCharacterScreen: {
      // Without a selected squad the first squad is used, and the screen opens for its first
      // member who is not dead. If there is none, the message ends without effect.
      const Logic::KS::CWorldObjectPlayerSquad* squad =
          selectedSquad != nullptr ? selectedSquad : troops.GetPlayerSquad(0);
      if (squad == nullptr) return true;
      for (Logic::KS::CWorldObjectPlayer* member : squad->GetMembers()) {
        if (member == nullptr || member->GetCharacter().HasFlags(Logic::KS::CWorldCharacter::kFlagDead)) continue;
        PlaySound(kSelectSound);
        m_desktop->OpenCharacterScreen(member->GetCharacter(), CMatVector3());
        break;
      }
      return true;
    }
    case kSlower: world->SlowDown(); return true;
    case kFaster: world->SpeedUp(); return true;
    case kPause: world->TogglePause(); return true;
    case kSpeed1: world->SetSpeed(1); return true;
    case kSpeed8: world->SetSpeed(8); return true;
    case kSpeed24: world->SetSpeed(24); return true;
    case kClearSelection:
    case kClearSelectionToo:
      // The location window closes at once; the squad window follows when FollowSelection notices
      // the empty selection.
      m_satellite->ClearSelection();
      m_locationWindow->SetVisible(false);
      return true;
    case kMarker:
      // With a squad selected, action 1 on a marker makes it the squad's destination, using the
      // view's route and append settings. Other actions, or no selected squad, select the marker.
      if (action == 1 && selectedSquad != nullptr) {
        // A fight or a single character is refused as a target.
        if (Logic::KS::CWorldObject* target = m_satellite->GetMarkerObject(parameter))
          selectedSquad->SetDestination(target, m_satellite->GetRouteMode() ? 1 : 0, m_satellite->GetAppend() ? 1 : 0);
      } else {
        m_satellite->SelectMarker(parameter);
      }
      return true;
    case kSelectSquad: m_satellite->SelectPlayerSquad(parameter); return true;
    case kFrameSquad:
      // The parameter is a squad index. One squad alone makes the view as close as the minimum
      // extent allows.
      if (const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(parameter)) FrameSquads({squad});
      return true;
    case kRouteFlag:
      if (Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(parameter)) squad->CancelLastSegment();
      return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

// Writes the map's state as named values. Time and speed are reported whenever there is a world,
// the rest only while the window is visible.
void CStrategicMapWindow::ReportState(CBaseStateReport::CLines& lines) const {
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (world == nullptr) return;
  lines.Add("map_time", world->GetTime().GetSeconds());
  lines.Add("map_speed", world->GetSpeed());
  if (!IsVisible()) return;
  // The balance panel's daily income as the player reads it ("-" for none).
  if (const auto* income = dynamic_cast<const CUIWindowElement*>(m_balance.GetElements().GetWindow(1))) {
    std::string shown;
    NarrowString(income->GetText(), shown);
    lines.Add("daily_income", shown);
  }
  // Where the view looks, so that a test can find a point of the world.
  const CMatVector2& centre = m_satellite->GetCentre();
  lines.Add("map_view", centre.x, centre.y, m_satellite->GetZoom(), m_satellite->GetSize(), m_satellite->GetRect().left,
            m_satellite->GetRect().top, m_satellite->GetRect().Width());
  const Logic::KS::CWorldObject* selection = m_satellite->GetSelection();
  // The line is left out when nothing is selected, so its absence tells a reader of the report as
  // much.
  if (selection != nullptr) lines.Add("map_selection", selection->GetType(), selection->GetId());
  // The zoom the view is heading for; map_view above carries the present one.
  lines.Add("map_zoom", m_satellite->GetTargetZoom());
  lines.Add("route_hours", m_satellite->GetPlannedHours());
  lines.Add("event_lines", m_eventLines);
  if (!m_lastEventText.empty()) {
    std::string text;
    NarrowString(m_lastEventText, text);
    lines.Add("event_text", text);
  }
  lines.Add("narrated", m_narrations, m_narratorLines, m_lastGroup);
  const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
    // The same test as in the squad list, so the report names the squads that the list shows.
    if (squad == nullptr || squad->GetMemberCount() == 0) continue;
    std::vector<CMatVector2> route;
    // The points are collected for their number alone; the report gives the length of the route,
    // not its course.
    squad->ForEachRoutePoint(route);
    lines.Add("squad", squad->GetId(), squad->GetPosition().x, squad->GetPosition().y, squad->GetMemberCount(),
              squad->GetState(), route.size());
  }
  const auto& pending = world->GetPendingEntry();
  if (pending.has_value() && pending->object != nullptr)
    lines.Add("pending_entry", pending->x, pending->y, pending->object->GetType(), pending->object->GetId());
  // The troops in sight, where they stand; the markers themselves are
  // named windows of the desktop's report.
  const CStrategicMapObjectLayer& layer = m_satellite->GetObjectLayer();
  for (const CStrategicMapObjectWindow* marker : layer.GetMarkers()) {
    // Markers are reused, so a free one can still hold the data of an earlier object and is passed
    // over.
    if (!marker->IsVisible() || marker->GetUse() == CStrategicMapObjectWindow::kFree) continue;
    if (marker->GetObjectType() == Logic::KS::CWorldObject::kTypeComputerSquad)
      lines.Add("troop", marker->GetObjectNumber(), marker->GetWorldPosition().x, marker->GetWorldPosition().y,
                marker->GetBadge(0), marker->GetAlpha());
  }
  // The parameter tells which offer the start button stands for, and it is reported only while the
  // button can be seen.
  if (const CUIWindowButtonElement* start = m_satellite->GetStartButton(); start->IsVisible())
    lines.Add("offer", start->Parameter);
}

// The module ----------------------------------------------------------------

CStrategicMap::CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game) : CModule(desktop, rect) {
  m_window = new CStrategicMapWindow(desktop, rect, game);
  AddChild(m_window);
}

// Shows or hides the window with the module and, on showing, moves the view to the player's
// squads. This replaces the view the player left behind.
void CStrategicMap::OnVisibilityChanged(bool visible) {
  m_window->SetVisible(visible);
  if (!visible) return;
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (world == nullptr) return;
  // Squads without members wait at the map's corner for reuse; they are no
  // place to look at.
  std::vector<const Logic::KS::CWorldObjectSquad*> squads;
  const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
    if (squad != nullptr && squad->GetMemberCount() > 0) squads.push_back(squad);
  }
  // If no squad has members the list is empty and the view stays where it was.
  m_window->FrameSquads(squads);
}

void CStrategicMap::PreRender(float timeStep) { m_window->PreRender(timeStep); }

// Applies what the player changed on the character screen. The screen keeps its flags by character
// name, so all the player's characters are looked up, not just the one it was opened for.
void CStrategicMap::OnOverlayClosed(int32_t kind) {
  if (kind != CDesktop::kCharacter) return;
  const auto* screen = dynamic_cast<const CPlayerCharacter*>(m_desktop->GetOverlay(CDesktop::kCharacter));
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (screen == nullptr || world == nullptr) return;
  const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i);
    if (player == nullptr) continue;
    Logic::KS::CWorldCharacter& character = player->GetCharacter();
    // A new weapon starts in single shots: the mode chosen for the old one
    // may be one the new one lacks.
    if (screen->HasCharacterFlag(character.GetName(),
                                 CPlayerCharacter::kChangedWeapon | CPlayerCharacter::kChangedAttachment))
      character.SetFireMode(0);
    // Tested separately, as one visit to the screen can change both the weapon and the ammunition.
    if (screen->HasCharacterFlag(character.GetName(), CPlayerCharacter::kChangedAmmunition))
      character.GetInventory().Reload();
  }
}

// Asks for new portraits even though the names are unchanged, which SetMember would not notice.
// Hidden rows keep the mark until they are shown.
void CStrategicMap::Refresh() {
  for (int32_t i = 0; i < CStrategicMapSquadWindow::kRows; ++i)
    if (CStrategicMapSquadMemberItem* row = m_window->GetSquadWindow()->GetRow(i)) row->MarkDirty();
}

void CStrategicMap::UpdateStatus() { m_window->UpdatePanels(); }

}  // namespace Client::Interface
