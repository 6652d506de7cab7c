/*
 * Turns game events into camera pauses and runs the timed camera flights. QueueEvents stores the
 * points of events whose slot is switched on; a later Update moves the whole queue into m_current,
 * looks at its first entry and returns true. Flights advance in the same Update, where m_flight
 * keeps the time and m_move shows the picture.
 */
#include "presentation/action_camera.h"

#include "presentation/camera_control.h"

namespace Game::KS {

namespace {

constexpr float kQuietStart = 12.0f;
constexpr float kPauseCooldown = 2.0f;
constexpr int32_t kSpecialKind = 9;
constexpr int32_t kReactionSlots = 11;

}  // namespace

int32_t CActionCamera::SlotOfKind(int32_t kind) {
  switch (kind) {
    case 13: return 0;
    case 8: return 1;
    case 16: return 3;
    case 17: return 3;
    case 1: return 6;
    case 4: return 7;
    case 6: return 8;
    case 21: return 10;
    case 48: return 12;
    case 47: return 13;
    case 46: return 14;
    case 49: return 15;
    case 50: return 16;
    case 51: return 17;
    default: return kNoSlot;
  }
}

void CActionCamera::Reset() {
  m_runningTime = 0.0f;
  m_lastSpecial = CMatVector3(0.0f, 0.0f, 0.0f);
  m_flight.Reset();
  m_cooldown = -1.0f;
  // Events of the previous level would pause the new one at their places.
  m_queue.clear();
  m_current.clear();
}

void CActionCamera::SetSwitch(int32_t slot, bool on) {
  if (slot >= 0 && slot < kSlotCount) m_switches[slot] = on ? 1 : 0;
}

void CActionCamera::StartMove(float duration, const CMatVector3& from, const CMatVector3& to) {
  // A refused start leaves m_move alone, so a running flight keeps its two cameras.
  if (m_flight.Start(duration)) m_move.Start(from, to);
}

int32_t CActionCamera::QueueEvents(const std::vector<CGameEvent>& events) {
  int32_t result = kNoSlot;
  for (const CGameEvent& event : events) {
    // Must come before the slot lookup: kind 9 has no slot, so the loop skips the rest for it.
    if (event.kind == kSpecialKind) m_lastSpecial = event.point;
    const int32_t slot = SlotOfKind(event.kind);
    if (slot == kNoSlot) continue;
    // Reported even when the slot's switch is off. Kinds 13 and then 4 answer 7.
    if (slot < kReactionSlots) result = slot;
    if (m_switches[slot] != 0) m_queue.push_back({slot, event.point});
  }
  return result;
}

bool CActionCamera::Update(CCameraControl& control, float timeStep) {
  m_runningTime += timeStep;
  bool result = false;
  // No pause while a flight runs (nor at the step that ends it); the
  // lockout runs down in the flight's Update otherwise.
  const bool flying = m_flight.IsRunning();
  if (m_flight.Update(timeStep)) m_move.Show(m_flight.GetProgress(), control);
  if (!flying && m_runningTime > kQuietStart && !m_queue.empty() && m_cooldown < 0.0f) {
    m_current.assign(m_queue.begin(), m_queue.end());
    m_queue.clear();
    control.LookAt(m_current.front().point, true);
    // Lowered in this same call already: with steps of 0.5 s it leaves at 1.5, and since exactly 0
    // still blocks, the next pause can come 2.5 s later.
    m_cooldown = kPauseCooldown;
    result = true;
  }
  m_cooldown -= timeStep;
  // The point therefore lasts from QueueEvents to the end of the next Update.
  m_lastSpecial = CMatVector3(0.0f, 0.0f, 0.0f);
  return result;
}

}  // namespace Game::KS
