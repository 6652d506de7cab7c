/*
 * Tests the three parts of the interface that report on the running campaign: the scrolling event
 * log, the status bar and the quest notices. Each is built on the fixture's desktop, fed directly
 * and then advanced by Update or OnMouse with a time step, after which its rows or element texts
 * are read back.
 */
#include "client/interface/event_log.h"

#include <gtest/gtest.h>

#include "code_shared/base/text_util.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/message_log.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;

namespace {

int32_t ActiveRows(const CEventLog& log) {
  int32_t active = 0;
  for (int32_t i = 0; i < CEventLog::kRows; ++i) active += log.GetRow(i)->IsActive() ? 1 : 0;
  return active;
}

}  // namespace

TEST_F(DesktopTest, the_event_log_shows_five_lines_and_keeps_the_rest_waiting) {
  CDesktop& desktop = MakeScreens();
  CEventLog log(&desktop, CUIRect(200, 100, 1200, 200));
  for (int i = 0; i < 7; ++i) log.AddEntry(-1, u"line", i % 3);
  log.Update(0.0f);
  EXPECT_EQ(ActiveRows(log), 5);
  EXPECT_EQ(log.GetQueue().size(), 2u);
  // Only the top line counts down to its end; the others keep 1.8 s.
  for (int frame = 0; frame < 360; ++frame) log.Update(0.02f);
  // The first line expired; its row took the next waiting line at the
  // bottom while the others scroll up a pixel a frame.
  EXPECT_EQ(log.GetFirstRow(), 1u);
  // The log is 100 pixels high with five rows, 20 each. These positions fit a scroll that is half
  // done: row 1 has gone from 120 to 110 on its way to the top, and the reused row 0 from 200 to
  // 190.
  EXPECT_EQ(log.GetRow(0)->GetRect().top, 190);
  EXPECT_EQ(log.GetRow(1)->GetRect().top, 110);
  EXPECT_GE(log.GetRow(3)->GetLifetime(), CEventLogWindow::kKeptBelowTop);
  // The margin allows for the 0.02 s step of a frame.
  EXPECT_LT(log.GetRow(3)->GetLifetime(), CEventLogWindow::kKeptBelowTop + 0.03f);
  EXPECT_GE(log.GetScrollDistance(), 0);
  EXPECT_EQ(ActiveRows(log), 5) << "a freed row takes the next waiting line";
  EXPECT_EQ(log.GetQueue().size(), 1u);
}

TEST_F(DesktopTest, the_status_bar_shows_day_time_and_money_and_the_laptop_outside_the_tutorial) {
  CDesktop& desktop = MakeScreens();
  m_game->StartNewGame(0);
  CGlobal bar(&desktop);
  bar.Update(*m_game->GetCampaignLogicSystem());
  std::string text;
  // The cast holds only because this slot is bound to a text element; GetWindow itself returns the
  // plain window type.
  NarrowString(static_cast<CUIWindowElement*>(bar.GetElements().GetWindow(CGlobal::kTime))->GetText(), text);
  EXPECT_EQ(text, World()->GetTime().Format(true));
  NarrowString(static_cast<CUIWindowElement*>(bar.GetElements().GetWindow(CGlobal::kBalance))->GetText(), text);
  EXPECT_EQ(text, "40,000");
  EXPECT_FALSE(bar.GetElements().GetWindow(CGlobal::kLaptop)->HasFlag(UIW_DISABLED));
  m_game->StartNewGame(1);
  // The bar does not follow the game by itself; it shows the new game, here the tutorial, only
  // after another Update.
  bar.Update(*m_game->GetCampaignLogicSystem());
  EXPECT_TRUE(bar.GetElements().GetWindow(CGlobal::kLaptop)->HasFlag(UIW_DISABLED));
}

TEST_F(DesktopTest, quest_notices_follow_one_another_with_their_texts) {
  CDesktop& desktop = MakeScreens();
  CQuestUpdateWindow window(&desktop, desktop.GetRect());
  CUIControls controls;
  // The first notice is shown at once, and the second waits until it has run out.
  window.AddUpdate(3, 4, false);
  window.AddUpdate(2, 0, true);
  EXPECT_EQ(window.GetShown().questId, 3);
  // Reads the element anew on each call, so the same helper serves both notices.
  auto text = [&window](uint32_t element) {
    std::string out;
    NarrowString(static_cast<CUIWindowElement*>(window.GetElements().GetWindow(element))->GetText(), out);
    return out;
  };
  EXPECT_EQ(text(0), "Raiders in the Hills");
  EXPECT_EQ(text(1), "<locked>");
  EXPECT_EQ(text(2), "Drive the raiders from the Dry Hills.");  // quest text 101 + id
  float seconds = 0.0f;
  // The limit of 20 s makes a notice that never gives way fail the check below instead of looping
  // forever.
  while (window.GetShown().questId == 3 && seconds < 20.0f) {
    window.OnMouse(controls, 0.1f);
    seconds += 0.1f;
  }
  EXPECT_NEAR(seconds, 5.5f, 0.25f);
  EXPECT_EQ(text(1), "Quest fulfilled: report back");
  EXPECT_EQ(text(2), "The supplies are here: report to Aldo Venn.");  // 202 + id
}
