// Colours, gradients and rectangles of the interface.

#include <gtest/gtest.h>

#include "code_shared/ui/color.h"

// Each channel is (b * t + a * (255 - t)) / 255 in whole numbers, so weights 0 and 255 return the
// inputs exactly.
TEST(UIColor, LerpBlendsEveryChannelIncludingAlpha) {
  const CUIColor a(0x10203040u);
  const CUIColor b(0xF0E0D0C0u);
  EXPECT_EQ(a.Lerp(b, 0), a);
  EXPECT_EQ(a.Lerp(b, 255), b);
  // (0xF0 * 128 + 0x10 * 127) / 255 = 128 for alpha; the same rule for each channel.
  EXPECT_EQ(a.Lerp(b, 128).Value, 0x80808080u);
  // (255 * 100 + 0 * 155) / 255 = 100 = 0x64 in all four bytes.
  EXPECT_EQ(CUIColor(0x00000000u).Lerp(CUIColor(0xFFFFFFFFu), 100).Value, 0x64646464u);
  // A default colour is opaque magenta, not zero.
  EXPECT_EQ(CUIColor().Value, 0xFFFF00FFu);
}

// Each call scales the alpha left by the one before: 255 * 0.5 = 127.5 truncates to 0x7F, 127 * 10
// clamps to 255, and a negative factor clamps to 0.
TEST(UIColor, ScaleAlphaTruncatesAndClamps) {
  CUIColor c(0xFF123456u);
  c.ScaleAlpha(0.5f);
  EXPECT_EQ(c.Value, 0x7F123456u);
  c.ScaleAlpha(10.0f);
  EXPECT_EQ(c.Value, 0xFF123456u);
  c.ScaleAlpha(-1.0f);
  EXPECT_EQ(c.Value, 0x00123456u);
}

TEST(UIColorGradient, CornersByMode) {
  const CUIColor a(0xFF000000u);
  const CUIColor b(0xFFFFFFFFu);
  // In mode 4 the two middle corners are an even mix: 255 * 128 / 255 = 128 = 0x80.
  struct Case {
    int32_t mode;
    uint32_t corners[4];
  } cases[] = {
      {0, {a.Value, a.Value, a.Value, a.Value}},         {1, {a.Value, a.Value, b.Value, b.Value}},
      {2, {a.Value, b.Value, a.Value, b.Value}},         {3, {a.Value, b.Value, b.Value, a.Value}},
      {4, {a.Value, 0xFF808080u, 0xFF808080u, b.Value}},
  };
  for (const Case& c : cases) {
    const CUIColorGradient g(c.mode, a, b);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(g.GetCornerColor(i).Value, c.corners[i]) << "mode " << c.mode << " corner " << i;
  }
}

TEST(UIColorGradient, ScaleBrightnessClampsAndKeepsAlpha) {
  CUIColorGradient g(CUIColor(0xFF808080u));
  g.ScaleBrightness(2.0f);
  EXPECT_EQ(g.A.Value, 0xFFFFFFFFu);
  EXPECT_EQ(g.B.Value, 0xFFFFFFFFu);
  // Alphas of 0x80 and 0 would show any scaling of that byte; 0xFF * 0.5 truncates to 0x7F.
  CUIColorGradient h(1, CUIColor(0x80402010u), CUIColor(0x00FF0000u));
  h.ScaleBrightness(0.5f);
  EXPECT_EQ(h.A.Value, 0x80201008u);
  EXPECT_EQ(h.B.Value, 0x007F0000u);
}

TEST(UIRect, SetPosSizeAndIntersect) {
  CUIRect r;
  r.SetPosSize(10, 20, 30, 40);
  EXPECT_EQ(r, CUIRect(10, 20, 40, 60));
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_FALSE(r.Contains(40, 20));  // right is exclusive

  CUIRectF a{0, 0, 100, 100};
  a.Intersect(CUIRectF{50, 20, 150, 80});
  EXPECT_EQ(a, (CUIRectF{50, 20, 100, 80}));
  // Wholly right of the other: stays inverted.
  CUIRectF b{200, 0, 300, 10};
  // The larger left (200) and the smaller right (100) win, so callers must compare the edges to
  // detect an empty result.
  b.Intersect(CUIRectF{0, 0, 100, 100});
  EXPECT_EQ(b, (CUIRectF{200, 0, 100, 10}));
  EXPECT_GT(b.left, b.right);
}
