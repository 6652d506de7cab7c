// The mouse control driven frame by frame with the input system's values:
// selection by number keys, clicks and boxes, the order each target kind
// queues with its cursor, moves with their planned destinations and facing
// arrow, the throw preview, plan mode, and the markers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presentation/plan_preview.h"
#include "presentation/player_control_mouse.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_squad.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/presentation/mouse_control_fixture.h"
#include "presentation/target_kind.h"

namespace TK = ::Game::KS::TargetKind;

namespace {

using Game::KS::CPlayerControlMouse;
using Game::KS::CPlayerTarget;
using Logic::KS::CPlayerControlQueue;
using mouse_test::kEnemy;
using mouse_test::kEnemyAt;
using mouse_test::kFrame;
using mouse_test::kMercenaryAt;
using namespace Logic::KS::CommandKind;
namespace In = Game::KS::PlayerControlInput;
namespace Cursor = Game::KS::PlayerCursor;

class MouseControlTest : public dsp_test::RecorderDisplay, public mouse_test::Scene {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    Build();
  }
  void TearDown() override {
    Release();
    RecorderDisplay::TearDown();
  }
};

TEST_F(MouseControlTest, NumberKeysSelectAndShiftAddsOrDrops) {
  EXPECT_TRUE(Press(1));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  EXPECT_EQ(SelectedId(), 1);
  m_input.Hold(In::kLeftShift, true);
  EXPECT_TRUE(Press(2));
  m_input.Hold(In::kLeftShift, false);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  // With two selected, a key selects its member alone.
  EXPECT_TRUE(Press(2));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
  // The only selected character: the camera goes to it, nothing changes.
  EXPECT_FALSE(Press(2));
  EXPECT_EQ(m_focused, (std::vector<std::string>{"probe2"}));
  EXPECT_EQ(m_focusPoint.x, kMercenaryAt[1].x);
  // With Shift it is dropped.
  m_input.Hold(In::kRightShift, true);
  EXPECT_TRUE(Press(2));
  m_input.Hold(In::kRightShift, false);
  EXPECT_TRUE(Selected().empty());
  // A key beyond the squad's size does nothing.
  EXPECT_FALSE(Press(5));
  EXPECT_TRUE(Press(3));
  // Escape clears the selection even with the pointer over the interface,
  // but not when input is kept from the world.
  m_input.Hold(In::kEscape, true);
  Frame(false, false);
  m_input.Hold(In::kEscape, false);
  Frame(false, false);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
  m_input.Hold(In::kEscape, true);
  Frame(false, true);
  m_input.Hold(In::kEscape, false);
  Frame(false, true);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(m_mouse->GetSelectedControl(), nullptr);
}

TEST_F(MouseControlTest, ClicksPickOwnCharactersAndABoxSelectsThoseInside) {
  // A click on a mercenary's body selects it; the cursor shows it is own.
  Point(kMercenaryAt[1] + CMatVector3(0, 6, 0));
  EXPECT_TRUE(Press(In::kLeftButton));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kOwnCharacter);
  // Shift-click adds, a click on the enemy changes nothing.
  Point(kMercenaryAt[2] + CMatVector3(0, 6, 0));
  Hold(In::kLeftShift, true);
  EXPECT_TRUE(Press(In::kLeftButton));
  Hold(In::kLeftShift, false);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3}));
  Point(kEnemyAt + CMatVector3(0, 6, 0));
  EXPECT_FALSE(Press(In::kLeftButton));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3}));

  // A drag longer than 0.1 s draws a box: cursor 10 while it is drawn.
  float x0, y0, x1, y1;
  mouse_test::Project(m_view, CMatVector3(-60, 0, -15), x0, y0);
  mouse_test::Project(m_view, CMatVector3(15, 10, 15), x1, y1);
  PointAtPixel(x0, y0);
  Hold(In::kLeftButton, true);
  for (int i = 0; i < 4; ++i) Frame();
  PointAtPixel(x1, y1);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(m_mouse->IsDragBoxActive());
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kBoxSelection);
  EXPECT_FLOAT_EQ(m_mouse->GetDragRectangle()[0], static_cast<float>(static_cast<int32_t>(std::min(x0, x1))));
  Hold(In::kLeftButton, false);
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(m_mouse->IsDragBoxActive());
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(SelectedId(), 2) << "the selected one stays while it is in the box";

  // Quick release or a box under 6 pixels: a click, even though the
  // cursor moved (on the ground: no change).
  PointAtPixel(x0, y0);
  Hold(In::kLeftButton, true);
  Frame();
  PointAtPixel(x1, y1);
  Frame();
  Hold(In::kLeftButton, false);
  Frame();
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  PointAtPixel(x0, y0);
  Hold(In::kLeftButton, true);
  for (int i = 0; i < 10; ++i) Frame();
  PointAtPixel(x0 + 4.0f, y0 + 40.0f);
  Frame();
  Hold(In::kLeftButton, false);
  Frame();
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));

  // In plan mode a long drag never draws a box.
  m_mouse->SetPlanMode(true);
  PointAtPixel(x0, y0);
  Hold(In::kLeftButton, true);
  for (int i = 0; i < 10; ++i) Frame();
  PointAtPixel(x1, y1);
  Frame();
  EXPECT_FALSE(m_mouse->IsDragBoxActive());
  Hold(In::kLeftButton, false);
  Frame();
}

TEST_F(MouseControlTest, EachTargetKindQueuesItsOrderWithItsCursor) {
  auto& door = m_world.world.AddItem(9, CMatVector3(10, 0, 30));
  door.SetState(2);
  auto& openDoor = m_world.world.AddItem(9, CMatVector3(-10, 0, 30));
  openDoor.SetState(1);
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t character;
    int32_t object;
    CMatVector3 point;
    int32_t cursor;
    int32_t command;    // -1 none
    int32_t parameter;  // the command's first integer, or -99 to skip
  };
  const CMatVector3 ground(5, 0, 40);
  const Case cases[] = {
      {"attack a character", TK::kAttack, kEnemy, -1, kEnemyAt, Cursor::kAttack, kAttackRepeated, kEnemy},
      {"attack a far point", TK::kAttack, -1, -1, ground, Cursor::kAttack, kAttack, -99},
      {"attack a point within 10", TK::kAttack, -1, -1, CMatVector3(-36, 0, 4), Cursor::kAttack, -1, -99},
      {"melee", TK::kMelee, kEnemy, -1, kEnemyAt, Cursor::kAttack, kMeleeAttack, kEnemy},
      {"plant explosives", TK::kPlantExplosivesTimed, -1, 77, ground, Cursor::kPlantExplosives, kPlantExplosives, 77},
      {"plant a mine where none can walk", TK::kPlantMine, -1, -1, ground, Cursor::kImpossible, -1, -99},
      {"nothing to do", TK::kMoveFacing, -1, -1, ground, -1, -1, -99},
      {"disarm", TK::kDisarm, -1, 55, ground, Cursor::kDisarm, kDisarm, 55},
      {"container", TK::kContainer, -1, 56, ground, Cursor::kContainer, kAccessContainer, 56},
      {"trade", TK::kTrade, 3, -1, ground, Cursor::kTrade, kTrade, 3},
      {"heal", TK::kHeal, 3, -1, ground, Cursor::kHeal, kHeal, 3},
      {"repair", TK::kRepair, 3, -1, ground, Cursor::kRepair, kRepair, 3},
      {"open a closed door", TK::kDoor, -1, door.GetId(), ground, Cursor::kDoor, kHandleDoor, door.GetId()},
      {"close an open door", TK::kDoor, -1, openDoor.GetId(), ground, Cursor::kDoor, kHandleDoor, openDoor.GetId()},
      {"a door that is not there", TK::kDoor, -1, 999, ground, Cursor::kDoor, -1, -99},
      {"door with a crowbar", TK::kDoorCrowbar, -1, door.GetId(), ground, Cursor::kDoor, kHandleDoor, door.GetId()},
      {"ladder", TK::kLadder, -1, 44, ground, Cursor::kLadder, kUseLadder, 44},
      {"talk", TK::kTalk, 3, -1, ground, Cursor::kTalk, kCommunicate, 3},
  };
  Press(1);
  CPlayerControlQueue& control = *m_mercenaries[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    control.CancelCommands();
    Aim(c.kind, c.point, c.character, c.object);
    m_cursor.SetShape(-1);
    Frame();
    EXPECT_EQ(m_cursor.GetShape(), c.cursor) << "before the press";
    EXPECT_TRUE(control.GetQueue().empty());
    Press(In::kRightButton);
    const std::vector<int32_t> kinds = Kinds(control);
    if (c.command < 0) {
      EXPECT_TRUE(kinds.empty());
      continue;
    }
    ASSERT_FALSE(kinds.empty());
    const Logic::KS::CPlayerCommand& command = control.GetQueue().back();
    EXPECT_EQ(command.GetKind(), c.command);
    if (c.parameter != -99) {
      EXPECT_EQ(command.GetIntParam(0), c.parameter);
    }
  }
  // Door modes: 0 opens a closed door, 1 closes an open one, 2 to 4 by key,
  // crowbar and lock pick.
  std::vector<int32_t> modes;
  for (const auto& [kind, item] :
       {std::pair{+TK::kDoor, &door}, {+TK::kDoorKey, &door}, {+TK::kDoorLockPick, &door}, {+TK::kDoor, &openDoor}}) {
    control.CancelCommands();
    Aim(kind, ground, -1, item->GetId());
    Press(In::kRightButton);
    // Each new order replaces what waited.
    ASSERT_EQ(control.GetQueue().size(), 1u);
    modes.push_back(control.GetQueue().back().GetIntParam(1));
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{0, 2, 4, 1}));

  // An invalid target shows the nothing-to-do cursor and queues nothing.
  control.CancelCommands();
  Aim(TK::kAttack, ground, kEnemy);
  m_target.valid = false;
  Press(In::kRightButton);
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kNothing);
  EXPECT_TRUE(control.GetQueue().empty());
}

TEST_F(MouseControlTest, AttacksOfTheSelectionAndOfPlanMode) {
  Press(1);
  Hold(In::kLeftShift, true);
  Press(2);
  Hold(In::kLeftShift, false);
  Aim(TK::kAttack, kEnemyAt, kEnemy);
  Press(In::kRightButton);
  // An empty magazine puts a reload before the attack.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Kinds(*m_mercenaries[i]), (std::vector<int32_t>{kReload, kAttackRepeated}));
  EXPECT_TRUE(m_mercenaries[2]->GetQueue().empty());
  // In plan mode only the selected one is ordered, and it attacks once.
  m_mouse->SetPlanMode(true);
  m_mercenaries[0]->CancelCommands();
  m_mercenaries[1]->CancelCommands();
  Press(In::kRightButton);
  EXPECT_EQ(Kinds(*m_mercenaries[0]), (std::vector<int32_t>{kReload, kAttackPlayer}));
  EXPECT_TRUE(m_mercenaries[1]->GetQueue().empty());
}

TEST_F(MouseControlTest, MovesPlanTheirDestinationsAndADragTurnsTheOneMoving) {
  Press(2);
  const CMatVector3 goal(0, 0, 50);
  Aim(TK::kMove, goal);
  Frame();
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kMove);
  ASSERT_EQ(m_mouse->GetPlannedDestinations().size(), 1u);
  m_mouse->UpdateSelectionMarkers(kFrame, 0.0f);
  // The selected character's ring, 1 above it, and the planned destination.
  const auto shown = [this](int32_t kind) {
    return static_cast<int32_t>(
        std::count_if(m_markers.begin(), m_markers.end(), [kind](auto* m) { return m->kind == kind && m->shown; }));
  };
  const auto shows = [this](int32_t kind) {
    int32_t count = 0;
    for (auto* m : m_markers) count += m->kind == kind ? m->shows : 0;
    return count;
  };
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(shown(1), 1);
  Press(In::kRightButton);
  CPlayerControlQueue& control = *m_mercenaries[1];
  ASSERT_EQ(Kinds(control), (std::vector<int32_t>{kGoto}));
  EXPECT_FLOAT_EQ(control.GetQueue().back().GetPointParam(0).z, 50.0f);
  EXPECT_EQ(shown(3), 1) << "the ordered destination";

  // A right drag of more than 0.2 s: the arrow from where the button went
  // down to the cursor, then a walk there and a turn behind it.
  control.CancelCommands();
  Aim(TK::kMove, goal);
  Hold(In::kRightButton, true);
  for (int i = 0; i < 20; ++i) Frame();
  Aim(TK::kMove, goal + CMatVector3(30, 0, 20));
  Frame();
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kTurn);
  EXPECT_EQ(m_mouse->GetTarget().kind, TK::kMoveFacing);
  EXPECT_TRUE(m_mouse->GetArrowPreview().IsVisible());
  EXPECT_GT(m_mouse->GetArrowPreview().GetSegmentCount(), 1);
  Hold(In::kRightButton, false);
  Frame();
  EXPECT_EQ(Kinds(control), (std::vector<int32_t>{kGoto, kRotateTo}));
  EXPECT_FLOAT_EQ(control.GetQueue().front().GetPointParam(0).z, 50.0f) << "towards the press";
  EXPECT_FLOAT_EQ(control.GetQueue().back().GetPointParam(0).x, 30.0f) << "facing the release";
  EXPECT_FALSE(control.GetAppendMode());

  // A group: one destination each and a control group that walks them.
  control.CancelCommands();
  Hold(In::kLeftShift, true);
  Press(1);
  Press(3);
  Hold(In::kLeftShift, false);
  const int32_t groups = m_controls.GetSquadManager().GetNextGroupId();
  const int32_t ordered = shows(3);
  Aim(TK::kMove, goal);
  Press(In::kRightButton);
  EXPECT_EQ(m_controls.GetSquadManager().GetNextGroupId(), groups + 1);
  EXPECT_EQ(shows(3), ordered + 3) << "one ordered destination each";
  // The group's first update sends each to a place of its own in the
  // formation around the goal.
  m_controls.GetSquadManager().Update(kFrame);
  std::vector<CMatVector3> places;
  for (CPlayerControlQueue* mercenary : m_mercenaries) {
    ASSERT_FALSE(mercenary->GetQueue().empty());
    const Logic::KS::CPlayerCommand& walk = mercenary->GetQueue().back();
    ASSERT_EQ(walk.GetKind(), kGoto);
    places.push_back(walk.GetPointParam(0));
    EXPECT_LT((walk.GetPointParam(0) - goal).Length(), 20.0f);
  }
  EXPECT_GT((places[0] - places[1]).Length(), 1.0f);
  EXPECT_GT((places[1] - places[2]).Length(), 1.0f);
  EXPECT_GT((places[0] - places[2]).Length(), 1.0f);

  // Where no way leads: the refusing cursor and no order.
  m_mesh.AddBox(-20, 90, 20, 130);
  for (CPlayerControlQueue* mercenary : m_mercenaries) mercenary->CancelCommands();
  Aim(TK::kMove, CMatVector3(0, 0, 110));
  Press(In::kRightButton);
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kImpossible);
  for (CPlayerControlQueue* mercenary : m_mercenaries) EXPECT_TRUE(mercenary->GetQueue().empty());
}

TEST_F(MouseControlTest, ThrowsShowTheirArcAndQueueFromThePredictedPose) {
  Press(1);
  Aim(TK::kThrowFirst, CMatVector3(-40, 0, 30));
  Frame();
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kThrow);
  const Game::KS::CPlayerCurvePreview& curve = m_mouse->GetCurvePreview();
  ASSERT_TRUE(curve.IsVisible());
  ASSERT_GE(m_mouse->GetThrowArc().size(), 3u);
  EXPECT_NEAR(m_mouse->GetThrowArc().back().z, 30.0f, 1e-3f);
  EXPECT_GT(m_mouse->GetThrowArc()[m_mouse->GetThrowArc().size() / 2].y, 10.0f);
  EXPECT_FLOAT_EQ(curve.GetColor()[3], 0.75f);
  std::vector<Game::CWorldViewItem*> items;
  m_mouse->CollectPreviews(items);
  EXPECT_NE(std::find(items.begin(), items.end(), &curve), items.end());
  // Beyond the thrower's strength the arc is dim, falls short of the
  // point, the cursor refuses and a press sends nothing.
  Aim(TK::kThrowFirst, CMatVector3(-40, 0, 1900));
  Press(In::kRightButton);
  EXPECT_NEAR(curve.GetColor()[3], 0.3137255f, 1e-6f);
  EXPECT_FALSE(m_mouse->IsThrowInReach());
  EXPECT_LT(m_mouse->GetThrowArc().back().z, 1900.0f);
  EXPECT_EQ(m_cursor.GetShape(), Cursor::kImpossible);
  EXPECT_TRUE(m_mercenaries[0]->GetQueue().empty());
  Aim(TK::kThrowFirst + 1, CMatVector3(-40, 0, 30));
  Press(In::kRightButton);
  ASSERT_EQ(Kinds(*m_mercenaries[0]), (std::vector<int32_t>{kThrowGrenade}));
  const Logic::KS::CPlayerCommand& command = m_mercenaries[0]->GetQueue().back();
  EXPECT_FLOAT_EQ(command.GetPointParam(0).x, kMercenaryAt[0].x);
  EXPECT_FLOAT_EQ(command.GetPointParam(1).z, 30.0f);
  // The next frame without a throw target hides the arc.
  Aim(TK::kMove, CMatVector3(0, 0, 40));
  Frame();
  EXPECT_FALSE(curve.IsVisible());
}

TEST_F(MouseControlTest, ThePlayersRequestedKindLastsUntilTheRightButtonIsLetGo) {
  Press(1);
  m_fixedKind = false;
  Aim(TK::kMove, CMatVector3(0, 0, 40));
  m_mouse->SetRequestedKind(TK::kTrade);
  Frame();
  EXPECT_EQ(m_queries.back().requestedKind, TK::kTrade);
  EXPECT_EQ(m_mouse->GetTarget().kind, TK::kTrade);
  Press(In::kRightButton);
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kAuto);
  // Selecting another character clears it too.
  m_mouse->SetRequestedKind(TK::kHeal);
  Press(2);
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kAuto);
  // Without a selected character no target is asked for.
  const size_t asked = m_queries.size();
  m_mouse->ClearSelection();
  Frame();
  EXPECT_EQ(m_queries.size(), asked);
}

TEST_F(MouseControlTest, InPlanModeAClickPutsTheCharacterFirst) {
  Hold(In::kLeftShift, true);
  Press(1);
  Press(2);
  Hold(In::kLeftShift, false);
  m_mouse->SetPlanMode(true);
  Point(kMercenaryAt[1] + CMatVector3(0, 6, 0));
  EXPECT_TRUE(Press(In::kLeftButton));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(SelectedId(), 2);
  // The selected control is not re-derived from the list in plan mode.
  Point(kMercenaryAt[2] + CMatVector3(0, 6, 0));
  EXPECT_TRUE(Press(In::kLeftButton));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
  // Moves in plan mode place no markers.
  Aim(TK::kMove, CMatVector3(0, 0, 50));
  Press(In::kRightButton);
  EXPECT_EQ(Kinds(*m_mercenaries[2]), (std::vector<int32_t>{kGoto}));
  EXPECT_TRUE(std::none_of(m_markers.begin(), m_markers.end(), [](auto* m) { return m->kind == 3 && m->shown; }));
}

TEST(MouseControlExpressions, EachVoiceEventHasItsExpression) {
  struct Row {
    int32_t event;
    int32_t expression;
    bool interrupts;
  };
  const Row rows[] = {{0, 6, false}, {1, 8, true},  {2, 9, false}, {5, 9, false}, {6, 8, true},
                      {8, 6, false}, {9, 8, true},  {11, 7, true}, {12, 7, true}, {13, 8, true},
                      {14, 7, true}, {16, 8, true}, {7, 6, true},  {40, 6, true}};
  for (const Row& row : rows) {
    const CPlayerControlMouse::Expression e = CPlayerControlMouse::ExpressionOfEvent(row.event);
    EXPECT_EQ(e.expression, row.expression) << row.event;
    EXPECT_EQ(e.mayInterrupt, row.interrupts) << row.event;
  }
}

}  // namespace
