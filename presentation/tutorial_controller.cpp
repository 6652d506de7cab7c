/*
 * Builds the tutorial's 58 lessons once, in the constructor, and then plays them one at a time. An
 * index, a pause timer and a few flags carry the progress from frame to frame. Each update tests
 * the current step: a finished step moves the index up, a failed one may walk it back down, and a
 * pause of one second follows either move. The first update also prepares characters and doors
 * before anything is tested. Doors and explosives spots are looked up while the script is built,
 * so the level's combat items have to exist by then.
 */
#include "presentation/tutorial_controller.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "presentation/tutorial_conditions.h"

namespace Game::KS {

namespace {

constexpr int32_t kHold = CTutorialCondition::kMustHold;
constexpr int32_t kGoal = CTutorialCondition::kGoal;
constexpr int32_t kNamed = CTutorialConditionMerc::kNamed;
constexpr int32_t kAny = CTutorialConditionMerc::kAny;
constexpr int32_t kAll = CTutorialConditionMerc::kAll;
// Body slot, carried, at maximum condition.
constexpr int32_t kInBody = 0;
constexpr int32_t kCarried = 1;
constexpr int32_t kWhole = 2;
// Full magazine, fire mode 0, pool 0 at maximum.
constexpr int32_t kFullMagazine = 0;
// These two are condition types, not fire modes: type 1 asks for fire mode 0.
constexpr int32_t kFireModeSingle = 1;
constexpr int32_t kPoolFull = 3;
constexpr int32_t kDoorOpen = 1;
constexpr int32_t kSpotActive = 4;
// The supply halved in the tutorial's container.
constexpr const char* kSupplyContainer = "02";
constexpr int32_t kSupplyItem = 14;
// Steps that hand a failure back to the step before them. Neighbouring entries chain: a failure in
// 25 passes 24, 23, 22 and 21 and ends at 20, which is not listed. Steps 15 and 32 also have
// must-holds but are not listed, so they stay current after a failure and are tested again.
constexpr int32_t kFallbackSteps[] = {10, 12, 21, 22, 23, 24, 25, 26, 29, 33};

}  // namespace

// Halving the supply's condition leaves something to do in step 56, which asks for that item at
// its maximum condition.
CTutorialController::CTutorialController(CTutorialWorld& world) : m_world(world) {
  m_world.ScaleContainerItem(kSupplyContainer, kSupplyItem, 2);
  BuildScript();
}

// Fills the step array through small helpers that share one cursor: `next` points it at a step,
// and the helpers called after it append to that step. A step remembers no earlier results, so it
// is done only in an update where all its conditions are done at once.
void CTutorialController::BuildScript() {
  CTutorialWorld& world = m_world;
  // Null until the first `next`, so no adding helper may run before it.
  CTutorialStep* step = nullptr;
  const auto next = [&](int32_t index) { step = &m_steps[static_cast<size_t>(index)]; };
  // The step owns the condition from here on, through a pointer to the base class.
  const auto add = [&](auto condition) { step->AddCondition(std::move(condition)); };
  const auto camera = [&](int32_t type, const char* name = "") {
    add(std::make_unique<CTutorialConditionCamera>(kGoal, type, name));
  };
  const auto select = [&](std::initializer_list<const char*> names) {
    auto condition = std::make_unique<CTutorialConditionSelectPlayer>(kGoal);
    for (const char* name : names) condition->AddName(name);
    add(std::move(condition));
  };
  const auto inBox = [&](int32_t mode, int32_t who, const char* name, const char* box) {
    add(std::make_unique<CTutorialConditionMercInBox>(mode, who, name, box));
  };
  const auto stance = [&](int32_t mode, int32_t who, const char* name, int32_t code) {
    add(std::make_unique<CTutorialConditionMercStance>(mode, who, name, code));
  };
  const auto damaged = [&](const char* name, const char* dummy) {
    add(std::make_unique<CTutorialConditionMercDamageVehicle>(kGoal, kNamed, name, dummy));
  };
  const auto status = [&](int32_t mode, int32_t who, const char* name, int32_t type) {
    add(std::make_unique<CTutorialConditionMercStatus>(mode, who, name, type));
  };
  const auto inventory = [&](int32_t mode, int32_t who, const char* name, int32_t check, int32_t item) {
    add(std::make_unique<CTutorialConditionMercInventory>(mode, who, name, check, item));
  };
  const auto plan = [&](int32_t mode, int32_t lesson) {
    add(std::make_unique<CTutorialConditionPlanMode>(mode, lesson));
  };
  const auto door = [&](int32_t number, int32_t state) {
    CTutorialItem item;
    const bool found = world.FindDoor(number, item);
    // The lookup happens while building, not when the lesson starts. The condition copies the kind
    // and id, so the pointer to the local item need not outlive this call.
    add(std::make_unique<CTutorialConditionCombatItemStatus>(kGoal, found ? &item : nullptr, state));
  };
  const auto allGone = [&](int32_t kind) { add(std::make_unique<CTutorialConditionCombatItemAllGone>(kGoal, kind)); };
  const auto open = [&](std::initializer_list<int32_t> doors) {
    for (int32_t number : doors) step->AddDoorAction(CTutorialDoorAction(CTutorialDoorAction::kOpen, number));
  };
  const auto close = [&](int32_t number) {
    step->AddDoorAction(CTutorialDoorAction(CTutorialDoorAction::kClose, number));
  };
  // Everyone stays in the backyard, kneeling, with full magazines.
  const auto backyardHolds = [&]() {
    inBox(kHold, kAll, "", "backyard_1");
    stance(kHold, kAll, "", 2);
    // A magazine that is no longer full fails the step just as leaving the box does, and the chain
    // of fallbacks then leads back to step 20.
    status(kHold, kAll, "", kFullMagazine);
  };

  // One lesson step per line: the step, then its conditions.
  // clang-format off
  // The camera and selection.
  next(0); camera(CTutorialConditionCamera::kPan);
  next(1); camera(CTutorialConditionCamera::kRotate);
  next(2); camera(CTutorialConditionCamera::kZoom);
  next(3); camera(CTutorialConditionCamera::kReset);
  next(4); select({"Joker"});
  next(5); camera(CTutorialConditionCamera::kFollow, "Hartman");
  next(6); select({"Joker", "Stanley", "Cowboy", "Hartman"});
  // Moving and stances.
  next(7); inBox(kGoal, kAll, "", "junkyard_1");
  next(8);
  // Four separate goals, so every one of the boxes needs a character in the same update.
  for (const char* box : {"warehouse_1", "warehouse_2", "warehouse_3", "warehouse_4"}) inBox(kGoal, kAny, "", box);
  open({100});
  // The door opened for step 8 shuts when this step starts, and gets the same order again when a
  // failure in step 10 leads back here.
  next(9); inBox(kGoal, kNamed, "Joker", "warehouse_a"); stance(kGoal, kNamed, "Joker", 1); close(100);
  next(10); inBox(kGoal, kNamed, "Joker", "warehouse_b"); stance(kHold, kNamed, "Joker", 1);
  next(11); inBox(kGoal, kNamed, "Joker", "warehouse_b"); stance(kGoal, kNamed, "Joker", 0);
  next(12); inBox(kGoal, kNamed, "Joker", "warehouse_c"); stance(kHold, kNamed, "Joker", 0);
  // Shooting.
  next(13); inBox(kGoal, kAll, "", "backyard_1"); open({101});
  next(14); inBox(kGoal, kNamed, "Hartman", "backyard_shoot_a"); stance(kGoal, kNamed, "Hartman", 2); close(101);
  next(15); inBox(kHold, kNamed, "Hartman", "backyard_shoot_a"); stance(kHold, kNamed, "Hartman", 2);
  damaged("Hartman", "targetdummy_shoot_a");
  next(16); inBox(kGoal, kNamed, "Hartman", "backyard_shoot_b"); stance(kGoal, kNamed, "Hartman", 3);
  // The first update queues fire mode 1 for Hartman, while this goal wants mode 0, so the mode has
  // to be switched before the hit counts.
  next(17); status(kGoal, kNamed, "Hartman", kFireModeSingle);
  inBox(kHold, kNamed, "Hartman", "backyard_shoot_b"); stance(kHold, kNamed, "Hartman", 3);
  damaged("Hartman", "targetdummy_shoot_b");
  next(18); inBox(kGoal, kNamed, "Hartman", "backyard_shoot_c"); stance(kGoal, kNamed, "Hartman", 0);
  next(19); inBox(kHold, kNamed, "Hartman", "backyard_shoot_c"); stance(kHold, kNamed, "Hartman", 0);
  damaged("Hartman", "targetdummy_shoot_c");
  // Reloading and the plan mode.
  next(20); inBox(kGoal, kAll, "", "backyard_1"); stance(kGoal, kAll, "", 2);
  next(21); inBox(kHold, kAll, "", "backyard_1"); stance(kHold, kAll, "", 2);
  status(kGoal, kAll, "", kFullMagazine);
  next(22); backyardHolds(); plan(kGoal, 0);
  // From here on, goals reached in earlier plan lessons return as must-holds, so leaving plan mode
  // or losing a planned order fails the step.
  next(23); backyardHolds(); plan(kHold, 0); plan(kGoal, 1);
  next(24); backyardHolds(); plan(kHold, 0); plan(kHold, 1); plan(kGoal, 2);
  next(25); backyardHolds(); plan(kHold, 0); plan(kHold, 1); plan(kHold, 2); plan(kGoal, 3);
  next(26); plan(kGoal, 4);
  // Melee and grenades.
  next(27); inBox(kGoal, kAll, "", "backyard_2"); open({102});
  next(28); inventory(kGoal, kNamed, "Stanley", kInBody, 7); close(102);
  next(29); inventory(kHold, kNamed, "Stanley", kInBody, 7); damaged("Stanley", "targetdummy_melee");
  next(30); inventory(kGoal, kNamed, "Cowboy", kInBody, 126);
  next(31); inventory(kHold, kNamed, "Cowboy", kInBody, 126); inBox(kGoal, kNamed, "Cowboy", "backyard_grenadethrow");
  next(32); inBox(kHold, kNamed, "Cowboy", "backyard_grenadethrow");
  add(std::make_unique<CTutorialConditionTargetContext>(kGoal, 7, "Cowboy"));
  next(33); inBox(kHold, kNamed, "Cowboy", "backyard_grenadethrow");
  add(std::make_unique<CTutorialConditionCombatItemInBox>(kGoal, "backyard_grenadeland"));
  // Healing.
  next(34); inBox(kGoal, kAll, "", "bunker_1"); open({103});
  next(35); inventory(kGoal, kNamed, "Hartman", kInBody, 104); close(103);
  next(36); status(kGoal, kNamed, "npc_patient_01", kPoolFull);
  next(37); inventory(kGoal, kNamed, "Stanley", kInBody, 100); open({104});
  next(38); status(kGoal, kNamed, "npc_patient_02", kPoolFull);
  // Tools, doors and explosives.
  next(39); inBox(kGoal, kAll, "", "training_1"); open({105});
  next(40); inventory(kGoal, kNamed, "Joker", kInBody, 182); close(105);
  next(41); door(1, kDoorOpen);
  next(42); inventory(kGoal, kNamed, "Cowboy", kInBody, 181);
  next(43); door(3, kDoorOpen);
  next(44); inventory(kGoal, kAny, "", kCarried, 201);
  next(45); door(2, kDoorOpen);
  next(46); inventory(kGoal, kNamed, "Cowboy", kInBody, 161);
  next(47);
  {
    // The first spot listed at build time is the one this step watches, by its id. The vector may
    // go once the condition has copied what it needs.
    std::vector<CTutorialItem> spots;
    world.GetCombatItemsOfKind(kTutorialItemExplosivesSpot, spots);
    add(std::make_unique<CTutorialConditionCombatItemStatus>(kGoal, spots.empty() ? nullptr : &spots.front(),
                                                             kSpotActive));
  }
  next(48); allGone(kTutorialItemExplosivesSpot);
  next(49); inBox(kGoal, kAll, "", "training_2");
  next(50); inventory(kGoal, kNamed, "Cowboy", kInBody, 120);
  next(51); allGone(kTutorialItemMine);
  // Supplies.
  next(52); inBox(kGoal, kAll, "", "hut_1"); open({106});
  next(53); inventory(kGoal, kNamed, "Cowboy", kCarried, kSupplyItem);
  next(54); inventory(kGoal, kNamed, "Joker", kCarried, kSupplyItem);
  next(55); inventory(kGoal, kNamed, "Joker", kInBody, kSupplyItem); inventory(kGoal, kNamed, "Joker", kInBody, 110);
  next(56); inventory(kGoal, kNamed, "Joker", kWhole, kSupplyItem);
  // Without conditions this step is done at its first update, so its only effect is to open doors.
  // Doors 104 and 106 are absent because no earlier step closes them.
  next(57); open({100, 101, 102, 103, 105});
  // clang-format on

  for (int32_t fallback : kFallbackSteps) m_steps[static_cast<size_t>(fallback)].SetFallback(true);
}

// Runs once, even while the opening pause is still counting. The damage gives steps 36 and 38
// something to heal, as both want the patients' pool 0 at its maximum.
void CTutorialController::FirstFrame() {
  for (int32_t door : {1, 2, 3}) m_world.LearnDoor(door);
  m_world.QueueFireMode("Hartman", 1);
  m_world.HitCharacter("npc_patient_01", 1, 0.2f);
  m_world.HitCharacter("npc_patient_02", 2, 0.4f);
  m_world.WoundAttribute("npc_patient_02", 0);
  m_firstFrame = 0;
}

// Plays one frame. The order matters: first-frame setup, then the finished check, then the pause,
// and only then the current step's test.
void CTutorialController::Update(float timeStep) {
  if (m_firstFrame != 0) FirstFrame();
  // The lessons do not start over once the last is done: the first ones'
  // door actions would shut again the way out that the end opened.
  if (m_finished != 0) return;
  // The frame that brings the timer to zero or below still returns, so testing resumes in the next
  // one. Condition clocks stand still meanwhile.
  if (m_waitTimer > 0.0f) {
    m_waitTimer -= timeStep;
    return;
  }
  m_status = kTutorialPending;
  for (;;) {
    CTutorialStep& step = m_steps[static_cast<size_t>(m_currentStep)];
    // Covers only the very first step. Later steps are started at the moment the index moves.
    if (m_started == 0) {
      step.Start(m_world);
      m_started = 1;
    }
    const int32_t result = step.Update(timeStep, m_world);
    // Only the first result of this call counts. Once it is a failure, the results of the steps
    // walked back over are dropped, so the status stays failed and `m_failedStep` keeps the step
    // that caused it.
    if (m_status == kTutorialPending) {
      m_status = result;
      if (result == kTutorialFailed) m_failedStep = m_currentStep;
    }
    if (m_status != kTutorialFailed) break;
    // A failed step goes back over the steps that allow it to the nearest
    // one that does not, starting each again on the way.
    if (!step.HasFallback() || m_currentStep == 0) return;
    // The loop goes on with the earlier step and ends at one without fallback. A failure in step
    // 12 starts 11 and stops there.
    --m_currentStep;
    m_steps[static_cast<size_t>(m_currentStep)].Start(m_world);
    m_waitTimer = kPause;
  }
  if (m_status != kTutorialDone) return;
  ++m_currentStep;
  if (m_currentStep >= kStepCount) {
    m_finished = 1;
    // Index 0 keeps later marker queries inside the array, where 58 would be out of range.
    m_currentStep = 0;
    return;
  }
  // Starting before the pause lets door actions take effect at once, while the tests wait.
  m_steps[static_cast<size_t>(m_currentStep)].Start(m_world);
  m_waitTimer = kPause;
}

// Moves the index alone. The first update then starts that step, so earlier steps' door actions
// never run.
void CTutorialController::StartAt(int32_t step) {
  if (m_started != 0 || step < 0 || step >= kStepCount) return;
  m_currentStep = step;
}

// During a pause this already gives the markers of the step to come.
void CTutorialController::CollectMarkerPositions(std::vector<CMatVector3>& out) const {
  m_steps[static_cast<size_t>(m_currentStep)].CollectMarkerPositions(m_world, out);
}

// Destroys the conditions while the world still exists. The index and flags keep their values.
void CTutorialController::Clear() {
  for (CTutorialStep& step : m_steps) step = CTutorialStep();
}

}  // namespace Game::KS
