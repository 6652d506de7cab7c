#pragma once
// The strategic map over the demo campaign for the map's screen tests: the
// desktop with its screens, the demo's world mesh beside the campaign's
// texts (as the demo build puts it), a campaign begun with mercenaries
// hired, and input as the input system hands it over, frame by frame.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "client/interface/satellite.h"
#include "client/interface/strategic_map.h"
#include "code_shared/input/main.h"
#include "code_shared/ui/controls.h"
#include "code_shared/ui/display.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_object_player_squad.h"
#include "tests/client/interface/desktop_fixture.h"
#include "tests/client/world_mesh.h"
#include "tests/code_shared/input/scripted_input.h"

namespace map_test {

constexpr float kFrame = 1.0f / 60.0f;
// Input codes of the input system's table.
enum : int32_t {
  kEscape = 48,
  kRightShift = 76,
  kLeftAlt = 75,
  kLeftControl = 73,
  kLeftButton = 102,
  kRightButton = 103,
  kMiddleButton = 104,
  kWheel = 114,
  kCursorX = 117,
  kCursorY = 118,
  kMoveX = 119,
  kMoveY = 120,
};

// Key and button states as the input system keeps them: 1 in the frame of
// the press, counting up while held, -1 in the frame of the release.
class CInput {
 public:
  CInput() { controls.values = m_values.data(); }

  void Press(int32_t code) {
    m_values[static_cast<size_t>(code)] = 1;
    Sync();
  }
  void Release(int32_t code) {
    m_values[static_cast<size_t>(code)] = -1;
    Sync();
  }
  void Wheel(int32_t notches) { m_values[kWheel] = notches; }
  void MoveTo(int32_t x, int32_t y) {
    m_values[kMoveX] = x - controls.x;
    m_values[kMoveY] = y - controls.y;
    m_values[kCursorX] = x;
    m_values[kCursorY] = y;
    controls.x = static_cast<int16_t>(x);
    controls.y = static_cast<int16_t>(y);
  }
  // After a frame: held keys count on, releases end, movement is spent.
  void Next() {
    for (int32_t& value : m_values) input_test::CountKey(value, value > 0);
    m_values[kWheel] = m_values[kMoveX] = m_values[kMoveY] = 0;
    m_values[kCursorX] = controls.x;
    m_values[kCursorY] = controls.y;
    controls.previousButtons = controls.buttons;
    controls.previousRight = controls.rightDown;
    controls.consumed = 0;
  }

  CUIControls controls;

 private:
  void Sync() {
    controls.buttons = m_values[kLeftButton] > 0 ? 1 : 0;
    controls.rightDown = m_values[kRightButton] > 0 ? 1 : 0;
  }
  std::array<int32_t, CCntrlMain::kValueCount> m_values{};
};

class MapTest : public desktop_test::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ui_fixture::WriteDemoWorldMesh(m_root);
  }

  // A new game with the mercenaries hired and the team landed: the map shows.
  Client::Interface::CDesktop& BeginCampaign(const std::vector<std::string>& names) {
    Client::Interface::CDesktop& desktop = MakeScreens();
    desktop.OnMessage(0, 3200, 0);
    Hire(names);
    desktop.OnMessage(0, 3232, 0);
    EXPECT_EQ(desktop.GetCurrentModule(), Client::Interface::CDesktop::kStrategicMap);
    return desktop;
  }

  Client::Interface::CStrategicMapWindow& Map() const {
    return *dynamic_cast<Client::Interface::CStrategicMap*>(
                m_desktop->GetModule(Client::Interface::CDesktop::kStrategicMap))
                ->GetWindow();
  }
  Client::Interface::CStrategicMapSatellite& Satellite() const { return *Map().GetSatellite(); }
  Logic::KS::CWorldObjectPlayerSquad& Squad(int32_t number) const {
    return *World()->GetTroops().GetPlayerSquad(number);
  }

  // One frame of the map: input, the world's update at its speed (when
  // asked), drawing (which moves the view towards its targets).
  void Frame(bool worldRuns = false, float step = kFrame) {
    m_desktop->OnMouse(input.controls, step);
    if (worldRuns) m_game->UpdateLogicWorld(step);
    CUIDisplay& display = m_desktop->GetDisplay();
    display.Clear();
    m_desktop->DrawAll(display, 0);
    input.Next();
  }
  void Frames(int32_t count, bool worldRuns = false) {
    for (int32_t i = 0; i < count; ++i) Frame(worldRuns);
  }
  // Enough frames for zoom and centre to reach their targets.
  void Settle() { Frames(240); }

  // Where a world point shows in the satellite view now.
  CUIPoint ScreenOf(const CMatVector2& world) const {
    const CUIPoint p = Satellite().Project(world, false, false);
    return CUIPoint{static_cast<int16_t>(p.x + Satellite().GetRect().left),
                    static_cast<int16_t>(p.y + Satellite().GetRect().top)};
  }
  void PointAt(const CMatVector2& world) {
    const CUIPoint p = ScreenOf(world);
    input.MoveTo(p.x, p.y);
  }

  CInput input;
};

}  // namespace map_test
