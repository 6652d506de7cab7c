#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/progress.h"

namespace progress_test {

// Records every change notification with the state it saw.
class RecordingProgress : public CBaseProgress {
 public:
  std::vector<std::string> seen;

 protected:
  void OnProgressChanged() override { seen.push_back(GetText()); }
};

TEST(Progress, ending_a_step_credits_its_unadvanced_rest) {
  RecordingProgress progress;
  EXPECT_EQ(progress.GetText(), "Total");
  progress.BeginStep(0.5f, "A");
  progress.Advance(0.5f, true);
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.25f);
  EXPECT_FLOAT_EQ(progress.GetCurrent(), 0.5f);
  progress.EndStep();
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.5f);
  EXPECT_FLOAT_EQ(progress.GetCurrent(), 1.0f);
  EXPECT_EQ(progress.GetText(), "A");  // no step left: the label stays
  EXPECT_FLOAT_EQ(progress.GetWeight(), 1.0f);
  EXPECT_EQ(progress.seen, (std::vector<std::string>{"A", "A", "A"}));
}

TEST(Progress, nested_steps_credit_through_their_weights) {
  RecordingProgress progress;
  progress.BeginStep(0.5f, "A");
  progress.BeginStep(0.4f, "B");
  EXPECT_FLOAT_EQ(progress.GetWeight(), 0.2f);
  progress.Advance(1.0f, false);
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.2f);
  progress.EndStep();
  EXPECT_EQ(progress.GetText(), "A");
  EXPECT_FLOAT_EQ(progress.GetWeight(), 0.5f);
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.2f);  // B was fully advanced: nothing more
  progress.EndStep();
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.7f);  // A's own unadvanced 0.5 at weight 0.5
  // Begin A, begin B, end B, end A; the silent Advance did not notify.
  EXPECT_EQ(progress.seen, (std::vector<std::string>{"A", "B", "A", "A"}));
}

TEST(Progress, advancing_outside_a_step_does_nothing_and_zero_only_notifies) {
  RecordingProgress progress;
  progress.Advance(0.3f, true);
  progress.EndStep();
  EXPECT_EQ(progress.GetTotal(), 0.0f);
  EXPECT_TRUE(progress.seen.empty());

  progress.BeginStep(0.05f, "Decoding Lightmaps");
  progress.Advance(0.0f, true);
  EXPECT_EQ(progress.GetTotal(), 0.0f);
  EXPECT_EQ(progress.seen.size(), 2u);
}

TEST(Progress, deep_nesting_beyond_the_initial_room_and_reset) {
  CBaseProgress progress;
  for (int i = 0; i < 11; ++i) progress.BeginStep(0.5f, "step " + std::to_string(i));
  EXPECT_EQ(progress.GetStepDepth(), 11u);
  EXPECT_EQ(progress.GetText(), "step 10");
  for (int i = 0; i < 11; ++i) progress.EndStep();
  // Each step credits its own weight 0.5, 0.25, ... at its end.
  EXPECT_NEAR(progress.GetTotal(), 1.0 - 1.0 / 2048.0, 1e-6);
  EXPECT_EQ(progress.GetText(), "step 0");

  progress.BeginStep(0.5f, "again");
  progress.Reset();
  EXPECT_EQ(progress.GetStepDepth(), 0u);
  EXPECT_EQ(progress.GetText(), "");
  EXPECT_EQ(progress.GetTotal(), 0.0f);
  EXPECT_EQ(progress.GetWeight(), 1.0f);
}

}  // namespace progress_test
