/*
 * Checks small interface widgets and two helper functions on their own, without a desktop: the
 * widgets are driven by direct calls and read back through their getters. Much of it concerns
 * bounds, where a page, division, bar value or text goes beyond its range.
 */
#include "client/interface/widgets.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/interface/video.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/text_util.h"

using namespace Client::Interface;

TEST(CountingNumber, jumps_to_its_first_target_and_then_moves_a_tenth_of_the_way_each_step) {
  CCountingNumber number;
  number.Reset();
  number.SetTarget(500, false);
  EXPECT_EQ(number.Step(), 500);
  number.SetTarget(600, false);
  std::vector<int32_t> shown;
  for (int i = 0; i < 3; ++i) shown.push_back(number.Step());
  // Each step takes a tenth of what is left: 100 gives 10, 90 gives 9, 81 gives 8.
  EXPECT_EQ(shown, (std::vector<int32_t>{510, 519, 527}));
  int32_t last = 0;
  for (int i = 0; i < 100; ++i) last = number.Step();
  EXPECT_EQ(last, 600);
  // Three below: three steps of 1, and never past the target.
  number.SetTarget(597, true);
  // The true above put the number on 597 at once. A tenth of the remaining 3 is less than 1, so
  // the step is held to at least 1.
  number.SetTarget(600, false);
  EXPECT_EQ(number.Step(), 598);
  EXPECT_EQ(number.Step(), 599);
  EXPECT_EQ(number.Step(), 600);
  EXPECT_EQ(number.Step(), 600);
  number.SetTarget(-20, false);
  // Counting down works the same way: a tenth of 620 is 62, and 600 - 62 = 538.
  EXPECT_EQ(number.Step(), 538);
}

TEST(BarButton, shows_its_label_with_the_share_and_clamps_to_its_range) {
  CBarButton bar(nullptr, CUIRect(0, 0, 20, 100), nullptr, 0);
  bar.SetText(u"Health");
  bar.SetRange(100);
  bar.SetValues(80, 60, 45);
  std::string text;
  NarrowString(bar.GetText(), text);
  // The share is taken of the maximum 80, not of the limit 60: 45 / 80 is 56.25 %, shown as 56.
  EXPECT_EQ(text, "Health 56% (45/80)");
  // Maximum and limit are held to 0 to 100; the value 45 stays, although it is now above the limit
  // of 0.
  bar.SetValues(150, -3, 45);
  EXPECT_EQ(bar.GetMaximum(), 100);
  EXPECT_EQ(bar.GetLimit(), 0);
  NarrowString(bar.GetText(), text);
  EXPECT_EQ(text, "Health 45% (45/100)");
}

TEST(PageScroller, moves_within_its_pages_and_answers_only_its_messages) {
  CPageScroller scroller(nullptr);
  scroller.Reset(3);
  // On page 0 there is nothing to go back to, but the message still counts as handled.
  EXPECT_TRUE(scroller.HandleMessage(CPageScroller::kPreviousPage, 0, 0));
  EXPECT_EQ(scroller.GetPage(), 0);
  scroller.HandleMessage(CPageScroller::kNextPage, 0, 0);
  scroller.HandleMessage(CPageScroller::kNextPage, 0, 0);
  scroller.HandleMessage(CPageScroller::kNextPage, 0, 0);
  EXPECT_EQ(scroller.GetPage(), 2);
  scroller.SetPageCount(2);
  // With two pages left, page 2 is gone and the scroller falls back to the last one.
  EXPECT_EQ(scroller.GetPage(), 1);
  scroller.HandleMessage(CPageScroller::kSelectPage, 0, 9);
  EXPECT_EQ(scroller.GetPage(), 1);
  EXPECT_FALSE(scroller.HandleMessage(590, 0, 0));
}

TEST(ToolTipView, shows_only_after_its_delay_and_vanishes_almost_at_once) {
  CToolTipView tip(nullptr, CUIRect(100, 100, 400, 120), nullptr);
  tip.SetVisible(false);
  // Asked for and dropped within 0.8 s: never seen.
  for (int frame = 0; frame < 40; ++frame) {
    // A frame that wants the hint must ask again with SetText. Frames 30 to 39 do not, so the
    // request ends after 30 * 0.02 = 0.6 s.
    tip.SetFlag(UIW_CHECKED, false);
    if (frame < 30) tip.SetText(u"Hint");
    tip.UpdateFade(0.02f);
    EXPECT_LE(tip.GetAlpha(), 0.001f) << frame;
  }
  EXPECT_FALSE(tip.IsVisible());
  // Asked for long enough: shown after 0.8 s.
  for (int frame = 0; frame < 60; ++frame) {
    tip.SetFlag(UIW_CHECKED, false);
    tip.SetText(u"Hint");
    tip.UpdateFade(0.02f);
  }
  EXPECT_TRUE(tip.IsVisible());
  EXPECT_GT(tip.GetAlpha(), 0.9f);
  tip.SetFlag(UIW_CHECKED, false);
  tip.UpdateFade(0.02f);
  tip.UpdateFade(0.02f);
  EXPECT_FALSE(tip.IsVisible());
}

TEST(DivisionButton, keeps_its_selection_within_its_divisions) {
  CDynamicDivisionButton button(CUIRect(0, 0, 100, 10), nullptr, 589, false);
  button.SetDivisionCount(4);
  button.SetSelected(3);
  EXPECT_EQ(button.GetSelected(), 3);
  button.SetSelected(4);
  // Selecting past the end clears the selection to -1, while shrinking the count below the
  // selected division, as further down, falls back to 0.
  EXPECT_EQ(button.GetSelected(), -1);
  button.SetSelected(3);
  button.SetDivisionCount(2);
  EXPECT_EQ(button.GetSelected(), 0);
}

TEST(VideoFit, a_clip_keeps_its_aspect_ratio_in_any_rectangle) {
  const struct {
    int32_t vw, vh, W, H, w, h;
  } cases[] = {
      {1280, 720, 1024, 768, 1024, 576},  // 16:9 in 4:3: letter-boxed
      {640, 480, 1280, 720, 960, 720},    // 4:3 in 16:9: pillar-boxed
      {640, 360, 1280, 720, 1280, 720},
      {0, 0, 320, 240, 320, 240},  // no frame yet: the whole rectangle
  };
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    // The tighter side decides: 1280 x 720 in 1024 x 768 takes the full width, and 1024 * 720 /
    // 1280 gives the height 576.
    FitVideoSize(c.vw, c.vh, c.W, c.H, w, h);
    EXPECT_EQ(w, c.w) << c.vw << "x" << c.vh;
    EXPECT_EQ(h, c.h) << c.vw << "x" << c.vh;
  }
}

TEST(WideFormat, fills_numbers_and_texts_and_cuts_to_the_buffer) {
  EXPECT_EQ(FormatWide(u"Mercenaries hired: %d", {6}, 512), u"Mercenaries hired: 6");
  EXPECT_EQ(FormatWide(u"Squad %s%%", {std::u16string_view(u"B")}, 200), u"Squad B%");
  // A number without an argument is left empty, while unknown conversions, as in the next case,
  // are copied as they stand.
  EXPECT_EQ(FormatWide(u"%d and %d", {1}, 200), u"1 and ");
  EXPECT_EQ(FormatWide(u"%x %q", {1}, 200), u"%x %q");
  // A size of 5 keeps 4 characters, one place being taken by the terminator.
  EXPECT_EQ(FormatWide(u"%d-%d", {12345, 6}, 5), u"1234");
  // Widths, precisions and flags as printf has them.
  EXPECT_EQ(FormatWide(u"%2.2d:%5d|%-3d|%05d|%.3d", {5, 42, 7, -3, -4}, 200), u"05:   42|7  |-0003|-004");
  EXPECT_EQ(FormatWide(u"%999999d", {1}, 200), std::u16string(63, u' ') + u"1") << "a width past reason is cut";
  EXPECT_EQ(FormatWide(u"%2.", {1}, 200), u"%2.");
}
