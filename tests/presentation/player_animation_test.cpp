// The animation set and the animation controller on the demo's clips: every
// entry has every name, requests and kind requests, speed adaptation, and
// death into a ragdoll that settles and freezes.

#include "presentation/player_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "code_shared/display/animation.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_controller.h"
#include "engine/visual/animation.h"
#include "presentation/animation_set.h"
#include "presentation/player_display.h"
#include "tests/presentation/demo_stage.h"

namespace player_animation_test {

using Game::KS::CPlayerAnimation;
using presentation_test::DemoStage;

class Animation : public DemoStage {
 protected:
  void SetUp() override {
    DemoStage::SetUp();
    Game::KS::CPlayerLook look;
    look.parts = presentation_test::kMercenaryLook;
    display = std::make_unique<Game::KS::CPlayerDisplay>(*Stage().bodies, look);
    link = std::make_unique<Game::KS::CPlayerPoseLink>(*display->GetPose());
    animation = std::make_unique<CPlayerAnimation>(0, Stage().animations.get(), *Stage().bodies, nullptr, *link);
    animation->SetWeaponMode(1);
    animation->SetStance(2);
  }
  void Advance(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
      Stage().physics->Simulate(CCharacterStage_kStep);
      animation->Update(CCharacterStage_kStep, true, *display, nullptr, 1, frame++);
    }
  }
  static constexpr float CCharacterStage_kStep = 1.0f / 60.0f;

  std::unique_ptr<Game::KS::CPlayerDisplay> display;
  std::unique_ptr<Game::KS::CPlayerPoseLink> link;
  std::unique_ptr<CPlayerAnimation> animation;
  int32_t frame = 0;
};

TEST_F(Animation, every_set_entry_has_a_clip_for_every_animation_name) {
  const Game::KS::CAnimationSet& set = *Stage().animations;
  for (int32_t index = 0; index < Game::KS::CAnimationSet::kEntryCount; ++index) {
    Visual::CAnimation* entry = set.GetEntry(index);
    ASSERT_NE(entry, nullptr) << "entry " << index << " template " << Game::KS::CAnimationSet::kTemplateIds[index];
    for (int32_t number = 1; number < CPlayerAnimation::kNumberCount; ++number)
      EXPECT_NE(entry->PickClip(CPlayerAnimation::kNames[number]), nullptr)
          << index << " " << CPlayerAnimation::kNames[number];
  }
  // Modes 3 and 4 share their templates; outside the table there is none.
  EXPECT_EQ(set.GetTemplate(12 * 3 + 5), set.GetTemplate(12 * 4 + 5));
  EXPECT_EQ(set.GetEntry(5, 4, 0), nullptr);
  EXPECT_EQ(set.GetEntry(1, 2, 3), nullptr);
  EXPECT_EQ(set.GetEntry(-1, 0, 0), nullptr);
}

TEST_F(Animation, requests_fetch_a_clip_only_when_the_number_or_the_stance_changes) {
  animation->Request(1, true, CPlayerAnimation::kRepeatNewClip, true, 0.3f);
  const CAniAnimation* idle = animation->GetPendingClip();
  ASSERT_NE(idle, nullptr);
  Advance(0.1f);
  EXPECT_EQ(animation->GetPlayingClip(), idle);
  EXPECT_EQ(animation->GetPendingClip(), nullptr);
  // The playing number again without restart: nothing.
  animation->Request(1, false, CPlayerAnimation::kRepeatNewClip, true, 0.3f);
  EXPECT_EQ(animation->GetPendingClip(), nullptr);
  // A new stance: the same number is fetched for it (the crouched idle).
  animation->SetStance(1);
  animation->MarkReselect();
  animation->Request(1, false, CPlayerAnimation::kRepeatNewClip, true, 0.3f);
  ASSERT_NE(animation->GetPendingClip(), nullptr);
  EXPECT_NE(animation->GetPendingClip(), idle);
  // Fire requests are always taken and start at once.
  Advance(0.5f);
  animation->PlayFire(0);
  EXPECT_EQ(animation->GetCurrentNumber(), 12);
  ASSERT_NE(animation->GetPendingClip(), nullptr);
  EXPECT_LE(animation->GetBlendCountdown(), 0.0f);
  const CAniAnimation* shot = animation->GetPendingClip();
  animation->PlayFire(0);
  EXPECT_EQ(animation->GetPendingClip(), shot);
  Advance(1.0f / 60.0f);
  EXPECT_EQ(animation->GetPlayingClip(), shot);
  // A name without a clip (no set entry for mode 5) keeps the clip playing.
  animation->SetWeaponMode(5);
  animation->Request(16, true, 0, true, 0.5f);
  EXPECT_EQ(animation->GetCurrentNumber(), 16);
  EXPECT_EQ(animation->GetPendingClip(), nullptr);
  EXPECT_EQ(animation->GetPlayingClip(), shot);
}

TEST_F(Animation, an_idle_that_ends_is_followed_by_a_fresh_clip_of_its_name) {
  animation->PlayIdle(0);
  Advance(0.05f);
  const CAniAnimation* first = animation->GetPlayingClip();
  ASSERT_NE(first, nullptr);
  // Idles play once; at their end a clip of "idle" is picked anew.
  Advance(first->GetLength() + 0.05f);
  EXPECT_TRUE(animation->IsPlaying());
  EXPECT_EQ(animation->GetCurrentNumber(), 1);
  // Walking loops instead: the walk clip plays on through its end.
  animation->PlayMove(1);
  Advance(0.5f);
  const CAniAnimation* walk = animation->GetPlayingClip();
  Advance(walk->GetLength() * 2.0f);
  EXPECT_EQ(animation->GetPlayingClip(), walk);
  EXPECT_TRUE(animation->IsPlaying());
  // The playing move again changes nothing.
  animation->PlayMove(1);
  EXPECT_EQ(animation->GetPendingClip(), nullptr);
}

TEST_F(Animation, walking_clips_adapt_to_the_speed_within_bounds) {
  animation->PlayMove(1);
  Advance(0.1f);
  // Standing walk: 0.4 x 36 x 0.5 = 7.2 units a second.
  const struct {
    float speed;
    int32_t kind;
    float factor;
  } cases[] = {{7.2f, 1, 1.0f},  {1.0f, 1, 0.6f},           {100.0f, 1, 1.2f}, {8.64f, 1, 1.2f},
               {43.2f, 3, 1.0f}, {30.0f, 3, 30.0f / 43.2f}, {0.0f, 2, 0.6f}};
  for (const auto& c : cases) {
    animation->AdaptMoveSpeed(c.speed, c.kind);
    EXPECT_FLOAT_EQ(animation->GetSpeed(), c.factor) << c.speed << " " << c.kind;
  }
  // Not while a shot plays.
  animation->SetSpeed(1.0f);
  animation->PlayFire(1);
  animation->AdaptMoveSpeed(1.0f, 1);
  EXPECT_FLOAT_EQ(animation->GetSpeed(), 1.0f);
}

TEST_F(Animation, a_death_ragdoll_pushes_its_hit_actor_then_rests_and_freezes_the_pose) {
  animation->PlayIdle(0);
  Advance(0.2f);
  display->SetTransform(CMatTransform(kMatIdentityTransform.axisX, kMatIdentityTransform.axisY,
                                      kMatIdentityTransform.axisZ, CMatVector3(40.0f, 0.0f, 40.0f)),
                        false);
  // Zone 5 is no zone: the first actor takes the push.
  animation->StartDeathRagdoll(CMatVector3(0.0f, 0.0f, 400000.0f), 5, *display);
  ASSERT_TRUE(animation->IsRagdollSimulating());
  CPskRagdoll& bodies = animation->GetDeathRagdoll()->GetRagdoll();
  Stage().physics->Simulate(1.0f / 60.0f);
  EXPECT_GT(bodies.GetActor(0)->GetLinearVelocity().z, bodies.GetActor(2)->GetLinearVelocity().z);
  EXPECT_GT(bodies.GetActor(0)->GetLinearVelocity().z, 1.0f);
  float seconds = 0.0f;
  CMatTransform place = display->transform;
  while (animation->IsRagdollSimulating() && seconds < 10.0f) {
    Stage().physics->Simulate(1.0f / 60.0f);
    if (animation->GetTimeSinceDeath() > 0.1f) {
      animation->TrackRagdoll(place);
      display->SetTransform(place, false);
    }
    animation->Update(1.0f / 60.0f, true, *display, nullptr, 1, frame++);
    seconds += 1.0f / 60.0f;
  }
  EXPECT_TRUE(animation->IsFrozen());
  EXPECT_GT(seconds, CPlayerAnimation::kForceTime);
  EXPECT_LT(seconds, 8.0f);
  // The body lies on the ground where its torso came to rest.
  EXPECT_LT(place.position.y, 3.0f);
  const auto before = display->GetSkeletonPose().GetSkinTransform(3);
  animation->PlayIdle(0);
  Advance(1.0f);
  EXPECT_EQ(display->GetSkeletonPose().GetSkinTransform(3).position, before.position);
}

}  // namespace player_animation_test
