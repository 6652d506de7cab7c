// The demo's mercenaries on the headless GL device, in a scripted fight:
// they stand, one walks up, crouches, aims and fires with muzzle flashes at
// the other, who is hit, dies and falls as a ragdoll that settles and stays.
// Fixed moments of it are compared with reviewed golden images.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "code_shared/physics/actor.h"
#include "engine/visual/effect.h"
#include "presentation/player.h"
#include "presentation/player_animation.h"
#include "presentation/weapon_nodes.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/stance_actions.h"
#include "tests/code_shared/display/golden.h"
#include "tests/presentation/demo_stage.h"

namespace character_gl_test {

using Game::KS::CPlayer;
using presentation_test::CCharacterStage;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
// Software rasterising differs by a step here and there at edges.
constexpr int kTolerance = 12;

class CharacterGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_stage = new CCharacterStage(kWidth, kHeight, true); }
  static void TearDownTestSuite() {
    delete s_stage;
    s_stage = nullptr;
  }
  void SetUp() override { s_stage->NewField(); }
  static CCharacterStage& Stage() { return *s_stage; }

  // Frames until the condition holds; false when it did not within the
  // time.
  template <class Condition>
  static bool RunUntil(float seconds, const Condition& condition) {
    for (int32_t i = 0; i < static_cast<int32_t>(seconds * 60.0f); ++i) {
      if (condition()) return true;
      Stage().Step();
    }
    return condition();
  }
  static Logic::KS::CTacticalCharacter& Logic(CPlayer& player) { return CCharacterStage::Logic(player); }

  static inline CCharacterStage* s_stage = nullptr;
};

TEST_F(CharacterGl, a_fight_in_four_pictures_idle_firing_a_death_and_the_settled_body) {
  CPlayer& shooter = Stage().Add(1, 0, CMatVector3(50.0f, 0.0f, 30.0f), 0.0f, presentation_test::kMercenaryLook, true);
  CPlayer& target =
      Stage().Add(2, 2, CMatVector3(100.0f, 0.0f, 32.0f), 3.14159265f, presentation_test::kRaiderLook, true);
  Logic(target).GetWorldCharacter().SetHealth(40.0f);
  Stage().Look(CMatVector3(84.0f, 45.0f, 175.0f), CMatVector3(84.0f, 6.0f, 32.0f), 0.9f);

  // Both stand, weapons in hand.
  Stage().Run(0.5f);
  ASSERT_NE(shooter.GetWeapon(), nullptr);
  ASSERT_NE(target.GetWeapon(), nullptr);
  golden_test::ExpectGolden("character_idle", Stage().Draw(), kWidth, kHeight, kTolerance);

  // The shooter walks up, crouches and takes aim.
  Logic::KS::CTacticalCharacter& body = Logic(shooter);
  Logic::KS::CCombat* combat = Stage().world->combat.get();
  body.SetAction(
      std::make_unique<Logic::KS::CPlayerActionGoto>(combat, &body, CMatVector3(62.0f, 0.0f, 34.0f), 1, 1.5f));
  bool walked = false;
  ASSERT_TRUE(RunUntil(6.0f, [&] {
    walked = walked || shooter.GetMovementKind() == 1;
    return !body.HasAction();
  }));
  EXPECT_TRUE(walked);
  body.SetAction(std::make_unique<Logic::KS::CPlayerActionTakeStance>(combat, &body, 1));
  ASSERT_TRUE(RunUntil(4.0f, [&] { return !body.HasAction(); }));
  EXPECT_EQ(shooter.GetAnimation().GetStance(), 1);

  // Fire: the flash shows at the muzzle.
  const CMatVector3 chest = target.GetTransform().position + CMatVector3(0.0f, 12.0f, 0.0f);
  body.SetAction(std::make_unique<Logic::KS::CPlayerActionAttack>(combat, &body, chest, true));
  const auto flashing = [&] {
    for (int32_t i = 0; i < Game::KS::CWeaponNodeBase::kEffectCount; ++i)
      if (shooter.GetWeapon()->GetEffect(i) != nullptr && shooter.GetWeapon()->GetEffect(i)->IsRunning()) return true;
    return false;
  };
  ASSERT_TRUE(RunUntil(6.0f, flashing));
  Stage().Step();
  Stage().Step();
  golden_test::ExpectGolden("character_firing", Stage().Draw(), kWidth, kHeight, kTolerance);

  // The hit shows: the target is told its damage and staggers.
  presentation_test::CCountingFeedback& hurt = *Stage().feedbacks[2];
  bool staggered = false;
  ASSERT_TRUE(RunUntil(4.0f, [&] {
    staggered = staggered || target.GetAnimation().GetCurrentNumber() == 6;
    return !body.HasAction();
  }));
  EXPECT_TRUE(staggered);
  EXPECT_GT(hurt.damage, 0);
  EXPECT_EQ(target.GetFlags() & CPlayer::kDead, 0u);

  // A second shot kills: the body falls.
  body.SetAction(std::make_unique<Logic::KS::CPlayerActionAttack>(combat, &body, chest, true));
  ASSERT_TRUE(RunUntil(6.0f, [&] { return (target.GetFlags() & CPlayer::kDead) != 0; }));
  EXPECT_TRUE(target.IsRagdollSimulating());
  Stage().Run(0.35f);
  golden_test::ExpectGolden("character_death", Stage().Draw(), kWidth, kHeight, kTolerance);

  // The body settles on the ground and stays there.
  ASSERT_TRUE(RunUntil(8.0f, [&] { return !target.IsRagdollSimulating(); }));
  EXPECT_TRUE(target.GetAnimation().IsFrozen());
  Stage().Run(1.0f);
  const CMatVector3 rest = target.GetTransform().position;
  EXPECT_LT(rest.y, 4.0f);
  golden_test::ExpectGolden("character_settled", Stage().Draw(), kWidth, kHeight, kTolerance);
  Stage().Run(2.0f);
  EXPECT_LT((target.GetTransform().position - rest).Length(), 0.01f);
}

}  // namespace character_gl_test
