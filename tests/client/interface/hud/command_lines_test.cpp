// The command lines of plan mode: one row of icons per squad member showing
// its queued orders, linked by dragging one member's icon onto another's,
// and taken back by the row's buttons; checked in the queues and the
// level's command groups.
#include <gtest/gtest.h>

#include <map>

#include "client/interface/combat_hud.h"
#include "client/interface/command_line.h"
#include "client/interface/command_stack.h"
#include "rules/campaign/command_groups.h"
#include "tests/client/interface/hud/hud_fixture.h"

namespace {

using Client::Interface::CPlayerCommandLine;
using hud_test::CombatHudTest;

class CommandLinesTest : public CombatHudTest {
 protected:
  // Plan mode with the first member selected: orders wait in the queues.
  void Plan() {
    PressKey(1);
    m_game->TogglePlanMode();
    Frames(2);
  }
  CPlayerCommandLine& Line(int32_t row) const { return *m_hud->GetCommandLines()->GetLine(row); }
  static int32_t VisibleIcons(const CPlayerCommandLine& line) {
    int32_t count = 0;
    for (int32_t k = 0; k < CPlayerCommandLine::kIcons; ++k) count += line.GetIcon(k)->IsVisible() ? 1 : 0;
    return count;
  }
  static CUIPoint Centre(const CUIWindow& window) {
    const CUIRect& r = window.GetRect();
    return CUIPoint{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
  }
  CUIWindow& LineButton(int32_t row, uint32_t element) { return *Line(row).GetElements().GetWindow(element); }
};

TEST_F(CommandLinesTest, EachMembersRowShowsItsQueuedOrders) {
  Plan();
  Member(0).QueueTakeStance(1);
  Member(0).QueueTakeStance(0);
  Member(1).QueueTakeStance(2);
  Frames(2);
  ASSERT_TRUE(m_hud->GetCommandLines()->IsVisible());
  EXPECT_EQ(VisibleIcons(Line(0)), 2);
  EXPECT_EQ(VisibleIcons(Line(1)), 1);
  EXPECT_EQ(VisibleIcons(Line(2)), 0);
  EXPECT_FALSE(LineButton(2, CPlayerCommandLine::kCancel).IsVisible()) << "nothing to take back";
  // Leaving plan mode hides the lines.
  m_game->TogglePlanMode();
  Frames(2);
  EXPECT_FALSE(m_hud->GetCommandLines()->IsVisible());
}

TEST_F(CommandLinesTest, DraggingOneMembersOrderOntoAnothersLinksThemAndOntoItsOwnUnlinks) {
  Plan();
  Member(0).QueueTakeStance(1);
  Member(1).QueueTakeStance(2);
  Member(1).QueueTakeStance(0);
  Frames(2);
  const Logic::KS::CCommandGroups& groups = Controls().GetCommandGroups();
  ASSERT_TRUE(groups.GetGroups().empty());

  const CUIPoint from = Centre(*Line(0).GetIcon(0));
  const CUIPoint onto = Centre(*Line(1).GetIcon(1));
  Drag(from.x, from.y, onto.x, onto.y);
  ASSERT_EQ(groups.GetGroups().size(), 1u) << "one group of linked orders";
  const int32_t first = Character(0).GetId();
  const int32_t second = Character(1).GetId();
  const std::map<int32_t, int32_t>& group = groups.GetGroups()[0];
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group.at(first), Member(0).GetQueue()[0].GetSequence());
  EXPECT_EQ(group.at(second), Member(1).GetQueue()[1].GetSequence()) << "the order dropped on";
  Frames(2);
  EXPECT_EQ(Line(0).GetLinkedIcon(), 0);
  EXPECT_EQ(Line(1).GetLinkedIcon(), 1);
  EXPECT_EQ(Line(0).GetGroup(), Line(1).GetGroup());
  EXPECT_EQ(Line(2).GetGroup(), -1);
  // Nothing was queued or lost by the drag.
  EXPECT_EQ(Member(0).GetQueue().size(), 1u);
  EXPECT_EQ(Member(1).GetQueue().size(), 2u);

  // The second member's order dropped on its own line leaves the group.
  const CUIPoint own = Centre(*Line(1).GetIcon(0));
  const CUIPoint linked = Centre(*Line(1).GetIcon(1));
  Drag(linked.x, linked.y, own.x, own.y);
  Frames(2);
  EXPECT_EQ(groups.GetGroupIndex(second), -1);
  EXPECT_EQ(Line(1).GetLinkedIcon(), -1);
  EXPECT_EQ(Member(1).GetQueue().size(), 2u);
}

TEST_F(CommandLinesTest, TheRowsButtonsTakeBackTheLastOrderOrAll) {
  Plan();
  Member(0).QueueTakeStance(1);
  Member(0).QueueTakeStance(0);
  Member(0).QueueTakeStance(2);
  Member(1).QueueTakeStance(2);
  Member(1).QueueTakeStance(0);
  Frames(2);
  ClickWindow(LineButton(0, CPlayerCommandLine::kCancel));
  EXPECT_EQ(Member(0).GetQueue().size(), 2u);
  EXPECT_EQ(VisibleIcons(Line(0)), 2);
  EXPECT_EQ(Member(1).GetQueue().size(), 2u) << "another row";
  ClickWindow(LineButton(1, CPlayerCommandLine::kRemoveAll));
  EXPECT_TRUE(Member(1).GetQueue().empty());
  EXPECT_EQ(VisibleIcons(Line(1)), 0);
  EXPECT_EQ(Member(0).GetQueue().size(), 2u);
}

// The stack over the selected member's place in the world: a click on its
// top icon, held over a few frames as a hand clicks, takes back her last
// order and leaves the others' queues as they were.
TEST_F(CommandLinesTest, TheTopIconOfTheSelectedMembersLastStackTakesBackHerLastOrder) {
  Plan();
  Member(0).QueueTakeStance(1);
  Member(0).QueueTakeStance(0);
  Member(1).QueueTakeStance(2);
  Frames(2);
  const Client::Interface::CPlayerCommandStackElement* last = nullptr;
  for (const Client::Interface::CPlayerCommandStackElement* stack : m_hud->GetCommandStack()->GetStacks())
    if (stack->IsVisible() && stack->IsLastOfSelected()) last = stack;
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->GetRecords().size(), 2u) << "both stance orders where she stands";
  const CUIPoint top = Centre(*last);
  ASSERT_TRUE(CUIRect(0, 0, hud_test::kWidth, hud_test::kHeight).Contains(top.x, top.y));
  Click(top.x, top.y);
  EXPECT_EQ(Member(0).GetQueue().size(), 1u);
  EXPECT_EQ(Member(1).GetQueue().size(), 1u) << "another member";
  EXPECT_EQ(last->GetRecords().size(), 1u);
}

}  // namespace
