/*
 * Merges the tests of single conditions into one result for a step and moves doors when the step
 * starts. On each update every condition first receives the frame's time and is then evaluated.
 */
#include "presentation/tutorial_step.h"

namespace Game::KS {

namespace {

// Event sound rows by the door's sound kind (standard, metal, jail).
constexpr int32_t kOpenSoundRows[3] = {3, 2, 0};
constexpr int32_t kCloseSoundRows[3] = {7, 6, 1};
constexpr int32_t kDoorOpen = 1;
constexpr int32_t kDoorClosed = 2;

}  // namespace

// For a must-hold even a pending test is a failure.
int32_t CTutorialCondition::Evaluate(CTutorialWorld& world) {
  const int32_t result = Test(world);
  if (m_mode == kMustHold) return result == kTutorialDone ? kTutorialDone : kTutorialFailed;
  return result;
}

void CTutorialDoorAction::Run(CTutorialWorld& world) const {
  CTutorialItem door;
  if (!world.FindDoor(m_door, door)) return;
  const bool open = m_mode == kOpen;
  world.SetCombatItemState(door.id, open ? kDoorOpen : kDoorClosed);
  // The door has already changed state here. A sound kind outside the tables just stays silent.
  if (door.soundKind < 0 || door.soundKind > 2) return;
  world.PlayEventSound(open ? kOpenSoundRows[door.soundKind] : kCloseSoundRows[door.soundKind], door.position);
}

void CTutorialStep::Start(CTutorialWorld& world) {
  for (auto& condition : m_conditions) condition->Start(world);
  for (const CTutorialDoorAction& action : m_doorActions) action.Run(world);
}

int32_t CTutorialStep::Update(float timeStep, CTutorialWorld& world) {
  int32_t result = kTutorialDone;
  for (auto& condition : m_conditions) {
    condition->AddTime(timeStep);
    const int32_t evaluation = condition->Evaluate(world);
    // Failure sticks: done, failed, pending gives failed. The loop still runs on, so no condition
    // misses its time or its test.
    if (evaluation != kTutorialDone && result != kTutorialFailed) result = evaluation;
  }
  return result;
}

void CTutorialStep::CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const {
  for (const auto& condition : m_conditions) condition->CollectMarkerPositions(world, out);
}

}  // namespace Game::KS
