// The player's hand on the Old Mine through the game's window: number keys
// and Shift select mercenaries, a box dragged around them selects several,
// a right-click on open ground shows where they will go and sends them, a
// right-click on the building's door has it opened, space plans while the
// fight waits, and a place nobody can reach is refused. Where to point comes
// from the game's own projection (`screen_point`, `view_projection`), never
// from pixels written here.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace control_window_test {
namespace {

constexpr int32_t kMoveOrder = 10;
constexpr int32_t kDoorOrder = 18;
constexpr int32_t kImpossibleCursor = 2;
constexpr int32_t kDoorClosed = 2;

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct Pixel {
  int32_t x = 0;
  int32_t y = 0;
};

float Flat(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::map<int32_t, Point> Members(const harness::StateReport& state) {
  std::map<int32_t, Point> members;
  for (const auto* line : state.FindAll("squad_member")) {
    if (line->size() != 5) continue;
    members[std::stoi((*line)[0])] = Point{std::stof((*line)[1]), std::stof((*line)[2]), std::stof((*line)[3])};
  }
  return members;
}

// `screen_point <what> <id> <x> <y>`.
std::optional<Pixel> ScreenPoint(const harness::StateReport& state, const std::string& what, int32_t id) {
  for (const auto* line : state.FindAll("screen_point")) {
    if (line->size() == 4 && (*line)[0] == what && std::stoi((*line)[1]) == id)
      return Pixel{std::stoi((*line)[2]), std::stoi((*line)[3])};
  }
  return std::nullopt;
}

// The pixel a world point falls on through the game's camera, from its
// `view_projection` line, wherever it is in front of the camera.
std::optional<Pixel> ProjectAnywhere(const harness::StateReport& state, const Point& p) {
  const auto* line = state.Find("view_projection");
  if (line == nullptr || line->size() != 14) return std::nullopt;
  std::array<float, 14> v{};
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::stof((*line)[i]);
  const float x = p.x * v[2] + p.y * v[5] + p.z * v[8] + v[11];
  const float y = p.x * v[3] + p.y * v[6] + p.z * v[9] + v[12];
  const float w = p.x * v[4] + p.y * v[7] + p.z * v[10] + v[13];
  if (w <= 1e-4f) return std::nullopt;
  return Pixel{static_cast<int32_t>(std::lround((x / w + 1.0f) * 0.5f * v[0])),
               static_cast<int32_t>(std::lround((1.0f - y / w) * 0.5f * v[1]))};
}

// The same, only inside the view.
std::optional<Pixel> Project(const harness::StateReport& state, const Point& p) {
  const std::optional<Pixel> at = ProjectAnywhere(state, p);
  const auto* line = state.Find("view_projection");
  if (!at || at->x < 0 || at->y < 0 || at->x >= std::stof((*line)[0]) || at->y >= std::stof((*line)[1]))
    return std::nullopt;
  return at;
}

std::set<int32_t> Selected(const harness::StateReport& state) {
  std::set<int32_t> ids;
  for (const auto* line : state.FindAll("selected_character"))
    if (!line->empty()) ids.insert(std::stoi((*line)[0]));
  return ids;
}

int64_t Queued(const harness::StateReport& state, int32_t id) {
  for (const auto* line : state.FindAll("queued"))
    if (line->size() == 2 && std::stoi((*line)[0]) == id) return std::stoll((*line)[1]);
  return -1;
}

std::optional<Point> CursorPoint(const harness::StateReport& state) {
  const auto* line = state.Find("cursor_point");
  if (line == nullptr || line->size() != 3) return std::nullopt;
  return Point{std::stof((*line)[0]), std::stof((*line)[1]), std::stof((*line)[2])};
}

::testing::AssertionResult PressWithShift(harness::Game& game, uint32_t key) {
  if (auto down = game.KeyDown(XK_Shift_L); !down) return down;
  if (auto press = game.PressKey(key); !press) return press;
  return game.KeyUp(XK_Shift_L);
}

// Scrolls the camera with the arrow keys, as a player does, until the world
// point shows near the middle of the screen.
::testing::AssertionResult CentreOn(harness::Game& game, const Point& point) {
  for (int32_t step = 0; step < 80; ++step) {
    const harness::StateReport& state = game.State();
    const auto* view = state.Find("view_projection");
    if (view == nullptr) return ::testing::AssertionFailure() << "no camera reported";
    const float width = std::stof((*view)[0]);
    const float height = std::stof((*view)[1]);
    float dx = 0.0f;
    float dy = 0.0f;
    const std::optional<Pixel> at = ProjectAnywhere(state, point);
    if (!at) return ::testing::AssertionFailure() << "the point is behind the camera";
    dx = static_cast<float>(at->x) - width * 0.5f;
    dy = static_cast<float>(at->y) - height * 0.5f;
    if (std::fabs(dx) < width * 0.2f && std::fabs(dy) < height * 0.2f) return ::testing::AssertionSuccess();
    std::vector<uint32_t> keys;
    if (std::fabs(dx) > width * 0.1f || std::fabs(dx) > std::fabs(dy)) keys.push_back(dx > 0.0f ? XK_Right : XK_Left);
    if (std::fabs(dy) > height * 0.1f || std::fabs(dy) >= std::fabs(dx)) keys.push_back(dy > 0.0f ? XK_Down : XK_Up);
    for (uint32_t key : keys)
      if (auto down = game.KeyDown(key); !down) return down;
    for (uint32_t key : keys)
      if (auto up = game.KeyUp(key); !up) return up;
  }
  return ::testing::AssertionFailure() << "the camera did not come to the point:\n" << game.State().Text();
}

::testing::AssertionResult PointAt(harness::Game& game, const Point& point, Pixel& at) {
  const std::optional<Pixel> pixel = Project(game.State(), point);
  if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
  at = *pixel;
  return game.MoveMouse(at.x, at.y);
}

::testing::AssertionResult RightClick(harness::Game& game, const Pixel& at) {
  return game.Click(at.x, at.y, harness::Game::kRightButton);
}

}  // namespace
}  // namespace control_window_test

namespace cw = control_window_test;

TEST(ControlWindow, KeysBoxesAndClicksCommandTheSquad) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, cw::Point> entered = cw::Members(game.State());
  ASSERT_EQ(entered.size(), 2u) << game.State().Text();
  const int32_t first = entered.begin()->first;
  const int32_t second = std::next(entered.begin())->first;

  // Key 1 selects the first mercenary, Shift+2 adds the second.
  ASSERT_TRUE(game.PressKey(XK_1));
  EXPECT_EQ(cw::Selected(game.State()), (std::set<int32_t>{first})) << game.State().Text();
  ASSERT_TRUE(cw::PressWithShift(game, XK_2));
  EXPECT_EQ(cw::Selected(game.State()), (std::set<int32_t>{first, second}));
  EXPECT_EQ(game.State().Number("selected"), 2);

  // Back to the first alone; a box dragged around both takes both again.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(cw::Selected(game.State()), (std::set<int32_t>{first}));
  const std::optional<cw::Pixel> a = cw::ScreenPoint(game.State(), "character", first);
  const std::optional<cw::Pixel> b = cw::ScreenPoint(game.State(), "character", second);
  ASSERT_TRUE(a && b) << game.State().Text();
  const int32_t margin = 50;
  ASSERT_TRUE(game.MoveMouse(std::min(a->x, b->x) - margin, std::min(a->y, b->y) - margin));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, true));
  ASSERT_TRUE(game.RunFrames(12));
  ASSERT_TRUE(game.MoveMouse(std::max(a->x, b->x) + margin, std::max(a->y, b->y) + margin));
  ASSERT_TRUE(game.RunFrames(6));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, false));
  EXPECT_EQ(cw::Selected(game.State()), (std::set<int32_t>{first, second}));

  // Over open ground west of the building the cursor offers a move and the
  // path preview shows where the two will stand.
  const cw::Point ground{-90.0f, 0.0f, -40.0f};
  cw::Pixel at;
  ASSERT_TRUE(cw::PointAt(game, ground, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), cw::kMoveOrder) << game.State().Text();
  const std::optional<cw::Point> aimed = cw::CursorPoint(game.State());
  ASSERT_TRUE(aimed.has_value());
  EXPECT_LT(cw::Flat(*aimed, ground), 3.0f);

  // The click sends both; with the clock running they walk there.
  ASSERT_TRUE(cw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil("the squad at the clicked ground", [&](const harness::StateReport& state) {
    const std::map<int32_t, cw::Point> members = cw::Members(state);
    return members.size() == 2 && cw::Flat(members.at(first), ground) < 30.0f &&
           cw::Flat(members.at(second), ground) < 30.0f;
  }, 1800));
  EXPECT_EQ(cw::Queued(game.State(), first), 0);

  // Space: plan mode. The fight waits; an order for the selected waits in
  // its queue with its path shown.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_EQ(game.State().Number("plan"), 1);
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(cw::Selected(game.State()), (std::set<int32_t>{first}));
  const std::map<int32_t, cw::Point> before = cw::Members(game.State());
  const cw::Point planned{-60.0f, 0.0f, -75.0f};
  ASSERT_TRUE(cw::PointAt(game, planned, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), cw::kMoveOrder);
  ASSERT_TRUE(cw::RightClick(game, at));
  EXPECT_GE(cw::Queued(game.State(), first), 1) << game.State().Text();
  ASSERT_TRUE(game.RunFrames(120));
  const std::map<int32_t, cw::Point> waited = cw::Members(game.State());
  for (const auto& [id, member] : before) EXPECT_LT(cw::Flat(waited.at(id), member), 0.01f) << id;
  EXPECT_EQ(cw::Queued(game.State(), first), 1) << "the order waits";
  EXPECT_TRUE(game.ExpectGolden("control_path_preview", {12, 3000}));

  // Space again: the plan runs.
  ASSERT_TRUE(game.PressKey(XK_space));
  EXPECT_EQ(game.State().Number("plan"), 0);
  ASSERT_TRUE(game.RunUntil("the planned walk done", [&](const harness::StateReport& state) {
    const std::map<int32_t, cw::Point> members = cw::Members(state);
    return members.size() == 2 && cw::Flat(members.at(first), planned) < 30.0f;
  }, 1800));

  // The top of the island, which nothing leads up to: the refusing cursor,
  // and a click queues nothing.
  const cw::Point island{140.0f, 25.0f, 140.0f};
  ASSERT_TRUE(cw::CentreOn(game, island));
  ASSERT_TRUE(cw::PointAt(game, island, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_shape"), cw::kImpossibleCursor) << game.State().Text();
  const std::map<int32_t, cw::Point> still = cw::Members(game.State());
  ASSERT_TRUE(cw::RightClick(game, at));
  EXPECT_EQ(cw::Queued(game.State(), first), 0);
  EXPECT_EQ(cw::Queued(game.State(), second), 0);
  ASSERT_TRUE(game.RunFrames(60));
  const std::map<int32_t, cw::Point> after = cw::Members(game.State());
  for (const auto& [id, member] : still) EXPECT_LT(cw::Flat(after.at(id), member), 1.0f) << id;

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
