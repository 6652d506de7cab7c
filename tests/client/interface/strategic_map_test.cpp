// The strategic map as the player uses it: the landing seen on the map,
// game speed, framing and moving the view, planning and ordering routes,
// the markers and routes of the world, what happens told in the event log
// and by the narrator, and the level offered where a fight waits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/interface/event_log.h"
#include "client/interface/location_window.h"
#include "client/interface/map_markers.h"
#include "client/interface/squad_window.h"
#include "code_shared/display/texture.h"
#include "code_shared/base/text_util.h"
#include "presentation/audio_manager.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "tests/client/interface/map_fixture.h"

using namespace Client::Interface;
using Logic::KS::CWorldObject;
using map_test::MapTest;

namespace strategic_map_test {

const std::vector<std::string> kTeam = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
const CMatVector2 kLanding(2031.0f, 471.0f);
constexpr int32_t kVarnoMarket = 1;
constexpr int32_t kOldMine = 4;

std::string Narrow(const std::u16string& text) {
  std::string out;
  NarrowString(text, out);
  return out;
}

std::string MapText(CUIWindow* window) {
  auto* element = dynamic_cast<CUIWindowElement*>(window);
  return element != nullptr ? Narrow(element->GetText()) : std::string("<none>");
}

const CStrategicMapObjectWindow* FindMarker(const CStrategicMapSatellite& satellite, int32_t type, int32_t number) {
  for (const CStrategicMapObjectWindow* marker : satellite.GetObjectLayer().GetMarkers())
    if (marker->IsVisible() && marker->GetObjectType() == type && marker->GetObjectNumber() == number) return marker;
  return nullptr;
}

int32_t MarkerIndex(const CStrategicMapSatellite& satellite, const CStrategicMapObjectWindow* marker) {
  const auto& markers = satellite.GetObjectLayer().GetMarkers();
  for (size_t i = 0; i < markers.size(); ++i)
    if (markers[i] == marker) return static_cast<int32_t>(i);
  return -1;
}

TEST_F(MapTest, the_landing_shows_the_squad_framed_among_the_known_places) {
  BeginCampaign(kTeam);
  Settle();
  CStrategicMapSatellite& satellite = Satellite();
  // One squad: framed at the smallest extent, which is beyond the closest zoom.
  EXPECT_FLOAT_EQ(satellite.GetTargetZoom(), CStrategicMapSatellite::kMaxZoom);
  EXPECT_NEAR(satellite.GetCentre().x, Squad(0).GetPosition().x, 0.5f);
  EXPECT_NEAR(satellite.GetCentre().y, Squad(0).GetPosition().y, 0.5f);
  EXPECT_NEAR(Squad(0).GetPosition().x, kLanding.x, 1.0f);
  EXPECT_NEAR(Squad(0).GetPosition().y, kLanding.y, 1.0f);
  // The squad is drawn where it stands; the towns are known from the start,
  // the mine not before it is seen.
  const CStrategicMapObjectWindow* squad = FindMarker(satellite, CWorldObject::kTypePlayerSquad, 0);
  ASSERT_NE(squad, nullptr);
  EXPECT_EQ(squad->GetBadge(0), 3);
  const CUIPoint at = ScreenOf(Squad(0).GetPosition());
  EXPECT_EQ((squad->GetRect().left + squad->GetRect().right) / 2, at.x);
  EXPECT_EQ((squad->GetRect().top + squad->GetRect().bottom) / 2, at.y);
  for (int32_t town : {kVarnoMarket, 5, 8, 9})
    EXPECT_NE(FindMarker(satellite, CWorldObject::kTypeLocation, town), nullptr) << town;
  EXPECT_EQ(FindMarker(satellite, CWorldObject::kTypeLocation, kOldMine), nullptr);
  ASSERT_EQ(Map().GetSquadList()->GetShownSquads().size(), 1u);

  // Key 1 selects squad A: its window opens with a row per member.
  input.Press(1);
  Frame();
  EXPECT_EQ(satellite.GetSelection(), &Squad(0));
  CStrategicMapSquadWindow& window = *Map().GetSquadWindow();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(Map().GetSquadList()->GetSelectedSquad(), &Squad(0));
  int32_t rows = 0;
  for (int32_t i = 0; i < CStrategicMapSquadWindow::kRows; ++i) rows += window.GetRow(i)->IsVisible() ? 1 : 0;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(MapText(window.GetElements().GetWindow(CStrategicMapSquadWindow::kName)), "Squad A");
  // Escape lets go of it.
  input.Release(map_test::kEscape);
  Frame();
  EXPECT_EQ(satellite.GetSelection(), nullptr);
  EXPECT_FALSE(window.IsVisible());
}

TEST_F(MapTest, the_speed_controls_pause_and_speed_up_the_clock) {
  BeginCampaign(kTeam);
  CStrategicMapWindow& map = Map();
  Logic::KS::CWorld& world = *World();
  struct Step {
    int32_t message;
    uint32_t speed;
    uint32_t saved;
    const char* label;
  };
  const Step steps[] = {
      {CStrategicMapWindow::kSlower, 0, 1, "Paused"}, {CStrategicMapWindow::kFaster, 1, 1, "1 x"},
      {CStrategicMapWindow::kSpeed24, 24, 1, "24 x"}, {CStrategicMapWindow::kFaster, 48, 1, "48 x"},
      {CStrategicMapWindow::kFaster, 64, 1, "64 x"},  {CStrategicMapWindow::kFaster, 64, 1, "64 x"},
      {CStrategicMapWindow::kPause, 0, 64, "Paused"}, {CStrategicMapWindow::kPause, 64, 0, "64 x"},
      {CStrategicMapWindow::kSlower, 32, 0, "32 x"},  {CStrategicMapWindow::kSpeed8, 8, 0, "8 x"},
      {CStrategicMapWindow::kSpeed1, 1, 0, "1 x"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    const uint32_t before = world.GetTime().GetSeconds();
    map.OnMessage(0, step.message, 0);
    EXPECT_EQ(world.GetSpeed(), step.speed);
    EXPECT_EQ(world.GetSavedSpeed(), step.saved);
    // A second at that speed: 60 game seconds per real second at 1 x.
    for (int32_t i = 0; i < 60; ++i) Frame(true);
    EXPECT_EQ(world.GetTime().GetSeconds() - before, 60u * step.speed);
    EXPECT_EQ(MapText(map.GetElements().GetWindow(0)), step.label);
  }
}

TEST_F(MapTest, framing_fits_the_squads_within_the_zoom_limits) {
  BeginCampaign(kTeam);
  CStrategicMapWindow& map = Map();
  CStrategicMapSatellite& satellite = Satellite();
  Logic::KS::CWorldObjectPlayerSquad& a = Squad(0);
  Logic::KS::CWorldObjectPlayerSquad& b = World()->GetTroops().GetFreePlayerSquad();
  struct Case {
    CMatVector2 first, second;
    float zoom;
    CMatVector2 centre;
  };
  // Every squad at a road point, so that the mesh keeps it where it is put.
  const Case cases[] = {
      {{750.0f, 500.0f}, {750.0f, 500.0f}, 5.0f, {750.0f, 500.0f}},  // 2880 / 500 lies beyond 5
      {{230.0f, 250.0f}, {1000.0f, 250.0f}, 2880.0f / (770.0f * 1.5f), {615.0f, 250.0f}},
      {{230.0f, 250.0f}, {2230.0f, 350.0f}, 2880.0f / 3000.0f, {1230.0f, 300.0f}},  // 3000 wide
  };
  for (const Case& c : cases) {
    a.SetPosition(c.first);
    b.SetPosition(c.second);
    map.FrameSquads({&a, &b});
    EXPECT_NEAR(satellite.GetTargetZoom(), c.zoom, 1e-4f);
    EXPECT_NEAR(satellite.GetTargetCentre().x, c.centre.x, 0.5f);
    EXPECT_NEAR(satellite.GetTargetCentre().y, c.centre.y, 0.5f);
  }
  map.FrameSquads({});
  EXPECT_NEAR(satellite.GetTargetZoom(), 2880.0f / 3000.0f, 1e-4f) << "no squads leave the view as it was";
  // Limits hold every request.
  satellite.SetZoom(10.0f);
  EXPECT_FLOAT_EQ(satellite.GetTargetZoom(), 5.0f);
  satellite.SetZoom(0.5f);
  EXPECT_FLOAT_EQ(satellite.GetTargetZoom(), satellite.GetMinZoom());
  satellite.SetZoomLimits(2.0f, 3.0f);
  EXPECT_FLOAT_EQ(satellite.GetTargetZoom(), 2.0f);
}

// Turned out all the way the whole map lies between the bar across the
// top of the screen and the bottom edge, wherever the view looked before
// and however far it is scrolled then; a marker that would lie under the
// bar, or print its name over it, is not drawn.
TEST_F(MapTest, turned_out_all_the_way_the_whole_map_shows_below_the_bar_which_no_marker_covers) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  const CUIRect& view = satellite.GetRect();
  constexpr int32_t kBarBottom = 38;
  // From the landing in the north-east, from the map's south-west corner,
  // and scrolled far south after turning out.
  struct Case {
    CMatVector2 before;
    CMatVector2 scroll;
  };
  for (const Case& c :
       {Case{kLanding, {0.0f, 0.0f}}, Case{{0.0f, 2880.0f}, {0.0f, 0.0f}}, Case{kLanding, {0.0f, 2000.0f}}}) {
    SCOPED_TRACE(testing::Message() << c.before.x << "," << c.before.y << " scrolled " << c.scroll.y);
    satellite.SetZoom(3.0f);
    satellite.SetCentre(c.before);
    Settle();
    satellite.SetZoom(0.0f);
    satellite.Scroll(c.scroll);
    Settle();
    const CUIPoint topLeft = ScreenOf({0.0f, 0.0f});
    const CUIPoint bottomRight = ScreenOf({2880.0f, 2880.0f});
    EXPECT_GE(topLeft.y, view.top + kBarBottom);
    EXPECT_GE(topLeft.x, view.left);
    EXPECT_LE(bottomRight.y, view.bottom);
    EXPECT_LE(bottomRight.x, view.right);
    EXPECT_NE(FindMarker(satellite, CWorldObject::kTypeLocation, kVarnoMarket), nullptr);
  }

  // Closer in, the view moved until Varno's market lies just above the
  // window, its name where the bar is; under the bar; then a little further
  // down, below it.
  satellite.SetZoom(3.0f);
  Settle();
  const auto varno = World()->GetMap().GetLocations().GetLocation(kVarnoMarket)->GetPosition();
  const float unitsPerPixel = 2880.0f / (satellite.GetSize() * satellite.GetZoom());
  for (const auto& [screenY, shown] :
       {std::pair{view.top - 20, false}, std::pair{view.top + 20, false}, std::pair{view.top + 150, true}}) {
    const float centreY = static_cast<float>(view.top + view.Height() / 2);
    satellite.SetCentre({varno.x, varno.y + (centreY - static_cast<float>(screenY)) * unitsPerPixel});
    Settle();
    ASSERT_NEAR(ScreenOf(varno).y, screenY, 2);
    EXPECT_EQ(FindMarker(satellite, CWorldObject::kTypeLocation, kVarnoMarket) != nullptr, shown) << screenY;
  }
}

TEST_F(MapTest, wheel_drag_and_keys_move_the_view_as_a_player_expects) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  satellite.SetZoom(2.0f);
  Settle();
  const int32_t cx = satellite.GetRect().Width() / 2, cy = satellite.GetRect().Height() / 2 + 100;
  input.MoveTo(cx, cy);
  Frame();
  // The world point under the pointer is the one drawn there.
  const CMatVector2 under = satellite.GetPointerWorld();
  const CUIPoint back = ScreenOf(under);
  EXPECT_NEAR(back.x, cx, 1);
  EXPECT_NEAR(back.y, cy, 1);

  // Two notches of the wheel at zoom 2 raise the target by 1.2.
  ASSERT_NEAR(satellite.GetZoom(), 2.0f, 1e-3f);
  input.Wheel(2);
  Frame();
  EXPECT_NEAR(satellite.GetTargetZoom(), 3.2f, 1e-3f);
  satellite.SetZoom(2.0f);
  Settle();

  // Dragging less than six pixels does not pan; further it does, and the
  // cursor shows the pan shape while it pans.
  const CMatVector2 centre = satellite.GetTargetCentre();
  input.Press(map_test::kLeftButton);
  Frame();
  input.MoveTo(cx + 5, cy);
  Frame();
  EXPECT_FALSE(satellite.IsPanning());
  EXPECT_EQ(satellite.GetTargetCentre().x, centre.x);
  input.MoveTo(cx + 8, cy);
  Frame();
  EXPECT_TRUE(satellite.IsPanning());
  input.MoveTo(cx + 28, cy);
  Frame();
  EXPECT_EQ(m_cursor.GetShape(), CStrategicMapSatellite::kPanCursor);
  EXPECT_TRUE(m_cursor.IsFrozen());
  EXPECT_NEAR(satellite.GetTargetCentre().x - centre.x, 20.0f * 2880.0f * 0.0015f / std::sqrt(satellite.GetZoom()),
              0.5f);
  input.Release(map_test::kLeftButton);
  Frame();
  Frame();
  EXPECT_FALSE(satellite.IsPanning());
  EXPECT_EQ(m_cursor.GetShape(), CStrategicMapSatellite::kMapCursor);

  // The arrow keys and WASD scroll by 0.8 of the view's width a second.
  const CMatVector2 before = satellite.GetTargetCentre();
  input.Press(78);  // arrow up
  Frame();
  EXPECT_NEAR(before.y - satellite.GetTargetCentre().y, 2880.0f / satellite.GetZoom() * 0.8f * map_test::kFrame, 0.01f);
  input.Release(78);
  input.Press(13);  // D
  Frame();
  EXPECT_GT(satellite.GetTargetCentre().x, before.x);
}

// The same arrow press and the same notch of the wheel move the view as far
// in the same time at 10 frames a second as at 60: sampled every tenth of a
// second for a second and a half, the view's centre and zoom are where they
// are at 60, and the view comes to rest at the same place, not jumping there
// in a frame nor sliding on.
TEST_F(MapTest, the_view_moves_as_far_in_the_same_time_at_ten_and_at_sixty_frames_a_second) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  // The wheel turns the view only with the pointer over it.
  input.MoveTo(satellite.GetRect().Width() / 2, satellite.GetRect().Height() / 2 + 100);
  Frame();
  struct Sample {
    float x, y, zoom;
  };
  const auto track = [&](int32_t key, int32_t notches, float seconds, int32_t rate) {
    satellite.SetZoom(2.0f);
    satellite.SetCentre({1440.0f, 1440.0f});
    Settle();
    const float step = 1.0f / static_cast<float>(rate);
    const auto held = static_cast<int32_t>(std::lround(seconds * static_cast<float>(rate)));
    std::vector<Sample> samples;
    if (key != 0) input.Press(key);
    input.Wheel(notches);
    for (int32_t frame = 1; frame <= 3 * rate / 2; ++frame) {
      Frame(false, step);
      if (frame == held && key != 0) input.Release(key);
      if (frame % (rate / 10) == 0)
        samples.push_back({satellite.GetCentre().x, satellite.GetCentre().y, satellite.GetZoom()});
    }
    Frame(false, step);
    return samples;
  };
  const struct {
    const char* what;
    int32_t key, notches;
    float seconds;
  } cases[] = {
      {"the right arrow held half a second", 81, 0, 0.5f},
      {"W held a second", 32, 0, 1.0f},
      {"a notch of the wheel", 0, 1, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Sample> slow = track(c.key, c.notches, c.seconds, 10);
    const std::vector<Sample> fast = track(c.key, c.notches, c.seconds, 60);
    ASSERT_EQ(slow.size(), fast.size());
    const float moved = std::hypot(fast.back().x - 1440.0f, fast.back().y - 1440.0f);
    const float zoomed = fast.back().zoom - 2.0f;
    ASSERT_GT(moved + 100.0f * zoomed, 50.0f) << "the input moved the view";
    for (size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "at " << static_cast<float>(i + 1) / 10.0f << " s");
      // Within a tenth of the way while it moves (a frame at 10 Hz lasts
      // six at 60); the same place once it rests.
      const float slack = i + 1 < fast.size() ? 0.1f : 0.01f;
      EXPECT_NEAR(slow[i].x, fast[i].x, slack * moved + 1.0f);
      EXPECT_NEAR(slow[i].y, fast[i].y, slack * moved + 1.0f);
      EXPECT_NEAR(slow[i].zoom, fast[i].zoom, slack * std::abs(zoomed) + 0.01f);
    }
  }
}

TEST_F(MapTest, a_planned_route_shows_its_hours_and_a_right_click_orders_it) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  Logic::KS::CWorldObjectPlayerSquad& squad = Squad(0);
  satellite.SetZoom(2.0f);
  Settle();

  // Without a selected squad a right click orders nothing.
  const CMatVector2 target(1500.0f, 330.0f);  // on the coast road to Varno
  PointAt(target);
  Frame();
  input.Press(map_test::kRightButton);
  Frame();
  input.Release(map_test::kRightButton);
  Frame();
  EXPECT_TRUE(squad.IsRouteEmpty());
  EXPECT_EQ(satellite.GetPlannedHours(), -1);

  input.Press(1);
  Frame();
  ASSERT_EQ(satellite.GetSelection(), &squad);
  PointAt(target);
  Frame();
  const auto& planned = satellite.GetPlannedRoute();
  ASSERT_FALSE(planned.empty());
  EXPECT_NEAR(planned.front().x, squad.GetPosition().x, 0.01f);
  EXPECT_NEAR(planned.back().x, satellite.GetPointerWorld().x, 5.0f);
  const std::vector<CMatVector2> points(planned.begin(), planned.end());
  EXPECT_EQ(satellite.GetPlannedHours(), squad.EstimateTravelHours(points));
  EXPECT_GT(satellite.GetPlannedHours(), 0);
  EXPECT_TRUE(satellite.GetRoutePreview()->IsVisible());
  EXPECT_FALSE(satellite.GetRoutePreview()->GetDashes().empty());
  // The tooltip says where the pointer is and how long the march takes.
  EXPECT_EQ(Narrow(m_desktop->GetToolTipView()->GetShownText()),
            "Right-click: travel here (" + std::to_string(satellite.GetPlannedHours()) + "h)");

  input.Press(map_test::kRightButton);
  Frame();
  input.Release(map_test::kRightButton);
  ASSERT_EQ(squad.GetRoute().size(), 1u);
  EXPECT_EQ(squad.GetRoute().front().size(), planned.size());
  // Shift adds a leg from the route's end; the tooltip says so.
  const CMatVector2 further(1000.0f, 250.0f);
  input.Press(map_test::kRightShift);
  PointAt(further);
  Frame();
  EXPECT_EQ(Narrow(m_desktop->GetToolTipView()->GetShownText()).rfind("Shift+right-click", 0), 0u)
      << Narrow(m_desktop->GetToolTipView()->GetShownText());
  EXPECT_NEAR(satellite.GetPlannedRoute().front().x, squad.GetRouteEnd().x, 0.01f);
  input.Press(map_test::kRightButton);
  Frame();
  input.Release(map_test::kRightButton);
  input.Release(map_test::kRightShift);
  Frame();
  ASSERT_EQ(squad.GetRoute().size(), 2u);
  EXPECT_NEAR(squad.GetRouteEnd().x, further.x, 5.0f);

  // The route's flag drops its last leg; a plain right click into the sea,
  // where nothing is planned, stops the squad.
  Frame();
  CStrategicMapPathPreview* route = nullptr;
  for (CStrategicMapPathPreview* preview : satellite.GetObjectLayer().GetPreviews())
    if (preview->IsVisible() && preview->InUse()) route = preview;
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->Parameter, squad.GetId());
  EXPECT_TRUE(route->IsSelected());
  EXPECT_GT(route->GetRect().Width(), 0);
  Map().OnMessage(0, CStrategicMapWindow::kRouteFlag, route->Parameter);
  EXPECT_EQ(squad.GetRoute().size(), 1u);
  PointAt(CMatVector2(2700.0f, 300.0f));
  Frame();
  EXPECT_TRUE(satellite.GetPlannedRoute().empty());
  input.Press(map_test::kRightButton);
  Frame();
  input.Release(map_test::kRightButton);
  EXPECT_TRUE(squad.IsRouteEmpty());

  // A right click on a marker makes its place the travel target.
  const CStrategicMapObjectWindow* market = FindMarker(satellite, CWorldObject::kTypeLocation, kVarnoMarket);
  ASSERT_NE(market, nullptr);
  Map().OnMessage(1, CStrategicMapWindow::kMarker, MarkerIndex(satellite, market));
  EXPECT_EQ(squad.GetDestination(), World()->GetMap().GetLocations().GetLocation(kVarnoMarket));
  EXPECT_FALSE(squad.IsRouteEmpty());
}

TEST_F(MapTest, markers_fade_in_by_game_time_and_offer_orders_to_the_selected_squad) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  Logic::KS::CWorld& world = *World();
  Frame();
  // A place discovered 75 game seconds ago is half drawn; after 200 fully.
  Logic::KS::CWorldObjectLocation& mine = *world.GetMap().GetLocations().GetLocation(kOldMine);
  const uint32_t now = world.GetTime().GetSeconds();
  world.SetTime(Logic::KS::CGameTime(now - 75));
  mine.MarkSeen(world.GetTime());
  mine.SetKnown(true);
  world.SetTime(Logic::KS::CGameTime(now));
  Frame();
  const CStrategicMapObjectWindow* marker = FindMarker(satellite, CWorldObject::kTypeLocation, kOldMine);
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(marker->GetAlpha(), 0.5f, 1e-3f);
  EXPECT_TRUE(marker->IsSmall());
  EXPECT_EQ(marker->GetRect().Width(), 24);
  EXPECT_EQ(marker->GetBadge(0), mine.GetGarrison()->GetMemberCount());
  world.SetTime(Logic::KS::CGameTime(now + 125));
  Frame();
  EXPECT_FLOAT_EQ(FindMarker(satellite, CWorldObject::kTypeLocation, kOldMine)->GetAlpha(), 1.0f);
  EXPECT_EQ(FindMarker(satellite, CWorldObject::kTypeLocation, kVarnoMarket)->GetRect().Width(), 32);

  // Troops last seen 30 seconds ago and first seen 1000 ago are drawn at
  // 0.8; 150 seconds after they were last seen they are gone.
  Logic::KS::CWorldObjectNPCSquad& troop = world.GetTroops().GetFreeNPCSquad();
  troop.AddMember("Hill Raider");
  troop.SetSide(2);
  troop.SetPosition({1500.0f, 330.0f});
  const uint32_t later = world.GetTime().GetSeconds();
  world.SetTime(Logic::KS::CGameTime(later - 1000));
  troop.MarkSeen(world.GetTime());
  troop.SetKnown(true);
  world.SetTime(Logic::KS::CGameTime(later - 30));
  troop.MarkSeen(world.GetTime());
  world.SetTime(Logic::KS::CGameTime(later));
  Frame();
  const CStrategicMapObjectWindow* enemy = FindMarker(satellite, CWorldObject::kTypeComputerSquad, troop.GetId());
  ASSERT_NE(enemy, nullptr);
  EXPECT_NEAR(enemy->GetAlpha(), 0.8f, 1e-3f);
  EXPECT_EQ(Narrow(enemy->GetToolTip()), "HOSTILE SQUAD");
  world.SetTime(Logic::KS::CGameTime(later + 120));
  Frame();
  EXPECT_EQ(FindMarker(satellite, CWorldObject::kTypeComputerSquad, troop.GetId()), nullptr);

  // With a squad of four selected, a squad of three cannot join (95), one
  // of two can (98); towns offer travel, hostile places an attack.
  std::vector<Logic::KS::CWorldObjectPlayer*> team = Squad(0).GetMembers();
  for (const char* name : {"Aldo Venn"}) {
    Logic::KS::CWorldCharacter* character = world.FindCharacter(name);
    ASSERT_NE(character, nullptr);
    Squad(0).AddMember(world.GetTroops().GetOrCreatePlayer(*character, world.GetTime()));
  }
  Logic::KS::CWorldObjectPlayerSquad& other = world.GetTroops().GetFreePlayerSquad();
  other.SetPosition({1500.0f, 330.0f});
  for (const char* name : {"Mira Holt", "Villager", "Hill Gunner"}) {
    Logic::KS::CWorldCharacter* character = world.GetOrCreateCharacter(name, 0, false);
    ASSERT_NE(character, nullptr);
    other.AddMember(world.GetTroops().GetOrCreatePlayer(*character, world.GetTime()));
  }
  Frame();
  satellite.SelectPlayerSquad(0);
  Frame();
  const auto tip = [&](int32_t type, int32_t number) {
    const CStrategicMapObjectWindow* found = FindMarker(satellite, type, number);
    return found != nullptr ? Narrow(found->GetToolTip()) : std::string("<no marker>");
  };
  EXPECT_EQ(tip(CWorldObject::kTypePlayerSquad, other.GetId()), "Right-click: travel here");
  other.RemoveMember(*other.GetMembers().back());
  Frame();
  EXPECT_EQ(tip(CWorldObject::kTypePlayerSquad, other.GetId()), "Right-click: join this squad");
  EXPECT_EQ(tip(CWorldObject::kTypeLocation, kVarnoMarket), "Right-click: travel to this place");
  EXPECT_EQ(tip(CWorldObject::kTypeLocation, kOldMine), "Right-click: attack this place");
}

TEST_F(MapTest, route_dashes_lie_one_spacing_apart_from_the_routes_first_point) {
  BeginCampaign(kTeam);
  CStrategicMapSatellite& satellite = Satellite();
  satellite.SetZoom(3.0f);
  Settle();
  const CUITemplatesVisitor::ResolvedImage* dash = MapImage(m_desktop.get(), CStrategicMapPathPreview::kDashImage);
  ASSERT_NE(dash, nullptr);
  const float spacing = 2.7f / satellite.GetZoom() * static_cast<float>(dash->source.Width());
  CStrategicMapPathPreview preview(m_desktop.get(), satellite.GetRect(), CStrategicMapPathPreview::kMessage, 17);
  const CMatVector2 start = Squad(0).GetPosition();
  // One leg of ten spacings: eleven dashes, the first on the start; a leg
  // broken in two gives the same dashes.
  for (const Logic::KS::CWorldObjectSquad::CSegment& route :
       {Logic::KS::CWorldObjectSquad::CSegment{start, {start.x - 10.0f * spacing, start.y}},
        Logic::KS::CWorldObjectSquad::CSegment{
            start, {start.x - 3.5f * spacing, start.y}, {start.x - 10.0f * spacing, start.y}}}) {
    preview.SetRoute(route);
    preview.UpdateGeometry(satellite);
    ASSERT_EQ(preview.GetDashes().size(), 11u);
    const CUIPoint first = ScreenOf(start);
    EXPECT_EQ(preview.GetDashes().front().x, first.x);
    EXPECT_EQ(preview.GetDashes().front().y, first.y);
    const int32_t step = ScreenOf(start).x - ScreenOf({start.x - spacing, start.y}).x;
    for (size_t i = 1; i < preview.GetDashes().size(); ++i)
      EXPECT_NEAR(preview.GetDashes()[i - 1].x - preview.GetDashes()[i].x, step, 1) << i;
    // Unselected, a route offers no flag to click.
    EXPECT_EQ(preview.GetRect().Width(), 0);
  }
}

TEST_F(MapTest, a_square_map_draws_through_its_own_target_inset_in_its_window) {
  BeginCampaign(kTeam);
  // A small view 200 x 150: its map is a 200-pixel square, its middle part
  // shown; the darkening outside its bounds goes into the square too.
  CStrategicMapSatellite mini(
      m_desktop.get(), CUIRect(100, 100, 300, 250), m_game.get(),
      CStrategicMapSatellite::kRotating | CStrategicMapSatellite::kDarkenOutside | CStrategicMapSatellite::kNoBars);
  EXPECT_FLOAT_EQ(mini.GetSize(), 200.0f);
  mini.SetMapBounds({500.0f, 500.0f}, {400.0f, 400.0f}, {2880.0f, 2880.0f});
  mini.SetZoom(4.0f);
  CUIDisplay& display = m_desktop->GetDisplay();
  for (int32_t i = 0; i < 240; ++i) {
    mini.OnMouse(input.controls, map_test::kFrame);
    display.Clear();
    mini.Draw(display);
  }
  // The centre lies at the square's middle, which the inset of 25 rows moves
  // up in the window.
  const CUIPoint centre = mini.Project({500.0f, 500.0f}, false, false);
  EXPECT_EQ(centre.x, 100);
  EXPECT_EQ(centre.y, static_cast<int32_t>(175.0f * (0.5f - 25.0f / 200.0f)));
  const CUIPoint plain = mini.Project({500.0f, 500.0f}, false, true);
  EXPECT_EQ(plain.y, 100);
  EXPECT_EQ(mini.GetOffscreenTexture(), nullptr) << "made on first use";
  mini.RenderToTexture();
  CDspTexture* square = mini.GetOffscreenTexture();
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetInfo().width, 200u);
  EXPECT_EQ(square->GetInfo().height, 200u);
  // The window shows the square's middle part, not the tiles.
  display.Clear();
  mini.Draw(display);
  bool drawnFromSquare = false;
  for (const CUIDisplay::Batch& batch : display.GetImageBatches()) drawnFromSquare |= batch.texture == square;
  EXPECT_TRUE(drawnFromSquare);
}

}  // namespace strategic_map_test
