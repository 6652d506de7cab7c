#pragma once

// One recorder-device stage of the demo content for a whole test suite
// (loading the demo's bodies, clips and templates takes a while); each test
// starts with a fresh field.
#include <gtest/gtest.h>

#include "tests/presentation/character_stage.h"

namespace presentation_test {

class DemoStage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_stage = new CCharacterStage(160, 120, false); }
  static void TearDownTestSuite() {
    delete s_stage;
    s_stage = nullptr;
  }
  void SetUp() override { s_stage->NewField(); }
  static CCharacterStage& Stage() { return *s_stage; }

  static inline CCharacterStage* s_stage = nullptr;
};

// Looks: appearance by slot (cap, head, glasses, torso, vest, legs, feet).
inline constexpr std::array<int32_t, 7> kMercenaryLook = {-1, 1, -1, 1, 1, 1, 1};
inline constexpr std::array<int32_t, 7> kRaiderLook = {1, 2, -1, 3, -1, 2, 1};

}  // namespace presentation_test
