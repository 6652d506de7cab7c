#include "client/screen_fader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/display/view.h"
#include "tests/code_shared/display/recorder_display.h"

namespace screen_fader_test {

constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};

}  // namespace screen_fader_test

TEST(ScreenFader, StartsOffAndFullyTransparentWork) {
  Client::CScreenFader fader;
  EXPECT_EQ(fader.GetState(), Client::CScreenFader::kStateOff);
  fader.Update(0.5f);
  EXPECT_EQ(fader.GetAlpha(), 0.0f);
  EXPECT_EQ(fader.GetTransparencyClass(), Client::CScreenFader::kTransparencyBlended);
}

TEST(ScreenFader, FadingOutRisesByElapsedOverDurationAndCoversFromTheNextUpdate) {
  Client::CScreenFader fader;
  const float red[3] = {1.0f, 0.0f, 0.0f};
  fader.FadeOut(0.8f, red);
  EXPECT_EQ(fader.GetColor().r, 1.0f);
  struct Step {
    float alpha;
    int32_t state;
  };
  // Elapsed time before each update: 0.0, 0.1, ... ; the state turns 2 in
  // the update that finds at least 0.8 s, alpha 1 follows from the next.
  const std::vector<Step> expected = {{0.0f, 1},   {0.125f, 1}, {0.25f, 1},  {0.375f, 1}, {0.5f, 1},
                                      {0.625f, 1}, {0.75f, 1},  {0.875f, 1}, {1.0f, 2},   {1.0f, 2}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    fader.Update(0.1f);
    EXPECT_NEAR(fader.GetAlpha(), expected[i].alpha, 1e-5f);
    EXPECT_EQ(fader.GetState(), expected[i].state);
  }
  EXPECT_EQ(fader.GetTransparencyClass(), Client::CScreenFader::kTransparencyOpaque);
}

TEST(ScreenFader, FadingInHoldsThroughTheDelayThenThinsAndTurnsOff) {
  Client::CScreenFader fader;
  fader.FadeOut(0.1f, screen_fader_test::kBlack);
  fader.Update(0.1f);
  fader.Update(0.1f);
  ASSERT_EQ(fader.GetState(), Client::CScreenFader::kStateCovered);
  // Binary-exact times: the hold ends at 0.5 s, the thinning takes 0.25 s.
  fader.FadeIn(0.5f, 0.25f);
  // Elapsed before each update: 0.0 ... 0.875 in 0.125 steps; at exactly
  // delay + duration the fader is still on.
  const float alphas[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
  const int32_t states[] = {3, 3, 3, 3, 3, 3, 3, 0};
  for (size_t i = 0; i < std::size(alphas); ++i) {
    SCOPED_TRACE(i);
    fader.Update(0.125f);
    EXPECT_EQ(fader.GetAlpha(), alphas[i]);
    EXPECT_EQ(fader.GetState(), states[i]);
  }
}

TEST(ScreenFader, ZeroLengthFadesCompleteWithoutAnUndefinedAlpha) {
  Client::CScreenFader fader;
  fader.FadeOut(0.0f, screen_fader_test::kBlack);
  fader.Update(0.0f);
  EXPECT_EQ(fader.GetAlpha(), 1.0f);
  EXPECT_EQ(fader.GetState(), Client::CScreenFader::kStateCovered);
  fader.FadeIn(0.0f, 0.0f);
  fader.Update(0.0f);
  EXPECT_EQ(fader.GetAlpha(), 0.0f);
  fader.Update(0.1f);
  fader.Update(0.0f);
  EXPECT_EQ(fader.GetState(), Client::CScreenFader::kStateOff);
}

// On the recording device: nothing while off; once fading, the quad as one
// indexed list of 4 vertices and 2 triangles, culling off and the depth test
// passing always.
class ScreenFaderDrawing : public dsp_test::RecorderDisplay {};

TEST_F(ScreenFaderDrawing, DrawsTheQuadOnTheScreenViewOnlyWhileNotOff) {
  ASSERT_TRUE(Open());
  CDspView* view = Main()->CreateScreenView(0, 1);
  ASSERT_NE(view, nullptr);
  Client::CScreenFader fader;
  const auto drawFrame = [&] {
    Device()->ClearLog();
    ASSERT_TRUE(Main()->BeginFrame());
    ASSERT_TRUE(view->Begin(1, true, true));
    fader.Render(view);
    view->End(nullptr, true);
    Main()->EndFrame();
  };
  drawFrame();
  EXPECT_EQ(Count("DrawIndexedPrimitive("), 0u) << "off";

  fader.FadeOut(0.8f, screen_fader_test::kBlack);
  fader.Update(0.1f);
  fader.Update(0.1f);
  drawFrame();
  const std::vector<std::string> draws = Device()->LogEntries("DrawIndexedPrimitive(");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive(4, 0, 0, 4, 0, 2) = D3D_OK", 0), 0u) << draws[0];
  EXPECT_EQ(Count("SetRenderState(22, 1)"), 1u) << "culling off";
  EXPECT_EQ(Count("SetRenderState(23, 8)"), 1u) << "depth test always";
  view->Release();
}
