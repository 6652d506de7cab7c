// Reviewed pictures of the combat HUD drawn by the interface on the headless
// GL device over a plain ground colour.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/code_shared/display/golden.h"

namespace {

using hud_test::CombatHudTest;

// Rows at a button's top and bottom left out as its frame (two or three
// pixels, by the button's state).
constexpr int32_t kFrameRows = 3;
// Dark columns a label keeps between itself and its button's frame (or the
// button's edge, where it has none).
constexpr int32_t kLabelMargin = 2;
// A channel above this is a lit pixel of a label or a frame (the buttons'
// insides are near black or dark blue, their labels grey at about 0x90).
constexpr uint32_t kLitChannel = 0x60;

bool Lit(uint32_t pixel) {
  return std::max({pixel & 0xFFu, (pixel >> 8) & 0xFFu, (pixel >> 16) & 0xFFu}) > kLitChannel;
}

TEST_F(CombatHudTest, TheHudOverTheFight) {
  Frames(10);
  const std::vector<uint32_t> pixels = Render();
  golden_test::ExpectGolden("hud_fight", pixels, hud_test::kWidth, hud_test::kHeight, 8);

  // Every label of the action bar stands clear of its button's frame: a
  // frame's columns are lit from top to bottom, a label's only over its
  // letters, and at least two dark columns part them on either side.
  CPlayerCommand& bar = *m_hud->GetActionBar();
  for (uint32_t element = CPlayerCommand::kLeaveLevel; element < CPlayerCommand::kCount; ++element) {
    if (element == CPlayerCommand::kLeaveLevelUnavailable || element == CPlayerCommand::kToggleRoofUnavailable)
      continue;
    SCOPED_TRACE(CPlayerCommand::kNames[element]);
    const CUIRect& r = bar.GetElements().GetWindow(element)->GetRect();
    ASSERT_TRUE(r.left >= 0 && r.right <= hud_test::kWidth && r.top >= 0 && r.bottom <= hud_test::kHeight);
    const auto litRows = [&](int32_t x) {
      int32_t count = 0;
      for (int32_t y = r.top + kFrameRows; y < r.bottom - kFrameRows; ++y)
        count += Lit(pixels[y * hud_test::kWidth + x]) ? 1 : 0;
      return count;
    };
    const int32_t rows = r.bottom - r.top - 2 * kFrameRows;
    int32_t frameLeft = r.left;
    while (frameLeft < r.right && litRows(frameLeft) == rows) ++frameLeft;
    int32_t frameRight = r.right;
    while (frameRight > frameLeft && litRows(frameRight - 1) == rows) --frameRight;
    int32_t first = frameLeft;
    while (first < frameRight && litRows(first) == 0) ++first;
    int32_t last = frameRight;
    while (last > first && litRows(last - 1) == 0) --last;
    ASSERT_LT(first, last) << "a label drawn";
    EXPECT_GE(first - frameLeft, kLabelMargin) << "columns " << r.left << ".." << r.right << ", label from " << first;
    EXPECT_GE(frameRight - last, kLabelMargin) << "columns " << r.left << ".." << r.right << ", label to " << last;
  }
}

}  // namespace
