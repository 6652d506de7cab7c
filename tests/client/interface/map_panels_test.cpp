// The strategic map's panels and what the world tells the player: the
// location window, the squad list and the squad window, event-log lines
// and the narrator, a location's start button, and a month of
// travel at the highest speed against the world's own update.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/character_screen.h"
#include "client/interface/event_log.h"
#include "client/interface/live_portrait.h"
#include "client/interface/location_window.h"
#include "client/interface/map_markers.h"
#include "client/interface/squad_window.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tests/client/interface/map_fixture.h"

using namespace Client::Interface;
using Logic::KS::CWorldObject;
using map_test::MapTest;

namespace map_panels_test {

const std::vector<std::string> kTeam = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
constexpr int32_t kVarnoMarket = 1;
constexpr int32_t kOldMine = 4;

std::string MapText(CUIWindow* window) {
  auto* element = dynamic_cast<CUIWindowElement*>(window);
  if (element == nullptr) return "<none>";
  std::string out;
  NarrowString(element->GetText(), out);
  return out;
}

std::vector<uint8_t> WorldRecord(Logic::KS::CWorld& world) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(world.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

TEST_F(MapTest, the_location_window_tells_owner_income_militia_and_defenders) {
  BeginCampaign(kTeam);
  CStrategicMapLocationWindow& window = *Map().GetLocationWindow();
  CElementList& elements = window.GetElements();
  Logic::KS::CWorldLocations& locations = World()->GetMap().GetLocations();
  Logic::KS::CWorldObjectLocation& market = *locations.GetLocation(kVarnoMarket);
  struct Case {
    int32_t side;
    bool ownerShown;
    const char* owner;
    const char* income;
    const char* militia;
  };
  market.SetLoyalty(50);
  // Half loyal: 400 a day, and a tenth more for the town's own farm.
  const Case cases[] = {
      {0, false, "", "440 $", "4"}, {3, true, "Held by others", "-", "-"}, {2, true, "Held by the raiders", "-", "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    market.SetSide(c.side);
    window.SetLocation(&market);
    window.OnMouse(input.controls, map_test::kFrame);
    EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kName)), "Varno Market");
    EXPECT_EQ(elements.GetWindow(CStrategicMapLocationWindow::kFaction)->IsVisible(), c.ownerShown);
    if (c.ownerShown) {
      EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kFaction)), c.owner);
    }
    EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kLoyalty)), "50 %");
    EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kIncome)), c.income);
    EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kMilitia)), c.militia);
  }
  // Defenders by level: a count above 9 keeps the level column in line.
  Logic::KS::CWorldObjectLocation& mine = *locations.GetLocation(kOldMine);
  auto* garrison = dynamic_cast<Logic::KS::CWorldObjectNPCSquad*>(&mine.GetGarrison()->GetWorldObject());
  ASSERT_NE(garrison, nullptr);
  std::vector<std::string> members(12, "Hill Gunner");  // level 2
  members.insert(members.end(), 3, "Morvane");          // level 5
  garrison->ReplaceMembers(members);
  window.SetLocation(&mine);
  window.OnMouse(input.controls, map_test::kFrame);
  EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kDefenders + 1)), "12\t Lvl 2");
  EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kDefenders + 4)), "3  \t Lvl 5");
  EXPECT_EQ(MapText(elements.GetWindow(CStrategicMapLocationWindow::kDefenders)), "0  \t Lvl 1");
  EXPECT_EQ(CStrategicMapLocationWindow::FunctionIcon(13, true), 328);
  EXPECT_EQ(CStrategicMapLocationWindow::FunctionIcon(13, false), 263);
  const CUITemplatesVisitor::ResolvedImage* hostileMine = MapImage(m_desktop.get(), 328);
  ASSERT_NE(hostileMine, nullptr);
  CUIWindowElement* icon = dynamic_cast<CUIWindowElement*>(elements.GetWindow(CStrategicMapLocationWindow::kFunction));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetImageSource(), hostileMine->source);
  // Hiding forgets the place.
  window.SetVisible(true);
  window.SetVisible(false);
  EXPECT_EQ(window.GetLocation(), nullptr);
}

TEST_F(MapTest, the_squad_list_and_window_follow_the_squads_and_split_them) {
  BeginCampaign({"Brann Tolle", "Ilse Varga"});
  Logic::KS::CWorld& world = *World();
  Logic::KS::CWorldTroopManager& troops = world.GetTroops();
  const auto mercenary = [&](const char* name) -> Logic::KS::CWorldObjectPlayer& {
    Logic::KS::CWorldCharacter* character = world.GetOrCreateCharacter(name, 0, false);
    EXPECT_NE(character, nullptr) << name;
    return troops.GetOrCreatePlayer(*character, world.GetTime());
  };
  // Squads 0 (two members), 1 (empty) and 2 (three members).
  Logic::KS::CWorldObjectPlayerSquad& second = troops.GetFreePlayerSquad();
  Logic::KS::CWorldObjectPlayer& otto = mercenary("Otto Kern");
  second.AddMember(otto);
  Logic::KS::CWorldObjectPlayerSquad& third = troops.GetFreePlayerSquad();
  ASSERT_EQ(third.GetId(), 2);
  third.AddMember(mercenary("Aldo Venn"));
  third.AddMember(mercenary("Mira Holt"));
  second.RemoveMember(otto);
  third.AddMember(otto);
  third.SetPosition({1000.0f, 250.0f});  // on the coast road
  Frame(true);                           // the members go along with their squad

  CStrategicMapSquadListWindow& list = *Map().GetSquadList();
  ASSERT_EQ(list.GetShownSquads().size(), 2u);
  EXPECT_EQ(list.GetRect().Height(), 92);
  list.OnMessage(0, CStrategicMapSquadListWindow::kRowMessage, 1);
  Frame();
  EXPECT_EQ(Satellite().GetSelection(), &third);

  CStrategicMapSquadWindow& window = *Map().GetSquadWindow();
  ASSERT_EQ(window.GetSquad(), &third);
  Frame();
  // Three members: three rows; the window stands three rows lower than a
  // full one and its members' frame is 140 pixels high.
  for (int32_t i = 0; i < CStrategicMapSquadWindow::kRows; ++i) EXPECT_EQ(window.GetRow(i)->IsVisible(), i < 3) << i;
  EXPECT_EQ(window.GetRect().top, kHeight - 464 + 3 * CStrategicMapSquadWindow::kRowStep);
  EXPECT_EQ(window.GetElements().GetRect(CStrategicMapSquadWindow::kMercFrame).Height(), 140);
  EXPECT_EQ(window.GetRow(2)->GetShownName(), "Otto Kern");
  // Each row's picture is its member's live portrait (the window tests see
  // it drawn).
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(window.GetRow(i)->GetPortrait().HasCharacter()) << i;
  // A road costs 1: 6.30 km/h; a squad seen at 20 of 80 is 75 % hidden.
  EXPECT_EQ(window.GetShownArea(), 2);
  EXPECT_EQ(MapText(window.GetElements().GetWindow(CStrategicMapSquadWindow::kSpeed)), "6.30 km/h");
  third.SetVisibility(20.0f);
  Frame();
  EXPECT_EQ(MapText(window.GetElements().GetWindow(CStrategicMapSquadWindow::kCamouflage)), "75 %");

  // Shift keeps the rows chosen before; a plain click chooses one row.
  window.OnMessage(0, CStrategicMapSquadWindow::kToggleRow, 0);
  input.Press(map_test::kRightShift);
  Frame();
  window.OnMessage(0, CStrategicMapSquadWindow::kToggleRow, 2);
  EXPECT_TRUE(window.GetRow(0)->IsChecked());
  EXPECT_TRUE(window.GetRow(2)->IsChecked());
  input.Release(map_test::kRightShift);
  Frame();
  window.OnMessage(0, CStrategicMapSquadWindow::kToggleRow, 2);
  EXPECT_FALSE(window.GetRow(0)->IsChecked());
  EXPECT_FALSE(window.GetRow(2)->IsChecked());
  window.OnMessage(0, CStrategicMapSquadWindow::kToggleRow, 2);
  EXPECT_TRUE(window.GetRow(2)->IsChecked());
  input.Press(map_test::kRightShift);
  Frame();
  window.OnMessage(0, CStrategicMapSquadWindow::kToggleRow, 0);
  input.Release(map_test::kRightShift);
  Frame();

  // Leaving puts the chosen members into the first empty squad, where the
  // squad stands; the list shows it from the next frame on.
  window.OnMessage(0, CStrategicMapSquadWindow::kLeave, 0);
  EXPECT_EQ(second.GetMemberCount(), 2);
  EXPECT_EQ(third.GetMemberCount(), 1);
  EXPECT_NEAR(second.GetPosition().x, third.GetPosition().x, 0.01f);
  EXPECT_FALSE(window.GetRow(0)->IsChecked());
  Frame();
  EXPECT_EQ(list.GetShownSquads().size(), 3u);
  // Stop drops the route and the travel target.
  ASSERT_TRUE(third.SetDestination(world.GetMap().GetLocations().GetLocation(kVarnoMarket), 1, 0));
  window.OnMessage(0, CStrategicMapSquadWindow::kStop, 0);
  EXPECT_TRUE(third.IsRouteEmpty());
  EXPECT_EQ(third.GetDestination(), nullptr);

  // At night the camouflage picture is the night's, whatever the ground.
  world.SetTime(Logic::KS::CGameTime(2 * Logic::KS::CGameTime::kSecondsPerDay + 23 * 3600));
  Frame();
  const CUITemplatesVisitor::ResolvedImage* night = MapImage(m_desktop.get(), 394);
  ASSERT_NE(night, nullptr);
  auto* camouflage =
      dynamic_cast<CUIWindowElement*>(window.GetElements().GetWindow(CStrategicMapSquadWindow::kCamouflageIcon));
  ASSERT_NE(camouflage, nullptr);
  EXPECT_EQ(camouflage->GetImageSource(), night->source);
}

// An overlay opened over the map covers all of it: whatever the laptop, the
// options and the character screen draw, their dimmed backdrop first, lies
// on layers above every one the map uses with its squad list and window
// shown.
TEST_F(MapTest, an_overlay_draws_above_every_layer_of_the_map_beneath_it) {
  CDesktop& desktop = BeginCampaign({"Brann Tolle", "Ilse Varga"});
  Map().GetSquadWindow()->SetSquad(&Squad(0));
  Map().GetSquadWindow()->SetVisible(true);
  Frame();
  ASSERT_TRUE(Map().GetSquadWindow()->IsVisible());
  const auto layers = [](const CUIDisplay& display) {
    std::pair<int32_t, int32_t> range{256, -1};
    for (const auto* batches : {&display.GetImageBatches(), &display.GetTextBatches()}) {
      for (const CUIDisplay::Batch& batch : *batches) {
        range.first = std::min<int32_t>(range.first, batch.layer);
        range.second = std::max<int32_t>(range.second, batch.layer);
      }
    }
    return range;
  };
  const int32_t mapTop = layers(desktop.GetDisplay()).second;
  ASSERT_GE(mapTop, 30) << "the squad window's own layers";

  CModule* map = desktop.GetModule(CDesktop::kStrategicMap);
  for (const int32_t kind : {CDesktop::kLaptop, CDesktop::kOptions, CDesktop::kCharacter}) {
    SCOPED_TRACE(kind);
    if (kind != CDesktop::kCharacter) desktop.ShowOverlay(kind);
    else Map().OnMessage(0, CStrategicMapWindow::kCharacterScreen, 0);
    ASSERT_EQ(desktop.GetOpenOverlayKind(), kind);
    Frames(30);
    // The overlay alone, where the desktop puts it.
    map->SetVisible(false);
    Frame();
    const auto overlay = layers(desktop.GetDisplay());
    EXPECT_GT(overlay.first, mapTop);
    EXPECT_LT(overlay.second, 256);
    map->SetVisible(true);
    desktop.CloseOverlay();
    Frames(30);
  }
}

// The character screen from the map: a squad window row's button opens it on
// that row's member (not while another screen is open, nor for a row
// beyond the members), the map's own message on the squad's first living
// member; closed after her weapon changed, that member fights in single
// shots again, the other keeps her mode.
TEST_F(MapTest, the_character_screen_opens_from_the_squad_window_and_a_changed_weapon_resets_the_fire_mode) {
  CDesktop& desktop = BeginCampaign({"Brann Tolle", "Ilse Varga"});
  Logic::KS::CWorldObjectPlayerSquad& squad = Squad(0);
  ASSERT_EQ(squad.GetMemberCount(), 2);
  Logic::KS::CWorldCharacter& first = squad.GetMembers()[0]->GetCharacter();
  Logic::KS::CWorldCharacter& second = squad.GetMembers()[1]->GetCharacter();
  CStrategicMapSquadWindow& window = *Map().GetSquadWindow();
  window.SetSquad(&squad);
  Frame();
  auto* screen = dynamic_cast<CPlayerCharacter*>(desktop.GetOverlay(CDesktop::kCharacter));
  ASSERT_NE(screen, nullptr);

  window.OnMessage(0, CStrategicMapSquadWindow::kOpenMember, 5);
  EXPECT_EQ(desktop.GetOpenOverlay(), nullptr) << "no member in that row";
  window.OnMessage(0, CStrategicMapSquadWindow::kOpenMember, 1);
  ASSERT_EQ(desktop.GetOpenOverlay(), screen);
  EXPECT_EQ(screen->GetCharacter(), &second);
  window.OnMessage(0, CStrategicMapSquadWindow::kOpenMember, 0);
  EXPECT_EQ(screen->GetCharacter(), &second) << "another screen is open";
  desktop.CloseOverlay();

  first.SetFireMode(1);
  second.SetFireMode(1);
  Map().OnMessage(0, CStrategicMapWindow::kCharacterScreen, 0);
  ASSERT_EQ(desktop.GetOpenOverlay(), screen);
  ASSERT_EQ(screen->GetCharacter(), &first);
  // The screen's record: her weapon changed (the window test changes one
  // with the mouse).
  screen->SetCharacterFlag(CPlayerCharacter::kChangedWeapon);
  desktop.CloseOverlay();
  EXPECT_EQ(first.GetFireMode(), 0);
  EXPECT_EQ(second.GetFireMode(), 1);
}

TEST_F(MapTest, world_events_are_logged_and_the_alarming_ones_spoken) {
  BeginCampaign(kTeam);
  CStrategicMapWindow& map = Map();
  Logic::KS::CWorldEventLog& events = World()->GetEventLog();
  Frame();
  events.Clear();
  struct Case {
    int32_t kind;
    int32_t value;
    const char* text;
    int32_t colourClass;
    int32_t group;
  };
  const Case cases[] = {
      {1, 0, "Squad A has reached its destination.", 1, 3},
      {7, kVarnoMarket, "The attack on Varno Market was beaten off.", 1, -1},
      {12, kVarnoMarket, "Enemy troops near Varno Market!", 2, 7},
      {11, kOldMine, "Old Mine discovered.", 1, -1},
      {3, 0, "Squad A is under attack!", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int32_t lines = map.GetEventLines();
    const int32_t narrations = map.GetNarrations();
    events.Post(c.kind, c.value);
    Frame();
    EXPECT_TRUE(events.GetEntries().empty()) << "each event is told once";
    ASSERT_EQ(map.GetEventLines(), lines + 1);
    ASSERT_FALSE(map.GetEventLog()->GetQueue().empty() && map.GetEventLog()->GetRow(0) == nullptr);
    EXPECT_EQ(CStrategicMapWindow::NarratorGroup(c.kind), c.group);
    EXPECT_EQ(map.GetNarrations(), narrations + (c.group >= 0 ? 1 : 0));
    if (c.group >= 0) {
      EXPECT_EQ(map.GetLastNarratorGroup(), c.group);
    }
  }
  // The log shows the lines in turn, in their classes' colours.
  std::vector<std::string> shown;
  for (const CEventLog::Entry& entry : map.GetEventLog()->GetQueue()) {
    std::string text;
    NarrowString(entry.text, text);
    shown.push_back(text + " " + std::to_string(entry.colorClass));
  }
  for (int32_t row = 0; row < CEventLog::kRows; ++row) {
    CEventLogWindow* line = map.GetEventLog()->GetRow(row);
    if (line != nullptr && line->IsActive()) shown.push_back(MapText(line->GetElements().GetWindow(1)));
  }
  for (const Case& c : cases) {
    bool found = false;
    for (const std::string& line : shown) found = found || line.rfind(c.text, 0) == 0;
    EXPECT_TRUE(found) << c.text;
  }
  // A save made on the map adds its own line.
  map.AddEventLogLine(21, 0, u"", 0);
  EXPECT_EQ(map.GetEventLines(), 6);
  EXPECT_EQ(CStrategicMapWindow::EventLogImage(16), 415);
  EXPECT_EQ(CStrategicMapWindow::EventLogImage(15), -1);
}

TEST_F(MapTest, a_chosen_location_shows_its_name_and_where_it_has_a_level_the_start_button_which_enters_it) {
  BeginCampaign(kTeam);
  PlaceLevelFile("Old_Mine.lvl");
  Logic::KS::CWorld& world = *World();
  Logic::KS::CWorldObjectLocation& mine = *world.GetMap().GetLocations().GetLocation(kOldMine);
  // Seen once, the mine and Varno's market have their markers on the map.
  mine.SetKnown(true);
  world.GetMap().GetLocations().GetLocation(kVarnoMarket)->SetKnown(true);
  Frame();
  EXPECT_FALSE(Satellite().GetStartButton()->IsVisible()) << "nothing chosen yet";
  const auto choose = [this](int32_t number) {
    const auto& markers = Satellite().GetObjectLayer().GetMarkers();
    for (size_t i = 0; i < markers.size(); ++i)
      if (markers[i]->GetObjectType() == CWorldObject::kTypeLocation && markers[i]->GetObjectNumber() == number)
        Satellite().SelectMarker(static_cast<int32_t>(i));
    Frame();
  };
  // The market's sector has no level: no level to start there.
  choose(kVarnoMarket);
  EXPECT_TRUE(Satellite().GetNameView()->IsVisible());
  EXPECT_FALSE(Satellite().GetStartButton()->IsVisible());
  choose(kOldMine);
  ASSERT_EQ(Satellite().GetSelection(), &mine);
  EXPECT_TRUE(Satellite().GetStartButton()->IsVisible());
  EXPECT_EQ(Satellite().GetStartButton()->Parameter, kOldMine);
  EXPECT_EQ(MapText(Satellite().GetNameView()), "Old Mine");
  EXPECT_TRUE(Map().GetLocationWindow()->IsVisible());
  Satellite().GetStartButton()->Activate(false);
  EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"save 1 -1", "level Old_Mine"}));
}

TEST_F(MapTest, a_month_at_the_highest_speed_keeps_the_world_clock_of_the_worlds_own_update) {
  // The same campaign twice from one start: once on the map, once updated
  // alone as the headless campaign does; the squad marches to the mine.
  BeginCampaign(kTeam);
  Game::KS::CSystem headless("bin_win32\\", UserFolder(), &m_cursor, nullptr);
  headless.CreateWorld(0);
  headless.StartNewGame(0);
  Logic::KS::CWorld& alone = *headless.GetCampaignLogicSystem()->GetWorld();
  for (const std::string& name : kTeam) ASSERT_TRUE(alone.HireMercenary(*alone.FindCharacter(name), 1));
  alone.StartCampaign();
  Logic::KS::CWorld& world = *World();
  ASSERT_EQ(WorldRecord(world), WorldRecord(alone));
  for (Logic::KS::CWorld* w : {&world, &alone}) {
    ASSERT_TRUE(
        w->GetTroops().GetPlayerSquad(0)->SetDestination(w->GetMap().GetLocations().GetLocation(kOldMine), 1, 0));
  }
  Map().OnMessage(0, CStrategicMapWindow::kSpeed1, 0);
  for (int32_t i = 0; i < 6; ++i) Map().OnMessage(0, CStrategicMapWindow::kFaster, 0);
  ASSERT_EQ(world.GetSpeed(), Logic::KS::CWorld::kMaxSpeed);
  alone.SetSpeed(Logic::KS::CWorld::kMaxSpeed);
  input.Press(1);  // with the squad selected and the pointer on the map
  input.MoveTo(400, 400);
  const uint32_t start = world.GetTime().GetSeconds();
  const uint32_t month = 30 * Logic::KS::CGameTime::kSecondsPerDay;
  int32_t frames = 0;
  int32_t stalls = 0;
  while (world.GetTime().GetSeconds() - start < month) {
    const uint32_t before = world.GetTime().GetSeconds();
    Frame(true);
    headless.UpdateLogicWorld(map_test::kFrame);
    ++frames;
    if (world.GetTime().GetSeconds() != before + 64u) ++stalls;
    if (world.GetTime().GetSeconds() != alone.GetTime().GetSeconds()) break;
  }
  EXPECT_EQ(stalls, 0);
  EXPECT_EQ(world.GetTime().GetSeconds(), alone.GetTime().GetSeconds());
  EXPECT_EQ(frames, static_cast<int32_t>(month / 64));
  // The map read the world and changed nothing of it.
  EXPECT_EQ(WorldRecord(world), WorldRecord(alone));
  EXPECT_GT(Map().GetEventLines(), 0);
}

}  // namespace map_panels_test
