/*
 * Tests how a perception attractor turns weighted stimuli into a level that fades, how long it
 * keeps a visibility value, and how it blends visibility with its base value. A fake visibility
 * source counts its calls, so a cached answer can be told from a fresh one. Time passes only
 * through Update.
 */
#include <gtest/gtest.h>

#include <array>

#include "rules/campaign/perception_attractor.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace perception_attractor_test {

using namespace Logic::KS;

class CCountingVisibility : public CPerceptionVisibility {
 public:
  float ComputeVisibility(const CPlayer&) override {
    ++calls;
    return value;
  }
  int calls = 0;
  float value = 0.25f;
};

TEST(PerceptionAttractor, StimulusRaisesTheLevelWhichFadesInOneSecond) {
  const std::array<float, 3> weights{1.0f, 2.0f, 0.5f};
  CPerceptionAttractor attractor(weights, 0.0f);
  // Stimuli are multiplied by the weight of their kind and added up: 0.5 * 2.0 + 2.0 * 0.5 = 2.0,
  // which the next Update turns into the level.
  attractor.AddStimulus(1, 0.5f);
  attractor.AddStimulus(2, 2.0f);
  attractor.AddStimulus(3, 100.0f);  // no weight: ignored
  attractor.AddStimulus(-1, 100.0f);
  attractor.Update(0.1f);
  EXPECT_FLOAT_EQ(attractor.GetLevel(), 2.0f);
  EXPECT_FLOAT_EQ(attractor.GetPeak(), 2.0f);
  // The fade follows the peak: at 2.0 per second, 0.25 seconds bring the level from 2.0 to 1.5.
  // The stimulus of 1.0 stays below that, so the next step goes on to 1.0.
  attractor.Update(0.25f);
  attractor.AddStimulus(0, 1.0f);  // smaller than the level: only decays
  attractor.Update(0.25f);
  EXPECT_FLOAT_EQ(attractor.GetLevel(), 1.0f);
  EXPECT_FLOAT_EQ(attractor.GetPeak(), 2.0f);
  attractor.Update(0.5f);
  EXPECT_FLOAT_EQ(attractor.GetLevel(), 0.0f);
  // At zero the level stays put instead of going negative.
  attractor.Update(0.5f);
  EXPECT_FLOAT_EQ(attractor.GetLevel(), 0.0f);
}

TEST(PerceptionAttractor, VisibilityIsAskedAtMostFiveTimesASecond) {
  tactical_fixtures::CTacticalWorld world;
  CPlayer& merc = world.AddCharacter(1, "Vera", 0, CMatVector3());
  CPlayer& guard = world.AddCharacter(2, "Odo", 2, CMatVector3());
  CCountingVisibility perception;
  CPerceptionAttractor attractor(world.weights, 0.0f);
  EXPECT_FLOAT_EQ(attractor.GetVisibility(perception, merc), 0.25f);
  attractor.Update(0.1f);
  EXPECT_FLOAT_EQ(attractor.GetVisibility(perception, merc), 0.25f);
  EXPECT_EQ(perception.calls, 1);
  // Now 0.25 seconds have passed since the first question, more than the 0.2 seconds that five
  // questions a second allow, so the source is asked again.
  attractor.Update(0.15f);
  perception.value = 0.0f;
  EXPECT_FLOAT_EQ(attractor.GetVisibility(perception, merc), 0.0f);
  EXPECT_EQ(perception.calls, 2);
  // Only the player's side can hide.
  EXPECT_FLOAT_EQ(attractor.GetVisibility(perception, guard), 1.0f);
  EXPECT_EQ(perception.calls, 2);
}

TEST(PerceptionAttractor, ConspicuousnessBlendsVisibilityConcealmentAndBase) {
  tactical_fixtures::CTacticalWorld world;
  CPlayer& merc = world.AddCharacter(1, "Vera", 0, CMatVector3());
  CCountingVisibility perception;
  CPerceptionAttractor visible(world.weights, 0.0f);
  // Before a visibility has been obtained, the attractor counts as fully visible.
  EXPECT_FLOAT_EQ(visible.GetConspicuousness(false), 1.0f);
  perception.value = 0.0f;
  CPerceptionAttractor hidden(world.weights, 0.0f);
  // Called for its effect: it stores the visibility of 0 that GetConspicuousness then uses.
  hidden.GetVisibility(perception, merc);
  EXPECT_FLOAT_EQ(hidden.GetConspicuousness(false), 0.5f);
  EXPECT_FLOAT_EQ(hidden.GetConspicuousness(true), 1.0f);
  perception.value = 0.75f;
  CPerceptionAttractor item(world.weights, 0.4f);
  item.SetConcealmentModifier(1.0f);
  item.GetVisibility(perception, merc);
  // Half comes from visibility, where 0.75 with a modifier of 1.0 counts as 0.5, and half from 1 -
  // 0.4 = 0.6, together 0.55. Passing true raises the visibility half to its full 0.5, which gives
  // 0.8.
  EXPECT_FLOAT_EQ(item.GetConspicuousness(false), 0.5f * 0.5f + 0.5f * 0.6f);
  EXPECT_FLOAT_EQ(item.GetConspicuousness(true), 0.5f * 0.6f + 0.5f);
}

}  // namespace perception_attractor_test
