// The game-side character's listener slots, placement, command events, death
// and per-frame work, over a tactical character of the test ground.

#include "presentation/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_controller.h"
#include "engine/visual/effect.h"
#include "presentation/player_animation.h"
#include "presentation/player_display.h"
#include "presentation/weapon_nodes.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/goto_action.h"
#include "tests/presentation/demo_stage.h"

namespace player_test {

using Game::KS::CPlayer;
namespace Sound = Game::KS::PlayerSound;

// The fixture puts one character, registered under id 1, at (50, 0, 50) with the camera looking at
// it from 50 units away along z. Both pointers are borrowed from the stage, and feedback records
// what the character reports to its display: progress events, markers, finished progress and the
// health bar.
class Player : public presentation_test::DemoStage {
 protected:
  // The base set-up has to run first, because everything after it works through Stage(). The
  // feedback is looked up only once the character with that id has been added.
  void SetUp() override {
    DemoStage::SetUp();
    player = &Stage().Add(1, 0, CMatVector3(50.0f, 0.0f, 50.0f), 0.0f, presentation_test::kMercenaryLook, true);
    feedback = Stage().feedbacks[1];
    Stage().Look(CMatVector3(50.0f, 20.0f, 0.0f), CMatVector3(50.0f, 9.0f, 50.0f));
  }
  // A slot's effect from a clean state: no animation, no events.
  void Fresh() {
    // After this the current animation number reads 0, so a row expecting 0 proves that the slot
    // started nothing.
    player->StopAnimation();
    // Empties the kept command events as well as the sounds; the command test relies on that when
    // it expects exactly one kept event per row.
    player->ClearEvents();
    *feedback = presentation_test::CCountingFeedback{};
  }
  // Returns ~0u when nothing is queued, the value the tables call kNone. Only the newest sound is
  // seen, so a row says nothing about earlier ones queued by the same call.
  uint32_t LastSound() const { return player->GetSoundEvents().empty() ? ~0u : player->GetSoundEvents().back(); }

  CPlayer* player = nullptr;
  presentation_test::CCountingFeedback* feedback = nullptr;
};

// Each row calls one slot from a clean state and compares three results: the animation number, the
// last sound and the progress events. A row can expect a sound without an animation, as "no fall
// phase" does with number 0 and the ladder sound.
TEST_F(Player, each_slot_plays_its_animation_and_queues_its_sound) {
  const uint32_t kNone = ~0u;
  const struct {
    const char* slot;
    std::function<void(CPlayer&)> call;
    int32_t number;
    uint32_t sound;
    // With -1 the event list must stay empty; any other value must be its single entry, so an
    // extra event fails the row too.
    int32_t progress;
  } rows[] = {
      {"climb up", [](CPlayer& p) { p.OnClimb(true); }, 47, Sound::kLadder, -1},
      {"climb down", [](CPlayer& p) { p.OnClimb(false); }, 48, Sound::kLadder, -1},
      {"enter ladder", [](CPlayer& p) { p.OnLadderAccess(true); }, 50, Sound::kLadder, -1},
      {"leave ladder", [](CPlayer& p) { p.OnLadderAccess(false); }, 49, Sound::kLadder, -1},
      {"hide weapon", [](CPlayer& p) { p.OnHideWeapon(); }, 28, Sound::kWeaponStore, -1},
      {"jam", [](CPlayer& p) { p.OnWeaponJam(); }, 15, Sound::kGunJammed, -1},
      {"reload", [](CPlayer& p) { p.OnReload(); }, 16, Sound::kReloadWeapon, -1},
      {"melee", [](CPlayer& p) { p.OnMelee(2); }, 45, kNone, -1},
      {"melee low", [](CPlayer& p) { p.OnMelee(0); }, 46, kNone, -1},
      {"single shot", [](CPlayer& p) { p.OnFire(0); }, 12, kNone, -1},
      {"automatic", [](CPlayer& p) { p.OnFire(2); }, 14, kNone, -1},
      {"throw far", [](CPlayer& p) { p.OnThrow(true); }, 20, Sound::kGrenadeThrowing, -1},
      {"throw close", [](CPlayer& p) { p.OnThrow(false); }, 19, Sound::kGrenadeThrowing, -1},
      {"call help", [](CPlayer& p) { p.OnCallHelp(); }, 30, kNone, -1},
      {"dying fall", [](CPlayer& p) { p.OnFallDead(); }, 21, Sound::kDyingFall, -1},
      {"ladder fall", [](CPlayer& p) { p.OnLadderFall(0); }, 22, Sound::kLadderFall, -1},
      {"ladder impact", [](CPlayer& p) { p.OnLadderFall(1); }, 23, Sound::kLadderFall, -1},
      {"fall to stunned", [](CPlayer& p) { p.OnLadderFall(2); }, 25, Sound::kLadderFall, -1},
      {"fall to dying",
       [](CPlayer& p) {
         // The idle animation decides how phase 2 ends: with idle 4 set the fall leads to number
         // 24, while the row above gets 25 from the same call. It is set back to 0 because all
         // rows share one character.
         p.SetIdleAnimation(4);
         p.OnLadderFall(2);
         p.SetIdleAnimation(0);
       },
       24, Sound::kLadderFall, -1},
      {"no fall phase", [](CPlayer& p) { p.OnLadderFall(3); }, 0, Sound::kLadderFall, -1},
      {"death loop", [](CPlayer& p) { p.PlayDeathLoop(); }, 26, kNone, -1},
      {"disarm", [](CPlayer& p) { p.OnDisarm(3.0f); }, 29, Sound::kDefuse, 2},
      {"heal self", [](CPlayer& p) { p.OnHeal(3.0f, true); }, 31, Sound::kHealStart, 0},
      {"heal", [](CPlayer& p) { p.OnHeal(3.0f, false); }, 32, Sound::kHealStart, 0},
      {"repair", [](CPlayer& p) { p.OnRepair(3.0f, false); }, 32, Sound::kRepairStart, 1},
      {"explosives", [](CPlayer& p) { p.OnPlantExplosives(3.0f, 1); }, 32, Sound::kExplosivePlant, 4},
      {"stagger", [](CPlayer& p) { p.OnStagger(); }, 6, kNone, -1},
      {"beg", [](CPlayer& p) { p.OnBeg(); }, 7, kNone, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.slot);
    Fresh();
    row.call(*player);
    EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), row.number);
    EXPECT_EQ(LastSound(), row.sound);
    EXPECT_EQ(feedback->events, row.progress < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.progress});
  }
}

// The flag has a different effect per kind. For kind 2 it swaps numbers 38 and 39, and closing
// uses them the other way round from opening: opening without the flag plays 38, closing without
// it plays 39. The last two rows hold an unknown kind and an unknown operation, which must leave
// no animation, event or sound.
TEST_F(Player, doors_take_their_animation_progress_and_sound_by_operation_and_kind) {
  const uint32_t kNone = ~0u;
  const struct {
    int32_t operation, kind;
    bool flag;
    // Matters for opening kind 0 without the flag: the two such rows differ only in this value,
    // and mode 4 gives number 33 where mode 1 gives 34.
    int32_t weaponMode;
    int32_t number;
    int32_t progress;
    uint32_t sound;
  } rows[] = {
      {0, 0, true, 1, 35, -1, Sound::kDoorOpenStandard},
      {0, 0, false, 4, 33, -1, Sound::kDoorOpenStandardKick},
      {0, 0, false, 1, 34, -1, Sound::kDoorOpenStandardKick},
      {0, 1, false, 1, 40, -1, Sound::kDoorBigOpen},
      {0, 2, false, 1, 38, -1, Sound::kDoorOpenJailSliding},
      {0, 2, true, 1, 39, -1, Sound::kDoorOpenJailSliding},
      {1, 0, false, 1, 37, -1, Sound::kDoorCloseStandard},
      {1, 0, true, 1, 36, -1, Sound::kDoorCloseStandard},
      {1, 1, false, 1, 41, -1, Sound::kDoorBigClose},
      {1, 2, false, 1, 39, -1, Sound::kDoorCloseJailSliding},
      {1, 2, true, 1, 38, -1, Sound::kDoorCloseJailSliding},
      {2, 5, false, 1, 42, 7, Sound::kDoorKey},
      {3, 0, false, 1, 43, 6, Sound::kDoorCrowbarStart},
      {4, 1, false, 1, 44, 3, Sound::kDoorPicklockStart},
      {0, 3, false, 1, 0, -1, kNone},
      {5, 0, false, 1, 0, -1, kNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.operation) + " " + std::to_string(row.kind) + " " + std::to_string(row.flag));
    // The mode is set before Fresh because changing the armament can itself play an animation and
    // queue a sound, which would otherwise be taken for the door's.
    player->OnArmamentChanged(row.weaponMode, -1, -1, true);
    Fresh();
    player->OnHandleDoor(2.0f, row.operation, row.kind, row.flag);
    EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), row.number);
    EXPECT_EQ(LastSound(), row.sound);
    EXPECT_EQ(feedback->events, row.progress < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.progress});
  }
}

// Three independent parts share one character: stance changes, taking and putting away a weapon,
// and outfit changes.
TEST_F(Player, stance_armament_and_outfit_changes) {
  Fresh();
  player->OnStanceChanged(1, false);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 18);
  player->OnStanceChanged(2, false);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 17);
  player->OnStanceChanged(3, false);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 1);
  Fresh();
  // With the second argument true the stance is taken over without a transition: the number stays
  // at the 0 left by Fresh, yet the stance has gone from 3 to 0.
  player->OnStanceChanged(0, true);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 0);
  EXPECT_EQ(player->GetAnimation().GetStance(), 0);

  // Mode 4 puts the weapon away and makes none; a weapon mode shows it.
  Fresh();
  // A rifle and an attachment are passed here too, so the null results below come from the mode
  // and not from missing ids.
  player->OnArmamentChanged(4, tactical_test::kSteadyRifle, 1, false);
  EXPECT_EQ(player->GetWeapon(), nullptr);
  EXPECT_EQ(player->GetAttachment(), nullptr);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 27);
  // The same rifle and attachment as before, now in a weapon mode, must produce both objects.
  player->OnArmamentChanged(1, tactical_test::kSteadyRifle, 1, true);
  ASSERT_NE(player->GetWeapon(), nullptr);
  EXPECT_NE(player->GetAttachment(), nullptr);
  EXPECT_EQ(LastSound(), Sound::kWeaponPull);
  EXPECT_EQ(player->GetWeaponMode(), 1);

  // Outfits: -1 keeps the description's part; slot 7 does not gather.
  const int32_t outfit[8] = {1, -1, -1, 2, -1, -1, -1, 2};
  // The outfit is sent twice on purpose: the counts of 1 below show that a second change replaces
  // the parts instead of adding them again.
  player->OnEquipmentChanged(outfit);
  player->OnEquipmentChanged(outfit);
  const Game::KS::CPlayerDisplay& display = player->GetDisplay();
  EXPECT_EQ(display.GetPartCount(Game::KS::CPlayerBodies::kPartCap), 1u);
  EXPECT_EQ(display.GetPartRecord(Game::KS::CPlayerBodies::kPartTorso, 0),
            Stage().bodies->FindPart(Game::KS::CPlayerBodies::kPartTorso, 2, 0));
  EXPECT_EQ(display.GetPartRecord(Game::KS::CPlayerBodies::kPartHead, 0),
            Stage().bodies->FindPart(Game::KS::CPlayerBodies::kPartHead, 1, 0));
  EXPECT_EQ(display.GetPartCount(Game::KS::CPlayerBodies::kPartAttachment), 1u);
}

// Covers the arguments of OnPlaced in turn: mode 5 moves the body without a gait, mode 4 picks
// standing or turning from the two headings, and modes 0 to 3 choose the moving gait.
TEST_F(Player, placement_picks_the_gait_from_the_move_mode_speed_and_turning) {
  const CMatVector3 at(60.0f, 0.0f, 40.0f);
  // A pure placement moves the body and nothing else.
  Fresh();
  // Velocity 30 and a heading difference of 2 radians are passed along with mode 5, and both must
  // be ignored: the kind stays 0 and the velocity zero.
  player->OnPlaced(at, CMatVector3(30.0f, 0.0f, 0.0f), 0.0f, 2.0f, 5);
  EXPECT_EQ(player->GetTransform().position, at);
  EXPECT_EQ(player->GetMovementKind(), 0);
  EXPECT_EQ(player->GetVelocity(), CMatVector3());
  // The model faces the logic's heading: (cos h, 0, sin h).
  const float heading = 0.7f;
  player->OnPlaced(at, CMatVector3(), heading, heading, 5);
  // The model looks along its own -z axis, hence the sign. For heading 0.7 the expected direction
  // is about (0.765, 0, 0.644).
  const CMatVector3 facing = player->GetTransform().axisZ * -1.0f;
  EXPECT_NEAR(facing.x, std::cos(heading), 1e-5f);
  EXPECT_NEAR(facing.z, std::sin(heading), 1e-5f);
  // Standing still while turning more than 30 degrees walks, at full speed.
  player->OnPlaced(at, CMatVector3(), 0.0f, 1.0f, 4);
  // The headings differ by 1 radian, about 57 degrees, which is over the limit of 30.
  EXPECT_EQ(player->GetMovementKind(), 1);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 8);
  EXPECT_FLOAT_EQ(player->GetAnimation().GetSpeed(), 1.0f);
  // Standing and facing the way: idle again.
  player->OnPlaced(at, CMatVector3(), 0.0f, 0.1f, 4);
  // Here the difference is 0.1 radian, about 6 degrees, so the turning walk gives way to the idle.
  EXPECT_EQ(player->GetMovementKind(), 0);
  EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), 1);
  const struct {
    int32_t mode;
    int32_t kind;
    int32_t number;
  } modes[] = {{0, 3, 10}, {1, 1, 8}, {2, 4, 11}, {3, 2, 9}};
  // Both headings are 0 and the velocity is the same in each row, so the mode alone accounts for
  // the different gaits. In all four the animation number is the kind plus 7, for example kind 3
  // with number 10.
  for (const auto& m : modes) {
    player->OnPlaced(at, CMatVector3(7.2f, 0.0f, 0.0f), 0.0f, 0.0f, m.mode);
    EXPECT_EQ(player->GetMovementKind(), m.kind) << m.mode;
    EXPECT_EQ(player->GetAnimation().GetCurrentNumber(), m.number) << m.mode;
  }
}

// In the table failures set marker 1 and successes marker 0. The finished numbers are those the
// start slots reported as progress: healing 0, repair 1, disarming 2, explosives 4, and the doors
// 3, 6 and 7.
TEST_F(Player, command_events_mark_finish_sound_and_are_kept) {
  const uint32_t kNone = ~0u;
  const struct {
    // For types 37 and 38 the value is the door operation as in OnHandleDoor: 2 for the key, 3 for
    // the crowbar, 4 for the picklock. For type 35 it decides whether the alarm sound is queued.
    int32_t type, value;
    int32_t marker;
    // Compared in order. Type 39 comes without an operation in its value, so it ends all three
    // door progresses, 7, 6 and then 3.
    std::vector<int32_t> finished;
    uint32_t sound;
  } rows[] = {
      {19, -1, -1, {}, Sound::kLootStart},
      {22, -1, 1, {}, Sound::kDefuseFail},
      {23, -1, 0, {}, Sound::kDefuseSuccess},
      {24, -1, -1, {2}, kNone},
      {25, -1, 1, {}, Sound::kHealFail},
      {26, -1, 0, {}, Sound::kHealSuccess},
      {27, -1, -1, {0}, kNone},
      {28, -1, 1, {}, Sound::kRepairFail},
      {29, -1, 0, {}, Sound::kRepairSuccess},
      {30, -1, -1, {1}, kNone},
      {31, -1, 1, {}, kNone},
      {32, -1, 0, {}, Sound::kMinePlant},
      {33, -1, -1, {5}, kNone},
      {34, -1, 1, {}, kNone},
      {35, 1, 0, {}, Sound::kExplosivePlantAlarm},
      {35, 0, 0, {}, kNone},
      {36, -1, -1, {4}, kNone},
      {37, 2, 1, {}, Sound::kDoorKeyFail},
      {37, 3, 1, {}, Sound::kDoorCrowbarFail},
      {37, 4, 1, {}, Sound::kDoorPicklockFail},
      {38, 2, 0, {}, kNone},
      {38, 3, 0, {}, Sound::kDoorCrowbarSuccess},
      {38, 4, 0, {}, Sound::kDoorPicklockSuccess},
      {39, -1, -1, {7, 6, 3}, kNone},
      {50, -1, -1, {}, kNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.value));
    Fresh();
    Logic::KS::CCharacterEvent event;
    event.Init(row.type, 0.2f);
    event.value = row.value;
    player->OnCommandEvent(&event);
    EXPECT_EQ(feedback->markers, row.marker < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.marker});
    EXPECT_EQ(feedback->finished, row.finished);
    EXPECT_EQ(LastSound(), row.sound);
    // Every row must leave its event in the list, even type 50, which has no other effect.
    ASSERT_EQ(player->GetCommandEvents().size(), 1u);
    EXPECT_EQ(player->GetCommandEvents()[0].kind, row.type);
  }
  // Experience shows for the player's own characters; type 13 shows the body.
  Fresh();
  Logic::KS::CCharacterEvent experience;
  experience.Init(42, 0.2f);
  experience.value = 150;
  player->OnCommandEvent(&experience);
  EXPECT_EQ(feedback->floating, std::vector<int32_t>{Game::KS::CPlayerFeedbackSink::kFloatExperience});
  // A null event is ignored, so the list still holds only the experience event.
  player->OnCommandEvent(nullptr);
  EXPECT_EQ(player->GetCommandEvents().size(), 1u);
  // The bar takes the fraction of the maximum, 50 / 100 = 0.5.
  player->OnHealthChanged(50, 100);
  EXPECT_FLOAT_EQ(feedback->bar, 0.5f);
  // A maximum of 0 must give an empty bar and not the result of dividing 3 by 0.
  player->OnHealthChanged(3, 0);
  EXPECT_FLOAT_EQ(feedback->bar, 0.0f);
}

// Listens to the death signal and keeps how often it came, from whom and with what value, so the
// test can tell a single signal from a repeated one.
struct CDeathCount {
  // The signal calls a plain function, so the object given to Connect comes back as receiver and
  // is cast to its type again. A value other than 0 means that the character was already dead when
  // it was made.
  static void OnDeath(void* receiver, void* emitter, uint64_t value) {
    auto* self = static_cast<CDeathCount*>(receiver);
    ++self->count;
    self->emitter = emitter;
    self->createdInactive = value != 0;
  }
  int32_t count = 0;
  void* emitter = nullptr;
  bool createdInactive = false;
};

// Follows one death through time: the flag, the empty bar and the ragdoll are there at once, while
// the signal comes only after the simulation has ended. It then checks characters that are
// constructed anew.
TEST_F(Player, death_flags_the_body_signals_once_and_hands_it_to_the_ragdoll) {
  CDeathCount deaths;
  player->GetDeathSignal().Connect(&deaths, &CDeathCount::OnDeath);
  Stage().Run(0.2f);
  player->OnDeath(CMatVector3(0.0f, 0.0f, 1000.0f), 1);
  EXPECT_NE(player->GetFlags() & CPlayer::kDead, 0u);
  EXPECT_FLOAT_EQ(feedback->bar, 0.0f);
  EXPECT_TRUE(player->IsRagdollSimulating());
  // The hit shapes leave the characters' group.
  CPskRagdoll& shapes = player->GetHitShapes()->GetRagdoll();
  // Every shape has to change group, since one left behind would still count as part of a living
  // character.
  for (size_t i = 0; i < shapes.GetActorCount(); ++i) EXPECT_EQ(shapes.GetActor(i)->GetGroup(), 2);
  // The signal waits for the body to come to rest (where the blood pool
  // goes), then comes once.
  Stage().Run(0.5f);
  // Half a second after death the body is still moving, so a signal at this point would be too
  // early.
  EXPECT_TRUE(player->IsRagdollSimulating());
  EXPECT_EQ(deaths.count, 0);
  // Long enough for the body to settle; the count of 1 afterwards also shows that the steps
  // following the rest do not signal again.
  Stage().Run(6.0f);
  EXPECT_FALSE(player->IsRagdollSimulating());
  EXPECT_TRUE(player->GetAnimation().IsFrozen());
  EXPECT_EQ(deaths.count, 1);
  EXPECT_EQ(deaths.emitter, player);
  EXPECT_FALSE(deaths.createdInactive);
  EXPECT_LT(player->GetTransform().position.y, 3.0f);

  // A character already dead when it is made is marked so.
  Logic::KS::CWorldCharacter& campaign = Stage().Logic(*player).GetWorldCharacter();
  // The flag has to be set before the next CPlayer is constructed, because the test looks at the
  // state the constructor derives from it.
  campaign.SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  CPlayer late(Stage().Logic(*player), 0, Stage().animations.get(), *Stage().bodies, nullptr, nullptr, nullptr);
  EXPECT_NE(late.GetFlags() & CPlayer::kCreatedInactive, 0u);
  // A temporary character without animations, checked straight after construction: it has to be
  // shown without any update.
  EXPECT_NE(CPlayer(*Stage().world->combat->GetPlayers().begin()->second, 0, nullptr, *Stage().bodies, nullptr, nullptr,
                    nullptr)
                    .GetFlags() &
                CPlayer::kShown,
            0u);
}

TEST_F(Player, a_held_weapon_points_where_the_character_faces_and_fires_its_flash) {
  // Lets the frame updates put the weapon into the hands before its transform is read.
  Stage().Run(1.0f);
  Game::KS::CWeapon* weapon = player->GetWeapon();
  ASSERT_NE(weapon, nullptr);
  // The barrel runs along the weapon's -z axis.
  const CMatVector3 barrel = (weapon->GetWorldTransform().axisZ * -1.0f).GetNormalized();
  const CMatVector3 facing = (player->GetTransform().axisZ * -1.0f).GetNormalized();
  // A dot product of 0.9 between unit vectors allows about 26 degrees between barrel and facing,
  // which leaves room for the pose.
  EXPECT_GT(barrel.Dot(facing), 0.9f);
  // The grip is in the hands: chest high, before the body.
  const CMatVector3 grip = weapon->GetWorldTransform().position - player->GetTransform().position;
  EXPECT_GT(grip.y, 8.0f);
  EXPECT_LT(grip.y, 16.0f);
  // The projection on the facing direction measures how far the grip lies in front of the body's
  // origin.
  EXPECT_GT(grip.Dot(facing), 0.5f);
  EXPECT_TRUE(weapon->IsTwoHanded());
  player->OnFire(0);
  // The effect must exist and run directly after the shot, without a frame in between.
  ASSERT_NE(weapon->GetEffect(0), nullptr);
  EXPECT_TRUE(weapon->GetEffect(0)->IsRunning());
}

// A field with one character who walks.
using Steps = presentation_test::DemoStage;

// Walks a character from x = 20 towards x = 70 across a border between two materials, then checks
// the cases in which nothing, or only the water check, is fed.
TEST_F(Steps, walking_feet_leave_marks_and_sounds_of_the_ground_they_touch) {
  presentation_test::CGroundSteps& steps = Stage().steps;
  // Ground with x below 45 counts as grass and the rest as gravel, so the path crosses from one to
  // the other.
  steps.grassBorder = 45.0f;
  CPlayer& walker = Stage().Add(2, 0, CMatVector3(20.0f, 0.0f, 10.0f), 0.0f, presentation_test::kMercenaryLook, false);
  Logic::KS::CTacticalCharacter& body = Stage().Logic(walker);
  body.SetAction(std::make_unique<Logic::KS::CPlayerActionGoto>(Stage().world->combat.get(), &body,
                                                                CMatVector3(70.0f, 0.0f, 10.0f), 1, 1.5f));
  Stage().Look(CMatVector3(45.0f, 30.0f, -60.0f), CMatVector3(45.0f, 0.0f, 10.0f));
  const std::map<std::string, int32_t> none;
  std::map<std::string, int32_t> grass;
  // The limit of 600 steps keeps a stuck walker from looping for ever; the check on x after the
  // loop then reports it.
  for (int32_t i = 0; i < 600 && walker.GetTransform().position.x < 68.0f; ++i) {
    Stage().Step();
    // A foot reaches up to a stride ahead of the body.
    if (walker.GetTransform().position.x < 40.0f) grass = steps.marks;
  }
  EXPECT_GT(walker.GetTransform().position.x, 68.0f);
  // Both materials got marks, each where the feet were.
  EXPECT_GE(grass["grass"], 4);
  // Uses count because the index operator would insert the missing key.
  EXPECT_EQ(grass.count("gravel"), 0u);
  EXPECT_GE(steps.marks["gravel"], 4);
  // The feet take turns, each coming down below the contact height.
  ASSERT_GE(steps.sounds.size(), 8u);
  // Neighbouring entries must differ, as the same foot twice in a row would mean a missed or
  // doubled step. The size check before it keeps the loop from passing on an empty list.
  for (size_t i = 1; i < steps.sounds.size(); ++i) EXPECT_NE(steps.sounds[i], steps.sounds[i - 1]) << i;
  EXPECT_LT(steps.lowest, presentation_test::CGroundSteps::kContactHeight);

  // Without a playing clip the body still wades, but no foot comes down
  // (the character alone: the logic would start an idle again).
  walker.StopAnimation();
  const int32_t feet = steps.footChecks;
  const int32_t water = steps.waterChecks;
  // Each of the ten direct updates must add one water check and no foot check.
  for (int32_t i = 0; i < 10; ++i) walker.Update(0.1f, 0.1f, Stage().view->GetFrustum(), nullptr, {}, i);
  EXPECT_EQ(steps.footChecks, feet);
  EXPECT_EQ(steps.waterChecks, water + 10);
  // Far from the camera nothing is fed.
  walker.PlayIdleAnimation();
  // The camera is now almost 700 units from the walker. The idle has been started again, so a
  // missing clip cannot be the reason why the counter stands still.
  Stage().Look(CMatVector3(45.0f, 30.0f, 700.0f), CMatVector3(45.0f, 0.0f, 650.0f));
  const int32_t far = steps.waterChecks;
  Stage().Run(0.5f);
  EXPECT_EQ(steps.waterChecks, far);
}

}  // namespace player_test
