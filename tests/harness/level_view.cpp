#include "tests/harness/level_view.h"
#include "presentation/target_kind.h"

#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <vector>

namespace harness {

float GroundDistance(const WorldPoint& a, const WorldPoint& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::map<int32_t, WorldPoint> SquadMembers(const StateReport& state) {
  std::map<int32_t, WorldPoint> members;
  for (const auto* line : state.FindAll("squad_member")) {
    if (line->size() != 5) continue;
    members[std::stoi((*line)[0])] = WorldPoint{std::stof((*line)[1]), std::stof((*line)[2]), std::stof((*line)[3])};
  }
  return members;
}

std::optional<Pixel> ScreenPoint(const StateReport& state, const std::string& what, int32_t id) {
  for (const auto* line : state.FindAll("screen_point")) {
    if (line->size() == 4 && (*line)[0] == what && std::stoi((*line)[1]) == id)
      return Pixel{std::stoi((*line)[2]), std::stoi((*line)[3])};
  }
  return std::nullopt;
}

std::optional<Pixel> ProjectAnywhere(const StateReport& state, const WorldPoint& p) {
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

std::optional<Pixel> Project(const StateReport& state, const WorldPoint& p) {
  const std::optional<Pixel> at = ProjectAnywhere(state, p);
  const auto* line = state.Find("view_projection");
  if (!at || at->x < 0 || at->y < 0 || at->x >= std::stof((*line)[0]) || at->y >= std::stof((*line)[1]))
    return std::nullopt;
  return at;
}

std::set<int32_t> SelectedCharacters(const StateReport& state) {
  std::set<int32_t> ids;
  for (const auto* line : state.FindAll("selected_character"))
    if (!line->empty()) ids.insert(std::stoi((*line)[0]));
  return ids;
}

int64_t Queued(const StateReport& state, int32_t id) {
  for (const auto* line : state.FindAll("queued"))
    if (line->size() == 2 && std::stoi((*line)[0]) == id) return std::stoll((*line)[1]);
  return -1;
}

std::optional<WorldPoint> CursorPoint(const StateReport& state) {
  const auto* line = state.Find("cursor_point");
  if (line == nullptr || line->size() != 3) return std::nullopt;
  return WorldPoint{std::stof((*line)[0]), std::stof((*line)[1]), std::stof((*line)[2])};
}

::testing::AssertionResult PressWithShift(Game& game, uint32_t key) {
  if (auto down = game.KeyDown(XK_Shift_L); !down) return down;
  if (auto press = game.PressKey(key); !press) return press;
  return game.KeyUp(XK_Shift_L);
}

::testing::AssertionResult CentreOn(Game& game, const WorldPoint& point) {
  for (int32_t step = 0; step < 80; ++step) {
    const StateReport& state = game.State();
    const auto* view = state.Find("view_projection");
    if (view == nullptr) return ::testing::AssertionFailure() << "no camera reported";
    const float width = std::stof((*view)[0]);
    const float height = std::stof((*view)[1]);
    const std::optional<Pixel> at = ProjectAnywhere(state, point);
    if (!at) return ::testing::AssertionFailure() << "the point is behind the camera";
    const float dx = static_cast<float>(at->x) - width * 0.5f;
    const float dy = static_cast<float>(at->y) - height * 0.5f;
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

::testing::AssertionResult OrderOnCharacter(Game& game, int32_t id, uint32_t order) {
  std::optional<Pixel> body = ScreenPoint(game.State(), "character", id);
  for (int32_t settle = 0; settle < 30; ++settle) {
    if (auto r = game.RunFrames(2); !r) return r;
    const std::optional<Pixel> now = ScreenPoint(game.State(), "character", id);
    if (now.has_value() && body.has_value() && now->x == body->x && now->y == body->y) break;
    body = now;
  }
  if (!body.has_value()) return ::testing::AssertionFailure() << "character " << id << " is not on the screen";
  for (int32_t down = -12; down <= 12; down += 4) {
    if (auto r = game.MoveMouse(body->x, body->y + down); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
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
  if (auto r = game.MoveMouse((from.x + to.x) / 2, (from.y + to.y) / 2); !r) return r;
  if (auto r = game.RunFrames(2); !r) return r;
  if (auto r = game.MoveMouse(to.x, to.y); !r) return r;
  if (auto r = game.RunFrames(3); !r) return r;
  if (auto r = game.MouseButton(Game::kLeftButton, false); !r) return r;
  return game.RunFrames(2);
}

}  // namespace harness
