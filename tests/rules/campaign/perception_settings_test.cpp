/*
 * Covers the reading of noise weights from a settings text, where each entry is a percentage that
 * is stored divided by 100. The table shows which malformed lines use up a weight, which are
 * skipped and which end the reading. The later tests cover too few and too many entries, and
 * loading through a file source.
 */
#include "rules/campaign/perception_settings.h"

#include "rules/campaign/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Logic::KS::PerceptionSettings;

struct SettingsCase {
  const char* name;
  std::string text;
  std::vector<float> expected;  // the first weights; the rest must be 0
};

TEST(PerceptionSettingsTest, ReadsNoiseEntriesInOrder) {
  // Position matters, because an entry's place decides its index. "Noise(loud)" takes index 0 with
  // the value 0, so the 30 after it lands at index 1, while "Noise 12" takes none and the 13 after
  // it lands at index 0.
  const std::vector<SettingsCase> cases = {
      {"lower case keyword", "noise(25)\n", {0.25f}},
      {"negative value", "Noise(-10)\nNoise(40)\n", {-0.1f, 0.4f}},
      {"word instead of number uses a weight", "Noise(loud)\nNoise(30)\n", {0.0f, 0.3f}},
      {"blanks and comments", "// weights\n  Noise ( 5 ) /* run */\nNoise(7)\n", {0.05f, 0.07f}},
      {"unknown keyword costs its line", "Volume(3) Noise(9)\nNoise(11)\n", {0.11f}},
      {"keyword without bracket uses no weight", "Noise 12\nNoise(13)\n", {0.13f}},
      {"line without identifier ends the reading", "Noise(1)\n(2)\nNoise(3)\n", {0.01f}},
      {"values a product by 0.01 misses",
       "Noise(10)\nNoise(99)\nNoise(-997)\nNoise(160)\n",
       {0.1f, 0.99f, -9.97f, 1.6f}},
      {"empty text", "", {}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerceptionSettings settings;
    settings.Parse(c.text);
    const auto weights = settings.Weights();
    ASSERT_EQ(weights.size(), PerceptionSettings::kWeightCount);
    for (size_t i = 0; i < weights.size(); ++i) {
      const float want = i < c.expected.size() ? c.expected[i] : 0.0f;
      // Exactly the float nearest to the percentage over 100.
      EXPECT_EQ(weights[i], want) << "weight " << i;
    }
  }
}

TEST(PerceptionSettingsTest, FiveEntriesLeaveTheRestAtZeroAndExtraEntriesAreDropped) {
  std::string five;
  for (int i = 1; i <= 5; ++i) five += "Noise(" + std::to_string(i * 10) + ")\n";
  PerceptionSettings settings;
  settings.Parse(five);
  EXPECT_EQ(settings.Weights()[4], 0.5f);
  for (size_t i = 5; i < PerceptionSettings::kWeightCount; ++i) EXPECT_EQ(settings.Weights()[i], 0.0f);

  std::string many;
  // Entry i has the value i percent, so a weight shows which entry filled it: index 17 must hold
  // 0.17 despite the entries that follow.
  for (int i = 0; i < 30; ++i) many += "Noise(" + std::to_string(i) + ")\n";
  PerceptionSettings full;
  full.Parse(many);
  EXPECT_EQ(full.Weights()[17], 0.17f);
}

class CTextFiles : public Logic::KS::CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    // Answers to a single path, which makes the test fail if the folder and the fixed part of the
    // path are joined differently.
    if (path != "data\\configs\\perception.txt") return false;
    text = "Noise(50)\nNoise(75)\n";
    return true;
  }
};

TEST(PerceptionSettingsTest, ReadsItsFileBelowTheDataFolder) {
  // The file source is a temporary that is gone after this statement, so the constructor has to
  // finish its reading and must not keep a reference to it.
  const PerceptionSettings settings("data\\", CTextFiles());
  EXPECT_FLOAT_EQ(settings.Weights()[1], 0.75f);
  const PerceptionSettings missing("elsewhere\\", CTextFiles());
  // A file that cannot be read leaves the weights at zero and is not reported as an error.
  for (float weight : missing.Weights()) EXPECT_EQ(weight, 0.0f);
}

}  // namespace
