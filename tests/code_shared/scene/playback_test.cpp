// Animation playback: phases, looping, stopping and the cross-fade tree.

#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/display/animation.h"
#include "code_shared/scene/playback.h"

namespace {

// Steps a player by fixed times and checks its phase, which is a fraction of the animation's
// length, and the blend tree GetRoot gives out. The animations carry nothing but a length, so the
// expected numbers follow from time alone. The tree points at the caller's animations, so each is
// declared before the player and outlives it.
CAniAnimation Lasting(float length) {
  CAniAnimation animation;
  animation.SetLength(length);
  return animation;
}

}  // namespace

TEST(AniPlayback, NonLoopingStopsJustBeforeTheEnd) {
  const CAniAnimation walk = Lasting(2.0f);
  CAniPlayback playback;
  playback.Play(&walk, false, 0.0f);
  EXPECT_EQ(playback.GetRoot()->kind, CAniBlendNode::kAnimation);
  // Five steps make 2.5 seconds of a 2 second animation, a phase of 1.25 without the stop.
  for (int i = 0; i < 5; ++i) playback.Update(0.5f);
  EXPECT_FLOAT_EQ(playback.GetPhase(), 0.999999f);
  EXPECT_FALSE(playback.IsPlaying());
  playback.Update(0.5f);
  EXPECT_FLOAT_EQ(playback.GetPhase(), 0.999999f);
}

TEST(AniPlayback, LoopingWrapsAndSpeedScales) {
  const CAniAnimation idle = Lasting(1.0f);
  CAniPlayback playback;
  EXPECT_EQ(playback.GetSpeed(), 1.0f);
  playback.SetLooping(true);
  playback.Play(&idle, false, 0.0f);
  playback.Update(0.8f);
  playback.Update(0.3f);
  // 0.8 + 0.3 = 1.1 wraps to 0.1, and the root node carries the same phase.
  EXPECT_NEAR(playback.GetPhase(), 0.1f, 1e-6f);
  EXPECT_NEAR(playback.GetRoot()->value, 0.1f, 1e-6f);
  playback.SetSpeed(0.0f);
  playback.Update(0.3f);
  EXPECT_NEAR(playback.GetPhase(), 0.1f, 1e-6f);
  playback.SetSpeed(-1.0f);
  EXPECT_EQ(playback.GetSpeed(), -1.0f);
  playback.Update(0.3f);
  // Backwards play gives 0.1 - 0.3 = -0.2: looping does not wrap a phase below zero.
  EXPECT_NEAR(playback.GetPhase(), -0.2f, 1e-6f);
}

TEST(AniPlayback, CrossFadeWeightsFallAndTheRootReturnsToTheNewAnimation) {
  const CAniAnimation idle = Lasting(1.0f);
  const CAniAnimation fire = Lasting(1.0f);
  CAniPlayback playback;
  playback.SetLooping(true);
  playback.Play(&idle, false, 0.0f);
  playback.Update(0.5f);
  playback.Play(&fire, true, 0.5f);
  CAniBlendNode* root = playback.GetRoot();
  ASSERT_EQ(root->kind, CAniBlendNode::kBlend);
  EXPECT_EQ(root->first->animation, &fire);
  EXPECT_EQ(root->second->animation, &idle);
  // The old animation's weight stays 0 until the first Update works it out.
  EXPECT_EQ(root->value, 0.0f);
  playback.Update(0.2f);
  // After 0.2 of 0.5 seconds the weight is 1 - 0.4 = 0.6, and the old animation runs on from 0.5
  // to 0.7.
  EXPECT_NEAR(root->value, 0.6f, 1e-6f);
  EXPECT_NEAR(root->second->value, 0.7f, 1e-6f);
  playback.Update(0.2f);
  EXPECT_NEAR(root->value, 0.2f, 1e-6f);
  playback.Update(0.2f);
  // 0.6 seconds in all is past the blend time, so the fade ends.
  EXPECT_FALSE(playback.IsBlending());
  EXPECT_EQ(playback.GetRoot()->animation, &fire);
  EXPECT_NEAR(playback.GetPhase(), 0.6f, 1e-6f);
}

TEST(AniPlayback, PreviousPhaseStopsShortOfOneAndZeroLengthsAreSafe) {
  const CAniAnimation shortOne = Lasting(0.1f);
  const CAniAnimation longOne = Lasting(10.0f);
  CAniPlayback playback;
  playback.SetLooping(true);
  playback.Play(&shortOne, false, 0.0f);
  playback.Play(&longOne, true, 5.0f);
  playback.Update(1.0f);
  // One second is ten lengths of the short animation, but while it fades out it is held near its
  // end and not wrapped, even with looping on.
  EXPECT_FLOAT_EQ(playback.GetPreviousPhase(), 0.99999f);

  // A zero-length animation and a zero blend time give no division by zero.
  const CAniAnimation none = Lasting(0.0f);
  playback.Play(&none, true, 0.0f);
  EXPECT_FALSE(playback.IsBlending());
  playback.Update(0.1f);
  EXPECT_TRUE(std::isfinite(playback.GetPhase()));
  playback.Stop();
  EXPECT_FALSE(playback.IsPlaying());
  // Stop leaves a root node to read, of the empty kind, and not a null pointer.
  EXPECT_EQ(playback.GetRoot()->kind, CAniBlendNode::kEmpty);
  EXPECT_EQ(playback.GetAnimation(), nullptr);
}
