/*
 * Turns the text state the game reports into points, pixels and sets that tests can compare, and
 * turns a test's intent into pointer and key input. The readers take a StateReport and change
 * nothing; a missing value comes back as an empty optional, or -1 for a queue. The input helpers
 * work in a loop: read the state, move or press, let frames run, read again, and click only once
 * the cursor offers the wanted order. Each stops at the first failing step and returns that step's
 * result.
 */
#include "tests/harness/level_view.h"
#include "presentation/target_kind.h"

#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <vector>

namespace harness {

// Height is left out, so two points one above the other are 0 apart. FightersOf sets y to 0 for
// its fighters, and their distances to real points still hold.
float GroundDistance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// If an id were reported twice, the later place would replace the earlier one.
std::map<int32_t, WorldPoint> SquadMembers(const StateReport& state) {
  std::map<int32_t, WorldPoint> members;
  for (const ReportedMember& member : state.SquadMembers()) members[member.id] = {member.x, member.y, member.z};
  return members;
}

std::optional<Pixel> ScreenPoint(const StateReport& state, const std::string& what, int32_t id) {
  for (const ReportedScreenPoint& point : state.ScreenPoints(what)) {
    if (point.id == id) return Pixel{point.x, point.y};
  }
  return std::nullopt;
}

// Multiplies the point as a row vector by a 4x3 matrix, then divides by w to get -1..1 across the
// view. In an 800x600 view, x/w = 0.5 gives pixel x 600 and y/w = 0.5 gives pixel y 150, since
// pixel rows count downwards.
std::optional<Pixel> ProjectAnywhere(const StateReport& state, const WorldPoint& p) {
  const std::optional<ViewProjection> view = state.View();
  if (!view) return std::nullopt;
  const std::array<float, 12>& m = view->m;
  const float x = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
  const float y = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
  const float w = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
  // At or behind the camera plane the division would blow up or mirror the point onto the view.
  if (w <= 1e-4f) return std::nullopt;
  return Pixel{static_cast<int32_t>(std::lround((x / w + 1.0f) * 0.5f * view->width)),
               static_cast<int32_t>(std::lround((1.0f - y / w) * 0.5f * view->height))};
}

std::optional<Pixel> Project(const StateReport& state, const WorldPoint& p) {
  const std::optional<Pixel> at = ProjectAnywhere(state, p);
  // A pixel from ProjectAnywhere means the view was reported, so it can be dereferenced here. The
  // far edges are excluded: in a view 800 wide, x = 799 is inside and 800 is not.
  if (!at || at->x < 0 || at->y < 0 || at->x >= state.View()->width || at->y >= state.View()->height)
    return std::nullopt;
  return at;
}

// Being a set, its size counts distinct characters, which callers use to tell whether a key
// selected exactly one.
std::set<int32_t> SelectedCharacters(const StateReport& state) {
  std::set<int32_t> ids;
  for (const SelectedCharacter& selected : state.SelectedCharacters()) ids.insert(selected.id);
  return ids;
}

// -1 keeps "not reported" apart from 0, an empty queue.
int64_t Queued(const StateReport& state, int32_t id) { return state.QueuedOrders(id).value_or(-1); }

std::optional<WorldPoint> CursorPoint(const StateReport& state) {
  const std::optional<std::array<float, 3>> point = state.CursorPoint();
  if (!point) return std::nullopt;
  return WorldPoint{(*point)[0], (*point)[1], (*point)[2]};
}

::testing::AssertionResult PressWithShift(Game& game, uint32_t key) {
  if (auto down = game.KeyDown(XK_Shift_L); !down) return down;
  if (auto press = game.PressKey(key); !press) return press;
  return game.KeyUp(XK_Shift_L);
}

::testing::AssertionResult CentreOn(Game& game, const WorldPoint& point) {
  for (int32_t step = 0; step < 80; ++step) {
    const StateReport& state = game.State();
    const std::optional<ViewProjection> view = state.View();
    if (!view) return ::testing::AssertionFailure() << "no camera reported";
    const float width = view->width;
    const float height = view->height;
    const std::optional<Pixel> at = ProjectAnywhere(state, point);
    if (!at) return ::testing::AssertionFailure() << "the point is behind the camera";
    const float dx = static_cast<float>(at->x) - width * 0.5f;
    const float dy = static_cast<float>(at->y) - height * 0.5f;
    // Near enough is within a fifth of the view either side of the middle: 300 to 700, ends
    // excluded, in a width of 1000.
    if (std::fabs(dx) < width * 0.2f && std::fabs(dy) < height * 0.2f) return ::testing::AssertionSuccess();
    std::vector<uint32_t> keys;
    // The axis with the larger offset always gets a key, so no step is idle; the other joins only
    // beyond a tenth of the view. At 1000x800, an offset of (250, 50) presses Right alone, and
    // (250, 100) presses Right and Down.
    if (std::fabs(dx) > width * 0.1f || std::fabs(dx) > std::fabs(dy)) keys.push_back(dx > 0.0f ? XK_Right : XK_Left);
    if (std::fabs(dy) > height * 0.1f || std::fabs(dy) >= std::fabs(dx)) keys.push_back(dy > 0.0f ? XK_Down : XK_Up);
    for (uint32_t key : keys)
      if (auto down = game.KeyDown(key); !down) return down;
    for (uint32_t key : keys)
      if (auto up = game.KeyUp(key); !up) return up;
  }
  return ::testing::AssertionFailure() << "the camera did not come to the point:\n" << game.State().Text();
}

::testing::AssertionResult OrderOnCharacter(Game& game, int32_t id, uint32_t order) {
  std::optional<Pixel> body = ScreenPoint(game.State(), "character", id);
  // At rest means two readings two frames apart give the same pixel. After 30 rounds the last
  // reading is used even if the character still moves.
  for (int32_t settle = 0; settle < 30; ++settle) {
    if (auto r = game.RunFrames(2); !r) return r;
    const std::optional<Pixel> now = ScreenPoint(game.State(), "character", id);
    if (now.has_value() && body.has_value() && now->x == body->x && now->y == body->y) break;
    body = now;
  }
  if (!body.has_value()) return ::testing::AssertionFailure() << "character " << id << " is not on the screen";
  // Tries seven heights from 12 pixels above the reported point to 12 below, with two frames at
  // each before the offer is read.
  for (int32_t down = -12; down <= 12; down += 4) {
    if (auto r = game.MoveMouse(body->x, body->y + down); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    // An unreported cursor_order equals no order, so it never leads to a click.
    if (game.State().Number("cursor_order") == order) return game.Click(body->x, body->y + down, Game::kRightButton);
  }
  return ::testing::AssertionFailure() << "no order " << order << " offered over character " << id << "\n"
                                       << game.State().Text();
}

::testing::AssertionResult TalkTo(Game& game, int32_t id) {
  return OrderOnCharacter(game, id, ::Game::KS::TargetKind::kTalk);
}

::testing::AssertionResult WalkToGround(Game& game, const Pixel& at) {
  if (auto r = game.MoveMouse(at.x, at.y); !r) return r;
  // The right button gives whatever the cursor offers, so the click waits up to 10 frames for a
  // walk and fails without one.
  if (auto r = game.RunUntil(
          "the walk offered",
          [](const StateReport& state) { return state.Number("cursor_order") == ::Game::KS::TargetKind::kMove; }, 10);
      !r)
    return r;
  return game.Click(at.x, at.y, Game::kRightButton);
}

::testing::AssertionResult DragPointer(Game& game, const Pixel& from, const Pixel& to) {
  if (auto r = game.MoveMouse(from.x, from.y); !r) return r;
  if (auto r = game.RunFrames(2); !r) return r;
  if (auto r = game.MouseButton(Game::kLeftButton, true); !r) return r;
  if (auto r = game.RunFrames(2); !r) return r;
  // Integer halves are enough for a waypoint: from (10, 20) to (15, 40) it passes (12, 30).
  if (auto r = game.MoveMouse((from.x + to.x) / 2, (from.y + to.y) / 2); !r) return r;
  if (auto r = game.RunFrames(2); !r) return r;
  if (auto r = game.MoveMouse(to.x, to.y); !r) return r;
  // The pointer rests on the target for three frames before the release, so the drop is not
  // handled at the halfway point.
  if (auto r = game.RunFrames(3); !r) return r;
  if (auto r = game.MouseButton(Game::kLeftButton, false); !r) return r;
  return game.RunFrames(2);
}

}  // namespace harness
