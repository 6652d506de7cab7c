/*
 * Checks the tutorial controller by playing it in short fixed frames against a fake world. A test
 * changes that world as a player would, through Satisfy or by setting its fields directly, and Run
 * then updates the controller until the current step changes. Controller and test work on the same
 * world object, so door states, sounds and cleared counters can be read back from it. A new
 * controller must first be taken past its opening pause with StartTutorial; PlayUntil does this
 * itself before it plays the earlier steps in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/tutorial_controller.h"
#include "tutorial_fixture.h"

namespace {

using Game::KS::CTutorialController;

// At this length the one-second pause takes about 60 updates, and a limit of 200 frames gives a
// step about 3.3 seconds.
constexpr float kFrame = 1.0f / 60.0f;

class TutorialTest : public ::testing::Test {
 protected:
  // Frames until the current step changes or the tutorial finishes.
  int Run(CTutorialController& tutorial, int frames) {
    const int32_t step = tutorial.GetCurrentStep();
    for (int frame = 1; frame <= frames; ++frame) {
      tutorial.Update(kFrame);
      // Falling back to an earlier step also counts as a change, so callers compare GetCurrentStep
      // to tell a pass from a failure. Frames count from 1, which leaves 0 free to mean that
      // nothing changed.
      if (tutorial.GetCurrentStep() != step || tutorial.IsFinished()) return frame;
    }
    return 0;
  }

  // What the player does to pass each step.
  void Satisfy(int32_t step) {
    // The cases build on each other and are meant to run in order: each sets just what is new for
    // its step. Case 11, for example, changes only the stance and leaves the character where case
    // 10 put him.
    CFakeTutorialWorld& w = world;
    switch (step) {
      // The first four values lie just over what the camera lessons need: 3.0 against 2.5 twice,
      // 1.3 against 1.2, and 1.0 against 0.
      case 0: w.usage[0] = 3.0f; break;
      case 1: w.usage[1] = 3.0f; break;
      case 2: w.usage[2] = 1.3f; break;
      case 3: w.usage[3] = 1.0f; break;
      case 4: w.selection = {"Joker"}; break;
      case 5: w.followed = "Hartman"; break;
      case 6: w.selection = {"Hartman", "Cowboy", "Stanley", "Joker"}; break;
      case 7: w.MoveAllTo("junkyard_1"); break;
      case 8:
        w.MoveTo("Joker", "warehouse_1"), w.MoveTo("Stanley", "warehouse_2");
        w.MoveTo("Cowboy", "warehouse_3"), w.MoveTo("Hartman", "warehouse_4");
        break;
      case 9: w.MoveTo("Joker", "warehouse_a"), w.Merc("Joker").stance = 1; break;
      case 10: w.MoveTo("Joker", "warehouse_b"); break;
      case 11: w.Merc("Joker").stance = 0; break;
      case 12: w.MoveTo("Joker", "warehouse_c"); break;
      case 13: w.MoveAllTo("backyard_1"); break;
      case 14: w.MoveTo("Hartman", "backyard_shoot_a"), w.Merc("Hartman").stance = 2; break;
      case 15: w.damagers["targetdummy_shoot_a"] = {"Hartman"}; break;
      case 16: w.MoveTo("Hartman", "backyard_shoot_b"), w.Merc("Hartman").stance = 3; break;
      case 17: w.Merc("Hartman").fireMode = 0, w.damagers["targetdummy_shoot_b"] = {"Hartman"}; break;
      case 18: w.MoveTo("Hartman", "backyard_shoot_c"), w.Merc("Hartman").stance = 0; break;
      case 19: w.damagers["targetdummy_shoot_c"] = {"Hartman"}; break;
      case 20:
        w.MoveAllTo("backyard_1");
        for (const std::string& name : w.players) w.Merc(name).stance = 2;
        break;
      case 21:
        for (const std::string& name : w.players) w.Merc(name).magazineLoaded = 30;
        break;
      case 22: w.planMode = true; break;
      case 23:
        // Both orders are placed a little off their targets, 6 sideways and 40 up from the marker
        // and 0.5 from the dummy, so the step passes only if it allows some distance.
        w.queued["Joker"] = {{7, w.BoxMarker("backyard_shoot_a") + CMatVector3(6.0f, 40.0f, 6.0f)},
                             {18, w.vehicles["targetdummy_shoot_a"] + CMatVector3(0.5f, 0.0f, 0.0f)}};
        break;
      case 24:
        w.queued["Hartman"] = {{7, w.BoxMarker("backyard_shoot_d")}, {18, w.vehicles["targetdummy_shoot_d"]}};
        break;
      // 18 is the kind of the second order that cases 23 and 24 queued for these two characters.
      case 25: w.grouped["Joker"] = 18, w.grouped["Hartman"] = 18; break;
      case 26: w.planMode = false; break;
      case 27: w.MoveAllTo("backyard_2"); break;
      case 28: w.Merc("Stanley").body[1].item = 7; break;
      case 29: w.damagers["targetdummy_melee"] = {"Stanley"}; break;
      case 30: w.Merc("Cowboy").body[4].item = 126; break;
      case 31: w.MoveTo("Cowboy", "backyard_grenadethrow"); break;
      case 32: w.selection = {"Cowboy"}, w.targetKind = 7; break;
      case 33: w.items.push_back({90, 6, 0, 0, w.BoxCentre("backyard_grenadeland")}); break;
      case 34: w.MoveAllTo("bunker_1"); break;
      case 35: w.Merc("Hartman").body[5].item = 104; break;
      case 36: w.Merc("npc_patient_01").pool0 = 50.0f; break;
      case 37: w.Merc("Stanley").body[5].item = 100; break;
      case 38: w.Merc("npc_patient_02").pool0 = 50.0f; break;
      case 39: w.MoveAllTo("training_1"); break;
      case 40: w.Merc("Joker").body[6].item = 182; break;
      case 41: w.Door(1)->state = 1; break;
      case 42: w.Merc("Cowboy").body[6].item = 181; break;
      case 43: w.Door(3)->state = 1; break;
      case 44: w.Merc("Stanley").bag[17] = {201, 1, 1.0f}; break;
      case 45: w.Door(2)->state = 1; break;
      case 46: w.Merc("Cowboy").body[7].item = 161; break;
      // This picks the item by its position in the list, so a change to the order of the world's
      // items would alter which one is set.
      case 47: w.items[10].state = 4; break;
      case 48: w.RemoveKind(11); break;
      case 49: w.MoveAllTo("training_2"); break;
      case 50: w.Merc("Cowboy").body[8].item = 120; break;
      case 51: w.RemoveKind(7); break;
      case 52: w.MoveAllTo("hut_1"); break;
      case 53: w.Merc("Cowboy").bag[0] = {14, 2, 50.0f}; break;
      case 54: w.Merc("Joker").bag[3] = {14, 1, 40.0f}; break;
      case 55: w.Merc("Joker").body[8] = {14, 1, 40.0f}, w.Merc("Joker").body[9].item = 110; break;
      // Only the condition changes here; the item itself must already be in the slot from case 55.
      case 56: w.Merc("Joker").body[8].condition = 100.0f; break;
      default: break;
    }
  }

  // The controller with step 0 started.
  void StartTutorial(CTutorialController& tutorial) {
    while (tutorial.GetWaitTimer() > 0.0f) tutorial.Update(kFrame);
    // One more frame after the wait has run out, so that step 0 has been started when the helper
    // returns.
    tutorial.Update(kFrame);
  }

  // Passes the steps before `step`.
  void PlayUntil(CTutorialController& tutorial, int32_t step) {
    StartTutorial(tutorial);
    for (int32_t s = 0; s < step; ++s) {
      ASSERT_EQ(tutorial.GetCurrentStep(), s);
      Satisfy(s);
      // Run would also accept a fall back to an earlier step; the check at the top of the next
      // round catches that.
      ASSERT_GT(Run(tutorial, 200), 0) << "step " << s;
    }
  }

  // gtest makes a new fixture, and so a new world, for each test. A second playthrough within one
  // test resets it by assignment, which keeps the object that the controllers were given.
  CFakeTutorialWorld world;
};

TEST_F(TutorialTest, TheWholeScriptPlaysThroughWithItsDoorsAndFinishes) {
  CTutorialController tutorial(world);
  StartTutorial(tutorial);
  // Door states expected right after each step starts (1 open, 2 closed).
  const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> doorsAtStart = {
      {8, {100, 1}},  {9, {100, 2}},  {13, {101, 1}}, {14, {101, 2}}, {27, {102, 1}},
      {28, {102, 2}}, {34, {103, 1}}, {35, {103, 2}}, {37, {104, 1}}, {52, {106, 1}}};
  for (int32_t step = 0; step < CTutorialController::kStepCount; ++step) {
    ASSERT_EQ(tutorial.GetCurrentStep(), step);
    // Doors are compared before Satisfy touches the world, so the states seen are those left by
    // the start of the step.
    for (const auto& [at, door] : doorsAtStart) {
      if (at == step) {
        EXPECT_EQ(world.Door(door.first)->state, door.second) << "door " << door.first;
      }
    }
    Satisfy(step);
    const int frames = Run(tutorial, 200);
    ASSERT_GT(frames, 0) << "step " << step << " did not pass";
    // Every step waits the one-second pause before it is evaluated.
    if (step > 0) {
      // Step 0 is left out because StartTutorial has already used up its pause.
      EXPECT_GE(frames, 60) << "step " << step;
    }
    EXPECT_EQ(tutorial.GetFailedStep(), 0);
  }
  EXPECT_TRUE(tutorial.IsFinished());
  // The step number returns to 0 at the end, so only IsFinished tells a finished tutorial from one
  // at its first step.
  EXPECT_EQ(tutorial.GetCurrentStep(), 0);
  // Doors 100 to 103 were closed at steps 9, 14, 28 and 35, so finding them open shows that the
  // ending opens them again.
  for (int32_t door : {100, 101, 102, 103, 105}) EXPECT_EQ(world.Door(door)->state, 1) << door;
  // Finished, the lessons do not start over: the first ones met again move
  // nothing on, and the doors the end opened stay open.
  for (int32_t step = 0; step <= 9; ++step) Satisfy(step);
  // Ten seconds are ample for several lessons to pass. Had they restarted, reaching step 9 would
  // have closed door 100.
  for (int frame = 0; frame < 600; ++frame) tutorial.Update(kFrame);
  EXPECT_TRUE(tutorial.IsFinished());
  EXPECT_EQ(tutorial.GetCurrentStep(), 0);
  EXPECT_EQ(world.Door(100)->state, 1);
}

TEST_F(TutorialTest, TheLevelIsPreparedOnceAtConstructionAndInTheFirstFrame) {
  CTutorialController tutorial(world);
  ASSERT_EQ(world.scaled.size(), 1u);
  EXPECT_EQ(world.scaled[0].first, "02");
  EXPECT_EQ(world.scaled[0].second, 14 * 1000 + 2);
  EXPECT_TRUE(world.learnedDoors.empty());
  tutorial.Update(kFrame);
  // The second frame must add nothing: the lists checked below still hold a single round of
  // entries.
  tutorial.Update(kFrame);
  EXPECT_EQ(world.learnedDoors, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(world.fireModes.size(), 1u);
  EXPECT_EQ(world.fireModes[0], (std::pair<std::string, int32_t>{"Hartman", 1}));
  // 20 % of 50 with hit kind 1, 40 % with hit kind 2; the second patient is
  // also wounded on attribute 0.
  ASSERT_EQ(world.hits.size(), 2u);
  // The number packs the hit kind times 1000 plus the damage: 20 % of 50 is 10, giving 1010, and
  // 40 % is 20, giving 2020 with kind 2.
  EXPECT_EQ(world.hits[0], (std::pair<std::string, int32_t>{"npc_patient_01", 1010}));
  EXPECT_EQ(world.hits[1], (std::pair<std::string, int32_t>{"npc_patient_02", 2020}));
  EXPECT_EQ(world.wounds.size(), 1u);
  // Nothing is started before the first pause is over.
  EXPECT_EQ(tutorial.GetStatus(), 1);
  // 5.0 is well above the 2.5 that the lesson needs, so a counter left standing would pass the
  // step without any input from the player.
  world.usage[0] = 5.0f;
  StartTutorial(tutorial);
  EXPECT_EQ(world.usage[0], 0.0f) << "starting the pan lesson clears its counter";
}

TEST_F(TutorialTest, TheCameraLessonsPassOnTheirCountersAndTheFollowLessonFailsOnAnotherName) {
  CTutorialController tutorial(world);
  StartTutorial(tutorial);
  const float needed[4] = {2.5f, 2.5f, 1.2f, 0.0f};
  for (int32_t counter = 0; counter < 4; ++counter) {
    world.usage[counter] = needed[counter];
    // 120 frames outlast the pause by a second, so the exact threshold really is evaluated and
    // refused. The pause is then spent, which is why ten frames are enough for the slightly higher
    // value.
    EXPECT_EQ(Run(tutorial, 120), 0) << "counter " << counter << " must exceed its threshold";
    world.usage[counter] = needed[counter] + 0.05f;
    EXPECT_GT(Run(tutorial, 10), 0);
    EXPECT_EQ(tutorial.GetCurrentStep(), counter + 1);
  }
  // Step 4 starts by emptying the selection.
  world.selection = {"Joker"};
  world.usage[0] = 0.0f;
  EXPECT_GT(Run(tutorial, 200), 0);
  EXPECT_EQ(tutorial.GetCurrentStep(), 5);
  world.followed = "Joker";
  EXPECT_EQ(Run(tutorial, 120), 0);
  EXPECT_EQ(tutorial.GetStatus(), 0);
  EXPECT_EQ(tutorial.GetFailedStep(), 5);
  EXPECT_EQ(tutorial.GetCurrentStep(), 5) << "a step without fallback stays current";
  world.followed = "Hartman";
  // The failed step goes on being evaluated, so the right name passes it within ten frames, with
  // no new pause.
  EXPECT_GT(Run(tutorial, 10), 0);
  EXPECT_EQ(tutorial.GetCurrentStep(), 6);
  // The four-name lesson keeps what is selected.
  EXPECT_EQ(world.selection, (std::vector<std::string>{"Joker"}));
}

TEST_F(TutorialTest, AnExtraSelectedCharacterFailsTheLessonOnlyAfterTwoSeconds) {
  CTutorialController tutorial(world);
  PlayUntil(tutorial, 4);
  world.selection = {"Stanley"};
  Run(tutorial, 60);  // the pause
  int frames = 0;
  while (tutorial.GetStatus() != 0 && frames < 400) {
    tutorial.Update(kFrame);
    ++frames;
  }
  EXPECT_EQ(tutorial.GetStatus(), 0);
  // Counting starts after the pause; the tolerance of 0.05 s allows three frames either way around
  // 120.
  EXPECT_NEAR(frames / 60.0f, 2.0f, 0.05f);
  EXPECT_EQ(tutorial.GetCurrentStep(), 4);
}

TEST_F(TutorialTest, BreakingAHoldWalksBackToTheNearestStepWithoutFallback) {
  {
    CTutorialController tutorial(world);
    PlayUntil(tutorial, 10);
    world.sounds.clear();
    // Step 9 was passed with stance 1, and step 10 still requires it to be held.
    world.Merc("Joker").stance = 0;
    EXPECT_GT(Run(tutorial, 200), 0);
    EXPECT_EQ(tutorial.GetCurrentStep(), 9);
    EXPECT_EQ(tutorial.GetFailedStep(), 10);
    // Restarting step 9 closes door 100 again, with the sound of its kind
    // (door 100 is a metal door here).
    EXPECT_EQ(world.sounds, (std::vector<int32_t>{6}));
  }
  CFakeTutorialWorld fresh;
  world = fresh;
  CTutorialController tutorial(world);
  PlayUntil(tutorial, 23);
  // Breaking the hold while the plan goal is met still fails the step.
  Satisfy(23);
  // Leaving the yard breaks the hold that began at step 20, so the fall goes past 22 and 21 back
  // to 20.
  world.MoveTo("Stanley", "junkyard_1");
  EXPECT_GT(Run(tutorial, 200), 0);
  EXPECT_EQ(tutorial.GetCurrentStep(), 20);
  EXPECT_EQ(tutorial.GetFailedStep(), 23);
  EXPECT_FALSE(tutorial.IsFinished());
  // Step 20 waits a second, then asks everyone back into the yard.
  world.MoveTo("Stanley", "backyard_1");
  EXPECT_GT(Run(tutorial, 200), 0);
  EXPECT_EQ(tutorial.GetCurrentStep(), 21);
}

TEST_F(TutorialTest, ConditionsOnCharactersCountWhoAndTheirHitLists) {
  CTutorialController tutorial(world);
  PlayUntil(tutorial, 15);
  // A hit of someone else does not count; Hartman's counts once.
  world.damagers["targetdummy_shoot_a"] = {"Joker"};
  // 60 of these frames are the pause; the other 40 show that the wrong name is evaluated and
  // ignored.
  EXPECT_EQ(Run(tutorial, 100), 0);
  world.damagers["targetdummy_shoot_a"] = {"Hartman"};
  EXPECT_GT(Run(tutorial, 10), 0);
  EXPECT_TRUE(world.damagers["targetdummy_shoot_a"].empty());
  // A dead named character fails its step.
  world.Merc("Hartman").dead = true;
  // Ten frames more than the pause, so the dead character is noticed at step 16.
  Run(tutorial, 70);
  EXPECT_EQ(tutorial.GetStatus(), 0);
  EXPECT_EQ(tutorial.GetFailedStep(), 16);
}

TEST_F(TutorialTest, MarkersShowTheBoxesDummiesAndItemsOfTheCurrentStep) {
  CTutorialController tutorial(world);
  PlayUntil(tutorial, 8);
  std::vector<CMatVector3> markers;
  tutorial.CollectMarkerPositions(markers);
  ASSERT_EQ(markers.size(), 4u);
  EXPECT_EQ(markers[0], world.BoxMarker("warehouse_1"));
  EXPECT_EQ(markers[3], world.BoxMarker("warehouse_4"));

  CFakeTutorialWorld fresh;
  // The first controller still exists but is no longer updated, so it cannot disturb the second
  // playthrough.
  world = fresh;
  CTutorialController second(world);
  PlayUntil(second, 23);
  markers.clear();
  second.CollectMarkerPositions(markers);
  // Three yard holds (one box), then the planned lesson's box and dummy.
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0], world.BoxMarker("backyard_1"));
  EXPECT_EQ(markers[1], world.BoxMarker("backyard_shoot_a"));
  EXPECT_EQ(markers[2], world.vehicles["targetdummy_shoot_a"]);
}

}  // namespace
