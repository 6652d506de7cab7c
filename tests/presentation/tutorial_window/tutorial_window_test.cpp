// The tutorial as a player plays it in the game's window: Play Tutorial on
// the main menu, the confirmation, the tutorial level with the camp's four
// mercenaries and the instruction of the first step, the camera lessons
// passed with the keys and the mouse wheel, then the selection lessons with
// the number keys and the first walk with the right button on the lesson's
// marker (found on the screen from the state report, the camera panned with
// the keys until it is in view).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/character_screen.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "tests/presentation/window/tutorial_entry.h"
#include "tests/presentation/window/tutorial_lessons.h"
#include "presentation/target_kind.h"

namespace tutorial_window_test {

// The controller runs step `step`, past its pause.
std::function<bool(const harness::StateReport&)> Evaluating(int step) {
  return [step](const harness::StateReport& state) {
    const std::optional<Tutorial> tutorial = state.Tutorial();
    return tutorial && tutorial->step == step && !tutorial->waiting;
  };
}

// The controller has moved past `step`.
std::function<bool(const harness::StateReport&)> Reached(int step) {
  return [step](const harness::StateReport& state) {
    const std::optional<Tutorial> tutorial = state.Tutorial();
    return tutorial && tutorial->step >= step;
  };
}

// The pixel of the current lesson's marker `index` in the view's plane;
// nothing when the lesson has no such marker.
std::optional<std::pair<int, int>> MarkerPixel(const harness::StateReport& state, size_t index) {
  const std::vector<harness::TutorialMarker> markers = state.TutorialMarkers();
  if (index >= markers.size()) return std::nullopt;
  return std::make_pair(markers[index].pixelX, markers[index].pixelY);
}

// The part of the screen where a click reaches the world whoever is
// selected: right of the squad's panel, left of the order bar, below the
// lesson's window, above the selected character's item panels.
constexpr int kWorldLeft = 400;
constexpr int kWorldRight = 840;
constexpr int kWorldTop = 340;
constexpr int kWorldBottom = 600;

constexpr uint32_t kPanFrames = 6;

// Holds a pan key for a few frames.
::testing::AssertionResult Pan(harness::Game& game, uint32_t key) {
  if (auto r = game.KeyDown(key); !r) return r;
  if (auto r = game.RunFrames(kPanFrames); !r) return r;
  if (auto r = game.KeyUp(key); !r) return r;
  return game.RunFrames(2);
}

// Pans the camera with the keys until the marker lies where a click
// reaches the world: each key's push is measured on the marker first, then
// the key that moves it most towards the middle of that part is held.
::testing::AssertionResult BringIntoView(harness::Game& game, size_t index) {
  // The arrow keys: W also readies the selected mercenary's weapon.
  const uint32_t keys[] = {XK_Up, XK_Left, XK_Down, XK_Right};
  std::pair<int, int> push[4] = {};
  bool measured = false;
  for (int attempt = 0; attempt < 60; ++attempt) {
    const auto pixel = MarkerPixel(game.State(), index);
    if (!pixel) return ::testing::AssertionFailure() << "no marker " << index << "\n" << game.State().Text();
    const auto [x, y] = *pixel;
    if (x >= kWorldLeft && x <= kWorldRight && y >= kWorldTop && y <= kWorldBottom)
      return ::testing::AssertionSuccess();
    if (!measured) {
      for (size_t k = 0; k < 4; ++k) {
        const auto before = *MarkerPixel(game.State(), index);
        if (auto r = Pan(game, keys[k]); !r) return r;
        const auto after = *MarkerPixel(game.State(), index);
        push[k] = {after.first - before.first, after.second - before.second};
      }
      measured = true;
      continue;
    }
    const int wantX = (kWorldLeft + kWorldRight) / 2 - x;
    const int wantY = (kWorldTop + kWorldBottom) / 2 - y;
    size_t best = 0;
    int64_t bestGain = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int64_t gain = int64_t{push[k].first} * wantX + int64_t{push[k].second} * wantY;
      if (gain > bestGain) {
        bestGain = gain;
        best = k;
      }
    }
    if (bestGain <= 0) return ::testing::AssertionFailure() << "no key brings marker " << index << " nearer";
    if (auto r = Pan(game, keys[best]); !r) return r;
  }
  return ::testing::AssertionFailure() << "marker " << index << " stays out of view\n" << game.State().Text();
}

// Puts the pointer on the lesson's marker as a player does: the camera
// brought to rest with the marker in view, the pointer on it until the
// cursor offers the order `order` (10 the walk, 1 the attack); then the
// right button gives it.
::testing::AssertionResult OrderAtMarker(harness::Game& game, size_t index, uint32_t order) {
  if (auto shown = BringIntoView(game, index); !shown) return shown;
  std::pair<int, int> pixel = *MarkerPixel(game.State(), index);
  for (int settle = 0; settle < 30; ++settle) {
    if (auto r = game.RunFrames(2); !r) return r;
    const std::pair<int, int> now = *MarkerPixel(game.State(), index);
    if (now == pixel) break;
    pixel = now;
  }
  if (auto r = game.MoveMouse(pixel.first, pixel.second); !r) return r;
  if (auto r = game.RunUntil(
          "the order " + std::to_string(order) + " offered at the marker",
          [&](const harness::StateReport& state) { return state.Number("cursor_order") == order; }, 10);
      !r)
    return r;
  return game.Click(pixel.first, pixel.second, harness::Game::kRightButton);
}

// Orders the selection to walk to the lesson's marker.
::testing::AssertionResult OrderToMarker(harness::Game& game, size_t index) {
  return OrderAtMarker(game, index, ::Game::KS::TargetKind::kMove);
}

// Selects the squad's four members with their number keys, Shift held
// from the second on.
::testing::AssertionResult SelectSquad(harness::Game& game) {
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (auto r = game.KeyDown(XK_Shift_L); !r) return r;
  for (uint32_t key : {XK_2, XK_3, XK_4}) {
    if (auto r = game.PressKey(key); !r) return r;
  }
  return game.KeyUp(XK_Shift_L);
}

using tutorial_entry::EnterTutorial;
using tutorial_entry::Options;

// Waits for lesson `step` to be evaluated, lets `play` meet its condition
// and waits until the tutorial moves past it, no lesson failed on the way.
::testing::AssertionResult PlayLesson(harness::Game& game, int step, uint32_t frames,
                                      const std::function<::testing::AssertionResult()>& play) {
  if (auto r = game.RunUntil("lesson " + std::to_string(step), Evaluating(step), 300); !r) return r;
  if (auto r = play(); !r) return r;
  if (auto r = game.RunUntil("lesson " + std::to_string(step) + " passed", Reached(step + 1), frames); !r)
    return r << "\n" << game.State().Text();
  const std::optional<Tutorial> tutorial = game.State().Tutorial();
  if (!tutorial || tutorial->step != step + 1 || tutorial->failed != 0)
    return ::testing::AssertionFailure() << "lesson " << step << " did not pass cleanly\n" << game.State().Text();
  return ::testing::AssertionSuccess();
}

// Waits until the mercenary stands within `reach` (a tenth of a metre) of
// the lesson's marker `index` on the ground.
::testing::AssertionResult ArriveAtMarker(harness::Game& game, const std::string& name, size_t index, float reach,
                                          uint32_t frames) {
  return game.RunUntil(
      name + " at the marker",
      [=](const harness::StateReport& state) {
        const std::vector<harness::TutorialMarker> markers = state.TutorialMarkers();
        if (index >= markers.size()) return false;
        const float mx = markers[index].x;
        const float mz = markers[index].z;
        for (const harness::TutorialMerc& merc : state.TutorialMercs()) {
          if (merc.name != name) continue;
          const float dx = merc.x - mx;
          const float dz = merc.z - mz;
          return dx * dx + dz * dz < reach * reach;
        }
        return false;
      },
      frames);
}

// Clicks a stance or fire-mode button of the order bar and gives the
// order a few frames.
::testing::AssertionResult ClickBar(harness::Game& game, std::string_view button) {
  if (auto r = game.ClickWindow(button); !r) return r;
  return game.RunFrames(2);
}

// Shots a fighter fired and shots that hit, from his report line.
struct Shots {
  int fired = 0;
  int hit = 0;
};

Shots ShotsOf(const harness::StateReport& state, int id) {
  const std::optional<harness::ReportedFighter> fighter = state.Fighter(id);
  return fighter ? Shots{fighter->fired, fighter->hit} : Shots{};
}

// The id of the selected character, as the fighter lines name him.
std::optional<int> SelectedId(const harness::StateReport& state) {
  const std::vector<harness::SelectedCharacter> selected = state.SelectedCharacters();
  if (selected.empty()) return std::nullopt;
  return selected.front().id;
}

std::optional<int> Select(harness::Game& game, uint32_t key) {
  if (!game.PressKey(key) || !game.RunFrames(2)) return std::nullopt;
  return SelectedId(game.State());
}

// Orders the selected fighter `id` to shoot at the lesson's dummy (its
// second marker) again after each volley, as a player does until a shot
// hits and lesson `step` passes.
::testing::AssertionResult ShootTheDummy(harness::Game& game, int step, int id) {
  for (int volley = 0; volley < 10; ++volley) {
    if (Reached(step + 1)(game.State())) return ::testing::AssertionSuccess();
    const int fired = ShotsOf(game.State(), id).fired;
    if (auto r = OrderAtMarker(game, 1, ::Game::KS::TargetKind::kAttack); !r) return r;
    if (auto r = game.RunUntil(
            "a volley",
            [&](const harness::StateReport& state) {
              return ShotsOf(state, id).fired > fired || Reached(step + 1)(state);
            },
            300);
        !r)
      return r;
    // The volley's last shots and the lesson's check.
    if (auto r = game.RunFrames(40); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Brings a point of the ground into the middle of the view and waits until
// the camera rests; its pixel then, nothing when it stays out of view.
std::optional<harness::Pixel> RestOn(harness::Game& game, const harness::WorldPoint& point) {
  if (!harness::CentreOn(game, point)) return std::nullopt;
  std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
  for (int settle = 0; settle < 30 && pixel; ++settle) {
    if (!game.RunFrames(2)) return std::nullopt;
    const std::optional<harness::Pixel> now = harness::Project(game.State(), point);
    if (now && now->x == pixel->x && now->y == pixel->y) break;
    pixel = now;
  }
  return pixel;
}

// The camp's kit crate, where the level places it (its box's middle).
const harness::WorldPoint kKitCrate{-66.0f, 0.0f, -109.0f};
constexpr int32_t kMachete = 7;
constexpr int32_t kKnife = 4;
constexpr int32_t kPracticeGrenade = 126;
// The middle of the box the practice grenade is thrown into.
const harness::WorldPoint kGrenadeLanding{15.0f, 0.0f, -160.0f};
Carried CarriedItem(const harness::StateReport& state, int32_t id, int32_t item) {
  Carried carried;
  for (const harness::CarriedStack& stack : state.SquadItems(id)) {
    if (stack.item != item) continue;
    if (!stack.InBag()) {
      carried.body += stack.count;
    } else {
      carried.bag += stack.count;
      if (carried.bagIndex == -1) carried.bagIndex = stack.BagIndex();
    }
  }
  return carried;
}

// On the character screen, the stack at bag index `from` dragged onto the
// body place `place` (a window name); the screen closed again.
::testing::AssertionResult EquipFromBag(harness::Game& game, int32_t from, const char* place) {
  if (auto r = character_screen::Open(game); !r) return r;
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");
  const std::optional<harness::ReportedWindow> target = game.State().Window(place);
  if (!target || from < 0 || static_cast<size_t>(from) >= bag.size())
    return ::testing::AssertionFailure() << "no bag index " << from << " or no " << place << "\n"
                                         << game.State().Text();
  if (auto r = character_screen::Drag(game, bag[static_cast<size_t>(from)], *target); !r) return r;
  if (auto r = game.PressKey(XK_Escape); !r) return r;
  return game.RunUntil(
      "the character screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kCharacter}); }, 120);
}

// Item units in the level's container `number`, -1 when there is no such
// container.
int64_t ContainerUnits(const harness::StateReport& state, int32_t number) {
  for (const harness::ReportedContainer& container : state.Containers())
    if (container.number == number) return container.units;
  return -1;
}

// The right button on the crate: the crate is hidden until someone comes
// near enough to notice it, so the pointer stays on it until it offers the
// crate.
::testing::AssertionResult OpenCrate(harness::Game& game, const harness::WorldPoint& crate) {
  // The camera comes to rest before the pointer goes on the crate.
  const std::optional<harness::Pixel> pixel = RestOn(game, crate);
  if (!pixel) return ::testing::AssertionFailure() << "the crate out of view\n" << game.State().Text();
  if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
  if (auto r = game.Click(pixel->x, pixel->y, harness::Game::kRightButton); !r) return r;
  if (auto r = game.RunUntil(
          "the crate offered under the pointer",
          [](const harness::StateReport& state) {
            return state.Number("cursor_order") == ::Game::KS::TargetKind::kContainer;
          },
          1800);
      !r)
    return r;
  if (auto r = game.Click(pixel->x, pixel->y, harness::Game::kRightButton); !r) return r;
  if (auto r = game.RunUntil(
          "the crate's looting screen",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kLooting}) && !state.Windows("LOOT_ContainerInv").empty();
          },
          600);
      !r)
    return r;
  // The screen takes no clicks while it fades in.
  return game.RunFrames(30);
}

::testing::AssertionResult CloseCrate(harness::Game& game) {
  if (auto r = game.PressKey(XK_Escape); !r) return r;
  return game.RunUntil(
      "the looting screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kLooting}); }, 60);
}

// `golden`: nullptr for no picture.
::testing::AssertionResult LootFirstStack(harness::Game& game, const harness::WorldPoint& crate, const char* golden) {
  if (auto r = OpenCrate(game, crate); !r) return r;
  if (golden != nullptr) {
    EXPECT_TRUE(game.ExpectGolden(golden, {12, 3000}));
  }
  const harness::ReportedWindow first = game.State().Windows("LOOT_ContainerInv").front();
  if (auto r = game.Click(first.CentreX(), first.CentreY(), harness::Game::kRightButton); !r) return r;
  if (auto r = game.RunFrames(4); !r) return r;
  return CloseCrate(game);
}

int StepOf(const harness::StateReport& state) {
  const std::optional<Tutorial> tutorial = state.Tutorial();
  return tutorial ? tutorial->step : -1;
}

}  // namespace tutorial_window_test

namespace tw = tutorial_window_test;

TEST(TutorialWindow, PlayTutorialFromTheMenuThroughTheCameraSelectionAndFirstWalkLessons) {
  harness::Game game(tw::Options());
  ASSERT_TRUE(tw::EnterTutorial(game));
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kCombat)) << "the combat module shows the level";
  std::optional<tw::Tutorial> tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->step, 0);
  EXPECT_TRUE(tutorial->waiting) << "the first step waits for the opening speech";
  EXPECT_FALSE(tutorial->mainShown);

  // After the opening speech the first instruction fades in; the lesson
  // starts a little later.
  ASSERT_TRUE(game.RunUntil(
      "the first instruction",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->shown == 0 && t->mainShown && state.Window("TUTORIAL_Text").has_value();
      },
      1200));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_TRUE(game.ExpectGolden("tutorial_first_step", {12, 3000}));
  {
    // Each of the four quick bars shows its own member's head: any two
    // portraits differ in a tenth of their pixels or more.
    const std::vector<harness::ReportedWindow> faces = game.State().Windows("PQUICK_Portrait");
    ASSERT_EQ(faces.size(), 4u) << game.State().Text();
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    for (size_t a = 0; a < faces.size(); ++a) {
      for (size_t b = a + 1; b < faces.size(); ++b) {
        const harness::Comparison heads =
            harness::Compare(screen.Crop(faces[a].x, faces[a].y, faces[a].width, faces[a].height),
                             screen.Crop(faces[b].x, faces[b].y, faces[b].width, faces[b].height), 24);
        EXPECT_GT(heads.differentPixels, static_cast<uint64_t>(faces[a].width * faces[a].height / 10))
            << "the heads of rows " << a + 1 << " and " << b + 1;
      }
    }
  }
  ASSERT_TRUE(game.RunUntil("the pan lesson", tw::Evaluating(0), 600));

  // Lesson 0: pan for more than 2.5 s (W held).
  ASSERT_TRUE(game.KeyDown(XK_w));
  ASSERT_TRUE(game.RunFrames(100));
  tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->step, 0) << "1.7 s of panning are not enough";
  ASSERT_TRUE(game.RunUntil(
      "the pan lesson passed",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->step == 1;
      },
      120));
  ASSERT_TRUE(game.KeyUp(XK_w));
  // The success notice of step 0 shows; the next instruction follows.
  ASSERT_TRUE(game.RunUntil(
      "the success notice",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->resultShown && t->shown == 1 && state.Window("TUTORIAL_Success").has_value() &&
               !state.Window("TUTORIAL_Fail").has_value();
      },
      60));
  {
    // "Well done" and the step's line under it stand apart: blank rows
    // between them.
    constexpr int32_t kPanelEdge = 20;
    constexpr int32_t kFrameRows = 4;
    ASSERT_TRUE(game.RunFrames(20));
    const std::optional<harness::ReportedWindow> praise = game.State().Window("TUTORIAL_Success");
    ASSERT_TRUE(praise.has_value());
    std::optional<harness::ReportedWindow> line;
    for (const harness::ReportedWindow& text : game.State().Windows("TUTORIAL_Text"))
      if (text.y > praise->y) line = text;
    ASSERT_TRUE(line.has_value());
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    const harness::Picture notice = screen.Crop(line->x, praise->y, line->width, line->y + line->height - praise->y);
    EXPECT_TRUE(harness::MatchesGolden(notice, harness::GoldenFolder() + "/tutorial_step_done.png", {12, 200},
                                       game.RunFolder()));
    // Inside the panel's shaded edges: the last run of bright rows is the
    // step's line, the one before it "Well done".
    const auto rows = notice.Crop(kPanelEdge, 0, notice.width - 2 * kPanelEdge, notice.height - kFrameRows)
                          .RowsBrighterThanCorner(80);
    ASSERT_GE(rows.size(), 2u) << "\"Well done\" runs into the step's line";
    const auto& praiseRows = rows[rows.size() - 2];
    const auto& lineRows = rows.back();
    EXPECT_GE(lineRows.first - praiseRows.second, 3) << "rows " << praiseRows.second << " and " << lineRows.first;
  }

  // Lesson 1: turn for more than 2.5 s (Alt held).
  ASSERT_TRUE(game.RunUntil("the turn lesson", tw::Evaluating(1), 120));
  ASSERT_TRUE(game.KeyDown(XK_Alt_L));
  ASSERT_TRUE(game.RunUntil(
      "the turn lesson passed",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->step == 2;
      },
      240));
  ASSERT_TRUE(game.KeyUp(XK_Alt_L));

  // Lesson 2: zoom for more than 1.2 s; each frame the wheel turns counts
  // ten times.
  ASSERT_TRUE(game.RunUntil("the zoom lesson", tw::Evaluating(2), 120));
  for (int notch = 0; notch < 20 && game.State().Tutorial()->step == 2; ++notch) {
    ASSERT_TRUE(game.MouseButton(notch % 2 == 0 ? 4 : 5, true));
    ASSERT_TRUE(game.MouseButton(notch % 2 == 0 ? 4 : 5, false));
    ASSERT_TRUE(game.RunFrames(2));
  }
  ASSERT_TRUE(game.RunUntil(
      "the zoom lesson passed",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->step == 3;
      },
      120));

  // Lesson 3: reset the camera once (X).
  ASSERT_TRUE(game.RunUntil("the reset lesson", tw::Evaluating(3), 120));
  ASSERT_TRUE(game.PressKey(XK_x));
  ASSERT_TRUE(game.RunUntil(
      "the reset lesson passed",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->step == 4;
      },
      120));
  tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->failed, 0) << "no lesson failed";
  EXPECT_FALSE(tutorial->finished);

  // The camp's four mercenaries stand in the level.
  EXPECT_EQ(game.State().SquadMembers().size(), 4u) << game.State().Text();

  // Lesson 4: exactly Joker selected; the number key of the squad's first
  // member selects him alone.
  ASSERT_TRUE(game.RunUntil("the selection lesson", tw::Evaluating(4), 120));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunUntil("the selection lesson passed", tw::Reached(5), 120)) << game.State().Text();

  // Lesson 5: the camera follows Hartman; his number key selects him, and
  // pressed again sends the camera after him.
  ASSERT_TRUE(game.RunUntil("the follow lesson", tw::Evaluating(5), 120));
  ASSERT_TRUE(game.PressKey(XK_4));
  ASSERT_TRUE(game.RunFrames(5));
  ASSERT_TRUE(game.PressKey(XK_4));
  ASSERT_TRUE(game.RunUntil("the follow lesson passed", tw::Reached(6), 120)) << game.State().Text();

  // Lesson 6: all four selected, one number key after the other with Shift.
  ASSERT_TRUE(game.RunUntil("the squad lesson", tw::Evaluating(6), 120));
  ASSERT_TRUE(tw::SelectSquad(game));
  ASSERT_TRUE(game.RunUntil("the squad lesson passed", tw::Reached(7), 120)) << game.State().Text();

  // Lesson 7: the squad walks into the junkyard, sent there with the right
  // button on the lesson's marker.
  ASSERT_TRUE(game.RunUntil("the junkyard lesson", tw::Evaluating(7), 120));
  ASSERT_TRUE(tw::OrderToMarker(game, 0));
  ASSERT_TRUE(game.RunUntil("the junkyard lesson passed", tw::Reached(8), 1200)) << game.State().Text();

  tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->failed, 0) << "no lesson failed";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// Begun at the warehouse lesson (the test switch): one mercenary sent into
// each warehouse, each selected with his number key and ordered to his
// warehouse's marker; then Joker, crouched, into the first of the smaller
// sheds behind them.
TEST(TutorialWindow, WarehouseAndCrouchingLessons) {
  harness::Game game(tw::Options(8));
  ASSERT_TRUE(tw::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("the warehouse lesson", tw::Evaluating(8), 120)) << game.State().Text();
  EXPECT_EQ(game.State().TutorialMarkers().size(), 4u) << "one marker for each warehouse";
  {
    // The mini-map marks the four targets too, inside its square.
    ASSERT_TRUE(game.RunFrames(2));
    const std::optional<harness::MiniMap> map = game.State().ShownMiniMap();
    ASSERT_TRUE(map.has_value()) << game.State().Text();
    const int left = map->left, top = map->top;
    const int right = map->right, bottom = map->bottom;
    const std::vector<harness::MiniMapTarget> targets = game.State().MiniMapTargets();
    EXPECT_EQ(targets.size(), 4u) << game.State().Text();
    for (const harness::MiniMapTarget& target : targets) {
      const int x = target.x, y = target.y;
      EXPECT_TRUE(x > left && x < right && y > top && y < bottom) << x << " " << y;
    }
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(left, top, right - left, bottom - top),
                                       harness::GoldenFolder() + "/tutorial_minimap_targets.png", {12, 400},
                                       game.RunFolder()));
  }
  const uint32_t keys[] = {XK_1, XK_2, XK_3, XK_4};
  for (size_t member = 0; member < 4; ++member) {
    ASSERT_TRUE(game.PressKey(keys[member]));
    ASSERT_TRUE(tw::OrderToMarker(game, member)) << "mercenary " << member + 1;
  }
  ASSERT_TRUE(game.RunUntil("the warehouse lesson passed", tw::Reached(9), 600)) << game.State().Text();
  std::optional<tw::Tutorial> tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->failed, 0) << "no lesson failed";

  // The success notice gives way to the next instruction, with the first
  // shed's marker.
  ASSERT_TRUE(game.RunUntil(
      "the crouching instruction",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->shown == 9 && t->mainShown && !t->resultShown;
      },
      600));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_TRUE(game.ExpectGolden("tutorial_crouching_step", {12, 3000}));

  // Lesson 9: Joker crouches (the order bar's ducked stance) and walks into
  // the first shed.
  ASSERT_TRUE(game.RunUntil("the crouching lesson", tw::Evaluating(9), 120));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_TRUE(game.ClickWindow("CMD_StanceDucked"));
  ASSERT_TRUE(tw::OrderToMarker(game, 0));
  ASSERT_TRUE(game.RunUntil("the crouching lesson passed", tw::Reached(10), 900)) << game.State().Text();
  tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->failed, 0) << "no lesson failed";
}

// Begun at the second shed (the test switch): Joker, crouched, into it;
// down on the ground there; crawling into the third; then the whole squad
// into the backyard. The camera's forward key pans the view and leaves the
// order under the pointer alone; the weapon key readies the weapon.
TEST(TutorialWindow, ShedLessonsAndTheBackyard) {
  harness::Game game(tw::Options(10));
  ASSERT_TRUE(tw::EnterTutorial(game));
  // Joker crouches while the first lesson waits.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_TRUE(tw::ClickBar(game, "CMD_StanceDucked"));

  // Lesson 10: crouched into the second shed.
  ASSERT_TRUE(tw::PlayLesson(game, 10, 900, [&] { return tw::OrderToMarker(game, 0); }));
  // Lesson 11: prone in the same shed.
  ASSERT_TRUE(tw::PlayLesson(game, 11, 300, [&] { return tw::ClickBar(game, "CMD_StanceProne"); }));
  // Lesson 12: crawling into the third shed; the marker is the shed's.
  ASSERT_TRUE(tw::PlayLesson(game, 12, 1500, [&] { return tw::OrderToMarker(game, 0); }));
  // Lesson 13: all four into the backyard.
  ASSERT_TRUE(tw::PlayLesson(game, 13, 1500, [&] {
    if (auto r = tw::SelectSquad(game); !r) return r;
    return tw::OrderToMarker(game, 0);
  }));

  // Joker alone, the pointer on open ground where it offers the walk.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.MoveMouse((tw::kWorldLeft + tw::kWorldRight) / 2, (tw::kWorldTop + tw::kWorldBottom) / 2));
  ASSERT_TRUE(game.RunUntil(
      "the walk offered",
      [](const harness::StateReport& state) { return state.Number("cursor_order") == ::Game::KS::TargetKind::kMove; },
      30));
  const std::optional<harness::ViewProjection> viewBefore = game.State().View();
  ASSERT_TRUE(viewBefore.has_value());
  ASSERT_TRUE(tw::Pan(game, XK_w));
  const std::optional<harness::ViewProjection> after = game.State().View();
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*after, *viewBefore) << "W pans the camera";
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kMove)
      << "W leaves the walk under the pointer";
  ASSERT_TRUE(game.PressKey(XK_q));
  EXPECT_TRUE(game.RunUntil(
      "the weapon readied with Q",
      [](const harness::StateReport& state) { return state.Number("cursor_order") == ::Game::KS::TargetKind::kAttack; },
      30));
}

// Begun at the shooting stands (the test switch): Hartman walks to each of
// the three stands, takes the lesson's stance there and shoots at the stand's
// dummy until the lesson passes; the shots that hit are counted from his
// report line.
TEST(TutorialWindow, ShootingStandLessons) {
  harness::Game game(tw::Options(14));
  ASSERT_TRUE(tw::EnterTutorial(game));
  ASSERT_TRUE(game.PressKey(XK_4));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<int> hartman = tw::SelectedId(game.State());
  ASSERT_TRUE(hartman) << game.State().Text();

  // Lesson 14: standing at the first stand.
  ASSERT_TRUE(tw::PlayLesson(game, 14, 1500, [&] { return tw::OrderToMarker(game, 0); }));
  ASSERT_TRUE(game.RunUntil(
      "the shooting instruction",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->shown == 15 && t->mainShown && !t->resultShown;
      },
      600));
  // The dummy, the lesson's second marker, offers the attack.
  ASSERT_TRUE(tw::BringIntoView(game, 1));
  ASSERT_TRUE(game.RunFrames(20));
  const std::pair<int, int> dummy = *tw::MarkerPixel(game.State(), 1);
  ASSERT_TRUE(game.MoveMouse(dummy.first, dummy.second));
  EXPECT_TRUE(game.RunUntil(
      "the attack offered on the dummy",
      [](const harness::StateReport& state) { return state.Number("cursor_order") == ::Game::KS::TargetKind::kAttack; },
      10));
  {
    // Hartman at the stand and the two dummies, short of the crates where
    // the camp's smoke rises.
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(440, 140, 440, 420),
                                       harness::GoldenFolder() + "/tutorial_shooting_step.png", {12, 1500},
                                       game.RunFolder()));
  }

  // Lesson 15: standing, he shoots the first dummy.
  tw::Shots shots = tw::ShotsOf(game.State(), *hartman);
  ASSERT_TRUE(tw::PlayLesson(game, 15, 60, [&] { return tw::ShootTheDummy(game, 15, *hartman); }));
  tw::Shots now = tw::ShotsOf(game.State(), *hartman);
  EXPECT_GT(now.hit, shots.hit) << "the first dummy hit";
  // The success notice over the stand, the dummy in view.
  ASSERT_TRUE(game.RunUntil(
      "the success notice of the first dummy",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> t = state.Tutorial();
        return t && t->resultShown && state.Window("TUTORIAL_Success").has_value();
      },
      120));
  ASSERT_TRUE(game.RunFrames(20));
  EXPECT_TRUE(game.ExpectGolden("tutorial_dummy_hit", {12, 3000}));

  // Lesson 16: at the second stand, aiming.
  ASSERT_TRUE(tw::PlayLesson(game, 16, 1500, [&]() -> ::testing::AssertionResult {
    if (auto r = tw::OrderToMarker(game, 0); !r) return r;
    if (auto r = tw::ArriveAtMarker(game, "Hartman", 0, 4.0f, 1200); !r) return r;
    return tw::ClickBar(game, "CMD_StanceAiming");
  }));
  // Lesson 17: single shots at the second dummy, still aiming.
  shots = tw::ShotsOf(game.State(), *hartman);
  ASSERT_TRUE(tw::PlayLesson(game, 17, 60, [&]() -> ::testing::AssertionResult {
    if (auto r = tw::ClickBar(game, "CMD_FireModeSingle"); !r) return r;
    return tw::ShootTheDummy(game, 17, *hartman);
  }));
  now = tw::ShotsOf(game.State(), *hartman);
  EXPECT_GT(now.hit, shots.hit) << "the second dummy hit";

  // Lesson 18: at the third stand, lying down.
  ASSERT_TRUE(tw::PlayLesson(game, 18, 1500, [&]() -> ::testing::AssertionResult {
    if (auto r = tw::OrderToMarker(game, 0); !r) return r;
    if (auto r = tw::ArriveAtMarker(game, "Hartman", 0, 4.0f, 1200); !r) return r;
    return tw::ClickBar(game, "CMD_StanceProne");
  }));
  // Lesson 19: lying there, he shoots the third dummy.
  shots = tw::ShotsOf(game.State(), *hartman);
  ASSERT_TRUE(tw::PlayLesson(game, 19, 60, [&] { return tw::ShootTheDummy(game, 19, *hartman); }));
  now = tw::ShotsOf(game.State(), *hartman);
  EXPECT_GT(now.hit, shots.hit) << "the third dummy hit";
  EXPECT_GT(now.fired, shots.fired);
}

// The first shooting lesson played twice, once with every frame drawn and
// once with the frames left undrawn and the picture drawn when it is taken:
// the pictures of the same frames agree to the pixel. They hold what a frame
// draws from its update (the lesson's disks, the selection ring, the walk's
// destination, the camp's smoke) and what moves on as it draws (the quick
// bar's faces, the characters' light, the shadows).
TEST(TutorialRedraw, ThePictureDrawnOnRequestIsTheFramesOwn) {
  struct Moment {
    std::string name;
    uint64_t frame = 0;
    harness::Picture picture;
  };
  const auto play = [](bool undrawn, std::vector<Moment>& moments) -> ::testing::AssertionResult {
    harness::GameOptions options = tw::Options(14);
    options.name = undrawn ? "redraw_undrawn" : "redraw_drawn";
    harness::Game game(options);
    game.SetUndrawnWaits(undrawn);
    const auto take = [&](const std::string& name) -> ::testing::AssertionResult {
      Moment moment{name, game.Frame(), {}};
      if (auto r = game.TakePicture(moment.picture); !r) return r;
      std::string error;
      harness::WritePng(game.RunFolder() + "/" + name + ".png", moment.picture, error);
      moments.push_back(std::move(moment));
      return ::testing::AssertionSuccess();
    };
    if (auto r = tw::EnterTutorial(game); !r) return r;
    if (auto r = game.PressKey(XK_4); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    const std::optional<int> hartman = tw::SelectedId(game.State());
    if (!hartman) return ::testing::AssertionFailure() << "nobody selected\n" << game.State().Text();
    // On his way to the first stand, under the walk's destination.
    if (auto r = game.RunUntil("lesson 14", tw::Evaluating(14), 300); !r) return r;
    if (auto r = tw::OrderToMarker(game, 0); !r) return r;
    if (auto r = game.RunFrames(12); !r) return r;
    if (auto r = take("walking"); !r) return r;
    if (auto r = game.RunUntil("lesson 14 passed", tw::Reached(15), 1500); !r) return r;
    // The pointer on the dummy, the attack offered.
    if (auto r = tw::BringIntoView(game, 1); !r) return r;
    if (auto r = game.RunFrames(20); !r) return r;
    const std::pair<int, int> dummy = *tw::MarkerPixel(game.State(), 1);
    if (auto r = game.MoveMouse(dummy.first, dummy.second); !r) return r;
    if (auto r = game.RunFrames(4); !r) return r;
    if (auto r = take("aiming"); !r) return r;
    // The dummy hit, the success notice over the stand.
    if (auto r = tw::PlayLesson(game, 15, 60, [&] { return tw::ShootTheDummy(game, 15, *hartman); }); !r) return r;
    if (auto r = game.RunUntil(
            "the success notice",
            [](const harness::StateReport& state) {
              const std::optional<tw::Tutorial> t = state.Tutorial();
              return t && t->resultShown && state.Window("TUTORIAL_Success").has_value();
            },
            120);
        !r)
      return r;
    if (auto r = game.RunFrames(20); !r) return r;
    return take("hit");
  };
  std::vector<Moment> drawn, undrawn;
  ASSERT_TRUE(play(false, drawn));
  ASSERT_TRUE(play(true, undrawn));
  ASSERT_EQ(drawn.size(), undrawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    const harness::Picture& a = drawn[i].picture;
    const harness::Picture& b = undrawn[i].picture;
    EXPECT_EQ(drawn[i].frame, undrawn[i].frame) << drawn[i].name;
    ASSERT_EQ(a.width, b.width) << drawn[i].name;
    ASSERT_EQ(a.height, b.height) << drawn[i].name;
    size_t differing = 0;
    std::string where;
    for (size_t p = 0; p < a.pixels.size(); ++p) {
      if (((a.pixels[p] ^ b.pixels[p]) & 0xFFFFFFu) == 0) continue;
      if (++differing <= 5) {
        char text[80];
        std::snprintf(text, sizeof text, " (%zu,%zu: %06x for %06x)", p % static_cast<size_t>(a.width),
                      p / static_cast<size_t>(a.width), b.pixels[p] & 0xFFFFFFu, a.pixels[p] & 0xFFFFFFu);
        where += text;
      }
    }
    EXPECT_EQ(differing, 0u) << drawn[i].name << " at frame " << drawn[i].frame << where;
  }
}

// Begun at the backyard lessons (the test switch): the squad standing in
// the backyard reloads; the plan mode on; Joker's and Hartman's planned
// walks and shots at the dummies; the two shots linked by dragging one
// order's icon onto the other; the plan run; the squad into the second
// backyard.
TEST(TutorialWindow, ReloadAndPlanLessons) {
  harness::Game game(tw::Options(20));
  ASSERT_TRUE(tw::EnterTutorial(game));

  // Lesson 20: all four, standing, into the backyard.
  ASSERT_TRUE(tw::PlayLesson(game, 20, 1500, [&] {
    if (auto r = tw::SelectSquad(game); !r) return r;
    return tw::OrderToMarker(game, 0);
  }));
  // Lesson 21: everyone's weapon reloaded (R).
  ASSERT_TRUE(tw::PlayLesson(game, 21, 600, [&] { return game.PressKey(XK_r); }));
  // Lesson 22: the plan mode (Space).
  ASSERT_TRUE(tw::PlayLesson(game, 22, 300, [&] { return game.PressKey(XK_space); }));
  EXPECT_TRUE(game.State().Has("plan_mode", {"1"}));

  // Planned for one mercenary: the walk to the stand's marker, then the
  // shot at the dummy's.
  const auto planWalkAndShot = [&](uint32_t key, size_t stand, size_t dummy) {
    if (auto r = game.PressKey(key); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    if (auto r = tw::OrderToMarker(game, stand); !r) return r;
    return tw::OrderAtMarker(game, dummy, ::Game::KS::TargetKind::kAttack);
  };
  // Lessons 23 and 24: the backyard's marker comes first, then the stand
  // and dummy of each lesson held or planned.
  ASSERT_TRUE(tw::PlayLesson(game, 23, 300, [&] { return planWalkAndShot(XK_1, 1, 2); }));
  ASSERT_TRUE(tw::PlayLesson(game, 24, 300, [&] { return planWalkAndShot(XK_4, 3, 4); }));

  // Lesson 25: the last order icon of one line dragged onto the last of the
  // other links the two shots.
  ASSERT_TRUE(tw::PlayLesson(game, 25, 300, [&]() -> ::testing::AssertionResult {
    std::map<int32_t, harness::Pixel> lastIcon;
    for (const harness::CommandIcon& icon : game.State().CommandIcons()) lastIcon[icon.character] = {icon.x, icon.y};
    if (lastIcon.size() != 2) return ::testing::AssertionFailure() << "two lines of orders\n" << game.State().Text();
    return harness::DragPointer(game, lastIcon.begin()->second, lastIcon.rbegin()->second);
  }));
  // Lesson 26: the plan mode off; the plan runs.
  ASSERT_TRUE(tw::PlayLesson(game, 26, 300, [&] { return game.PressKey(XK_space); }));
  EXPECT_TRUE(game.State().Has("plan_mode", {"0"}));
  // Lesson 27: all four into the second backyard.
  ASSERT_TRUE(tw::PlayLesson(game, 27, 1800, [&] {
    if (auto r = tw::SelectSquad(game); !r) return r;
    return tw::OrderToMarker(game, 0);
  }));
}

// The camp's own map picture on the mini-map: the level framed alone at the
// zoom its 40 map units call for (40 x 50 / 2880), the ground painted where
// the world map's tiles would be, and the four mercenaries' markers on it.
TEST(TutorialWindow, TheMiniMapShowsTheCampsOwnPicture) {
  harness::Game game(tw::Options(1));
  ASSERT_TRUE(tw::EnterTutorial(game));
  ASSERT_TRUE(game.RunFrames(10));
  const harness::StateReport& state = game.State();
  EXPECT_TRUE(state.Has("minimap_picture", {"512", "512"})) << state.Text();
  const std::optional<harness::MiniMap> miniMap = state.ShownMiniMap();
  ASSERT_TRUE(miniMap.has_value()) << state.Text();
  const int left = miniMap->left, top = miniMap->top;
  const int right = miniMap->right, bottom = miniMap->bottom;
  // Zoomed within the limits the level's own picture sets (a half to 1.2
  // times that zoom), not the world map's.
  const float zoom = miniMap->zoom, framed = 40.0f * 50.0f / 2880.0f;
  EXPECT_TRUE(zoom >= 0.5f * framed && zoom <= 1.2f * framed + 0.001f) << zoom;
  const std::vector<harness::MiniMapCharacter> markers = state.MiniMapCharacters();
  EXPECT_EQ(markers.size(), 4u) << state.Text();
  for (const harness::MiniMapCharacter& marker : markers) {
    const int x = marker.x, y = marker.y;
    EXPECT_TRUE(x > left && x < right && y > top && y < bottom) << x << " " << y;
  }

  // Where the view reaches the camp, its painted ground at its own colours,
  // green above blue and nowhere washed out towards white; without a
  // picture the square stays black around the markers.
  harness::Picture screen;
  ASSERT_TRUE(game.TakePicture(screen));
  const harness::Picture map = screen.Crop(left, top, right - left, bottom - top);
  int ground = 0;
  for (const uint32_t pixel : map.pixels) {
    const int red = static_cast<int>(pixel >> 16 & 0xFF), green = static_cast<int>(pixel >> 8 & 0xFF);
    const int blue = static_cast<int>(pixel & 0xFF);
    if (green > blue + 20 && red < 200 && green < 200) ++ground;
  }
  EXPECT_GT(ground, map.width * map.height / 4) << "of " << map.width * map.height;
  EXPECT_TRUE(
      harness::MatchesGolden(map, harness::GoldenFolder() + "/map_tutorial_minimap.png", {12, 400}, game.RunFolder()));
}

// Begun at the second backyard's first lesson (the test switch): Stanley
// walks to the camp's kit crate with a right click on it and takes the
// machete on the looting screen, then on the character screen drags it from
// his bag onto the weapon's place (a weapon goes onto no other body place).
// The machete is counted on its way: in the crate, in his bag, in his hand,
// and the knife it replaces in the bag. With it he strikes the melee dummy;
// then Cowboy takes the practice grenade from his bag into his hand (his
// grenades counted), walks to the throwing line and readies it, the
// pointer on the landing box offering the throw; the right button throws it
// into the box.
TEST(TutorialWindow, MeleeAndCrateLessons) {
  harness::Game game(tw::Options(28));
  ASSERT_TRUE(tw::EnterTutorial(game));
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<int> stanley = tw::SelectedId(game.State());
  ASSERT_TRUE(stanley) << game.State().Text();
  EXPECT_EQ(tw::ContainerUnits(game.State(), 1), 1) << "the crate holds the machete";
  EXPECT_EQ(tw::CarriedItem(game.State(), *stanley, tw::kMachete).body, 0);
  ASSERT_TRUE(game.RunUntil("lesson 28", tw::Evaluating(28), 300));

  ASSERT_TRUE(tw::LootFirstStack(game, tw::kKitCrate, "tutorial_kit_crate"));
  const tw::Carried taken = tw::CarriedItem(game.State(), *stanley, tw::kMachete);
  EXPECT_EQ(taken.bag, 1) << "the machete in Stanley's bag";
  EXPECT_EQ(taken.body, 0);
  EXPECT_EQ(tw::ContainerUnits(game.State(), 1), 0) << "the crate emptied";
  const std::optional<tw::Tutorial> tutorial = game.State().Tutorial();
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->step, 28) << "the machete is not yet in a body slot";
  EXPECT_EQ(tutorial->failed, 0);

  // Lesson 28: on the character screen the machete goes from the bag onto
  // the weapon's place; the knife it replaces goes into the bag.
  const tw::Carried knife = tw::CarriedItem(game.State(), *stanley, tw::kKnife);
  ASSERT_EQ(knife.body, 1) << game.State().Text();
  ASSERT_TRUE(tw::PlayLesson(game, 28, 120, [&] { return tw::EquipFromBag(game, taken.bagIndex, "CD_INV_Primary"); }));
  const tw::Carried held = tw::CarriedItem(game.State(), *stanley, tw::kMachete);
  EXPECT_EQ(held.body, 1) << "the machete in his hand";
  EXPECT_EQ(held.bag, 0);
  const tw::Carried stowed = tw::CarriedItem(game.State(), *stanley, tw::kKnife);
  EXPECT_EQ(stowed.body, 0);
  EXPECT_EQ(stowed.bag, 1) << "the knife in his bag";

  // Lesson 29: the machete in hand, he strikes the melee dummy (the
  // lesson's marker), walking up to it first.
  ASSERT_TRUE(
      tw::PlayLesson(game, 29, 900, [&] { return tw::OrderAtMarker(game, 0, ::Game::KS::TargetKind::kMelee); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *stanley, tw::kMachete).body, 1);

  // Lesson 30: Cowboy takes the practice grenade from his bag into his
  // hand; the grenade held there goes into the bag.
  ASSERT_TRUE(game.PressKey(XK_3));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<int> cowboy = tw::SelectedId(game.State());
  ASSERT_TRUE(cowboy) << game.State().Text();
  const tw::Carried grenades = tw::CarriedItem(game.State(), *cowboy, harness::item::kGrenade);
  const tw::Carried practice = tw::CarriedItem(game.State(), *cowboy, tw::kPracticeGrenade);
  ASSERT_EQ(grenades.body + grenades.bag, 2) << game.State().Text();
  ASSERT_EQ(practice.bag, 1) << game.State().Text();
  ASSERT_TRUE(
      tw::PlayLesson(game, 30, 120, [&] { return tw::EquipFromBag(game, practice.bagIndex, "CD_INV_Secondary"); }));
  const tw::Carried inHand = tw::CarriedItem(game.State(), *cowboy, tw::kPracticeGrenade);
  EXPECT_EQ(inHand.body, 1) << "the practice grenade in his hand";
  EXPECT_EQ(inHand.bag, 0);
  const tw::Carried stowedGrenades = tw::CarriedItem(game.State(), *cowboy, harness::item::kGrenade);
  EXPECT_EQ(stowedGrenades.body, 0);
  EXPECT_EQ(stowedGrenades.bag, 2) << "both grenades in his bag";

  // Lesson 31: he walks to the throwing line.
  ASSERT_TRUE(tw::PlayLesson(game, 31, 900, [&] { return tw::OrderToMarker(game, 0); }));
  // Lesson 32: the grenade readied (his quick bar's hand place), the
  // pointer on the landing box offers the throw.
  std::optional<harness::Pixel> landing;
  ASSERT_TRUE(tw::PlayLesson(game, 32, 120, [&]() -> ::testing::AssertionResult {
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *cowboy)); !r) return r;
    landing = tw::RestOn(game, tw::kGrenadeLanding);
    if (!landing) return ::testing::AssertionFailure() << "the landing box out of view\n" << game.State().Text();
    if (auto r = game.MoveMouse(landing->x, landing->y); !r) return r;
    return game.RunUntil(
        "the throw offered",
        [](const harness::StateReport& state) {
          return state.Number("cursor_order") == ::Game::KS::TargetKind::kThrowFirst + 1;
        },
        30);
  }));
  // The throw's arc at the throwing line, lesson 33 (the grenade into the
  // landing box) waiting.
  ASSERT_TRUE(game.RunUntil("lesson 33", tw::Evaluating(33), 120));
  ASSERT_TRUE(game.RunFrames(10));
  {
    // Cowboy on the throwing ground and the throw's arc before him; the
    // camp hands walking about, the portraits and the mini-map are left out.
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(360, 290, 340, 150),
                                       harness::GoldenFolder() + "/tutorial3_grenade_throw.png", {12, 1500},
                                       game.RunFolder()));
  }

  // Lesson 33: the right button throws. The practice grenade leaves his
  // hand, is seen on its way (the report's grenade line, which names him as
  // its thrower) and comes down through the landing box; his two grenades
  // stay in his bag.
  std::optional<harness::ReportedGrenade> flying;
  ASSERT_TRUE(tw::PlayLesson(game, 33, 300, [&]() -> ::testing::AssertionResult {
    if (auto r = game.Click(landing->x, landing->y, harness::Game::kRightButton); !r) return r;
    return game.RunUntil(
        "the grenade in the air",
        [&](const harness::StateReport& state) {
          const std::vector<harness::ReportedGrenade> grenades = state.Grenades();
          if (!grenades.empty()) flying = grenades.front();
          return !grenades.empty();
        },
        200);
  }));
  ASSERT_TRUE(flying.has_value());
  EXPECT_EQ(flying->thrower, *cowboy) << "thrown by Cowboy";
  const tw::Carried thrown = tw::CarriedItem(game.State(), *cowboy, tw::kPracticeGrenade);
  EXPECT_EQ(thrown.body + thrown.bag, 0) << "the practice grenade thrown";
  const tw::Carried kept = tw::CarriedItem(game.State(), *cowboy, harness::item::kGrenade);
  EXPECT_EQ(kept.body, 0);
  EXPECT_EQ(kept.bag, 2) << "his grenades kept";
}

namespace tutorial_window_test {

// Items of the bunker's lessons: the first-aid pack Hartman brings in his
// bag, the doctor's bag in the bunker's crate (each of them holds a medikit
// from the start).
constexpr int32_t kFirstAidPack = 104;
constexpr int32_t kDoctorsBag = 100;
// The bunker's crate, where the level places it (its box's middle).
const harness::WorldPoint kBunkerCrate{-100.0f, 0.0f, -183.0f};

// The camp hand (the level puts them on the militia's side) standing nearest to `x` on the ground, from the
// report's character lines; nothing when there is none.
std::optional<std::pair<int, harness::WorldPoint>> CampHand(const harness::StateReport& state, float x) {
  std::optional<std::pair<int, harness::WorldPoint>> best;
  float bestDistance = 0.0f;
  for (const harness::ReportedCharacter& character : state.Characters()) {
    if (character.side != harness::kMilitiaSide) continue;
    const float distance = std::abs(character.x - x);
    if (best && distance >= bestDistance) continue;
    bestDistance = distance;
    best = std::make_pair(character.id, harness::WorldPoint{character.x, 0.0f, character.z});
  }
  return best;
}

// Health of character `id` from his fighter line, -1 without one.
float HealthOf(const harness::StateReport& state, int id) {
  const std::optional<harness::ReportedFighter> fighter = state.Fighter(id);
  return fighter ? fighter->health : -1.0f;
}

// Where character `id` stands now, from the report's character line.
std::optional<harness::WorldPoint> StandingAt(const harness::StateReport& state, int id) {
  const std::optional<harness::ReportedCharacter> character = state.Character(id);
  if (!character) return std::nullopt;
  return harness::WorldPoint{character->x, 0.0f, character->z};
}

// The pointer on the chest of camp hand `id` (the camp hands walk about:
// he is followed) until it offers the heal (order 16); the right button
// gives it. `golden`: the picture of the offer, nullptr for none.
::testing::AssertionResult HealCampHand(harness::Game& game, int id, const char* golden) {
  const std::optional<harness::WorldPoint> feet = StandingAt(game.State(), id);
  if (!feet) return ::testing::AssertionFailure() << "no camp hand " << id << "\n" << game.State().Text();
  if (!RestOn(game, *feet))
    return ::testing::AssertionFailure() << "the camp hand out of view\n" << game.State().Text();
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::optional<harness::WorldPoint> now = StandingAt(game.State(), id);
    const std::optional<harness::Pixel> pixel =
        now ? harness::Project(game.State(), harness::WorldPoint{now->x, 10.0f, now->z}) : std::nullopt;
    if (!pixel) return ::testing::AssertionFailure() << "the camp hand out of view\n" << game.State().Text();
    if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
    if (auto r = game.RunFrames(3); !r) return r;
    if (game.State().Number("cursor_order") != ::Game::KS::TargetKind::kHeal) continue;
    if (golden != nullptr) {
      // The camp hand under the pointer and the heal's offer beside it; the
      // squad about the bunker, the other camp hand and the portraits move
      // from run to run.
      harness::Picture screen;
      if (auto r = game.TakePicture(screen); !r) return r;
      EXPECT_TRUE(harness::MatchesGolden(screen.Crop(pixel->x - 30, pixel->y - 25, 150, 100),
                                         harness::GoldenFolder() + "/" + golden + ".png", {12, 2000},
                                         game.RunFolder()));
    }
    return game.Click(pixel->x, pixel->y, harness::Game::kRightButton);
  }
  return ::testing::AssertionFailure() << "no heal offered on camp hand " << id << "\n" << game.State().Text();
}

}  // namespace tutorial_window_test

// Begun at the bunker's first lesson (the test switch): the squad walks
// into the bunker; Hartman takes the first-aid pack from his bag into his
// hand and heals the first camp hand to full health with it; Stanley takes
// the doctor's bag out of the bunker's crate into his hand and heals the
// second, wounded one. Every kit is counted on its way: in the crate, in
// the bag, in the hand, and the medikit each replaces in the bag.
TEST(TutorialWindow, BunkerLessons) {
  harness::Game game(tw::Options(34));
  ASSERT_TRUE(tw::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 34", tw::Evaluating(34), 300));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 3), 1) << "the crate holds the doctor's bag";
  const std::optional<std::pair<int, harness::WorldPoint>> first = tw::CampHand(game.State(), -60.0f);
  const std::optional<std::pair<int, harness::WorldPoint>> second = tw::CampHand(game.State(), -45.0f);
  ASSERT_TRUE(first && second && first->first != second->first) << game.State().Text();
  const float firstHealth = tw::HealthOf(game.State(), first->first);
  const float secondHealth = tw::HealthOf(game.State(), second->first);

  // Lesson 34: all four into the bunker.
  ASSERT_TRUE(tw::SelectSquad(game));
  ASSERT_TRUE(tw::PlayLesson(game, 34, 2400, [&] { return tw::OrderToMarker(game, 0); }));

  // Lesson 35: Hartman's first-aid pack from his bag into his hand.
  ASSERT_TRUE(game.PressKey(XK_4));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<int> hartman = tw::SelectedId(game.State());
  ASSERT_TRUE(hartman) << game.State().Text();
  const tw::Carried pack = tw::CarriedItem(game.State(), *hartman, tw::kFirstAidPack);
  ASSERT_EQ(pack.bag, 1) << game.State().Text();
  ASSERT_EQ(pack.body, 0);
  ASSERT_EQ(tw::CarriedItem(game.State(), *hartman, harness::item::kMedikit).body, 1);
  ASSERT_TRUE(tw::PlayLesson(game, 35, 120, [&] { return tw::EquipFromBag(game, pack.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *hartman, tw::kFirstAidPack).body, 1) << "the pack in his hand";
  const tw::Carried hartmansMedikit = tw::CarriedItem(game.State(), *hartman, harness::item::kMedikit);
  EXPECT_EQ(hartmansMedikit.body, 0);
  EXPECT_EQ(hartmansMedikit.bag, 1) << "his medikit in the bag";

  // Lesson 36: he heals the first camp hand to full health.
  ASSERT_TRUE(tw::PlayLesson(game, 36, 1500, [&] { return tw::HealCampHand(game, first->first, "tutorial4_heal"); }));
  EXPECT_GT(tw::HealthOf(game.State(), first->first), firstHealth) << "the first camp hand healed";

  // Lesson 37: Stanley takes the doctor's bag out of the bunker's crate and
  // into his hand.
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<int> stanley = tw::SelectedId(game.State());
  ASSERT_TRUE(stanley) << game.State().Text();
  ASSERT_TRUE(tw::LootFirstStack(game, tw::kBunkerCrate, nullptr));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 3), 0) << "the crate emptied";
  const tw::Carried bag = tw::CarriedItem(game.State(), *stanley, tw::kDoctorsBag);
  ASSERT_EQ(bag.bag, 1) << game.State().Text();
  ASSERT_TRUE(tw::PlayLesson(game, 37, 120, [&] { return tw::EquipFromBag(game, bag.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *stanley, tw::kDoctorsBag).body, 1) << "the doctor's bag in his hand";
  const tw::Carried stanleysMedikit = tw::CarriedItem(game.State(), *stanley, harness::item::kMedikit);
  EXPECT_EQ(stanleysMedikit.body, 0);
  EXPECT_EQ(stanleysMedikit.bag, 1) << "his medikit in the bag";

  // Lesson 38: he treats the second camp hand's wound and heals him to full
  // health.
  ASSERT_TRUE(tw::PlayLesson(game, 38, 1500, [&] { return tw::HealCampHand(game, second->first, nullptr); }));
  EXPECT_GT(tw::HealthOf(game.State(), second->first), secondHealth) << "the second camp hand healed";
}
