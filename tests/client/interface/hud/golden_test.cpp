// Reviewed pictures of the combat HUD drawn by the interface on the headless
// GL device over a plain ground colour.
#include <gtest/gtest.h>

#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/code_shared/display/golden.h"

namespace {

using hud_test::CombatHudTest;

TEST_F(CombatHudTest, TheHudOverTheFight) {
  Frames(10);
  const std::vector<uint32_t> pixels = Render();
  golden_test::ExpectGolden("hud_fight", pixels, hud_test::kWidth, hud_test::kHeight, 8);
}

}  // namespace
