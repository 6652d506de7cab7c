#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/math/vector3.h"
#include "presentation/action_camera_move.h"
#include "presentation/hit_flight.h"

namespace Game::KS {

class CCameraControl;

// A game event of a character: its kind and where it happened.
struct CGameEvent {
  int32_t kind = 0;
  CMatVector3 point;
};

// The camera's two duties in a tactical level: short flights at strong hits
// (slow motion meanwhile), and the event pause, which after the first 12
// seconds of a level looks at a queued event the player asked to be told
// about and puts the game into plan mode.
class CActionCamera {
 public:
  static constexpr int32_t kSlotCount = 22;
  static constexpr int32_t kNoSlot = 22;
  static constexpr uint32_t kFlightsAtOwnHits = CHitFlight::kFlightsAtOwnHits;

  struct Entry {
    int32_t slot = 0;
    CMatVector3 point;
  };

  // The slot of an event kind; kNoSlot for a kind that has none.
  static int32_t SlotOfKind(int32_t kind);

  void Reset();
  float GetTimeFactor() const { return m_flight.GetTimeFactor(); }
  bool IsMoving() const { return m_flight.IsRunning(); }
  void StopMove() { m_flight.Stop(); }
  // A flight, unless one runs or the last ended less than 6 seconds ago.
  void StartMove(float duration, const CMatVector3& from, const CMatVector3& to);
  // Queues the events whose slots are switched on; answers the last slot
  // below 11 met (a reaction the character shows), else kNoSlot.
  int32_t QueueEvents(const std::vector<CGameEvent>& events);
  // True when the game must enter plan mode now.
  bool Update(CCameraControl& control, float timeStep);

  // The options' switch of the flights at the player's own characters' hits.
  bool IsOn() const { return (m_flags & kFlightsAtOwnHits) != 0; }
  void SetOn(bool on) { m_flags = on ? (m_flags | kFlightsAtOwnHits) : (m_flags & ~kFlightsAtOwnHits); }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  void SetSwitch(int32_t slot, bool on);
  bool GetSwitch(int32_t slot) const { return slot >= 0 && slot < kSlotCount && m_switches[slot] != 0; }
  const std::vector<Entry>& GetCurrentEvents() const { return m_current; }
  size_t GetQueuedCount() const { return m_queue.size(); }
  const CMatVector3& GetLastSpecialPoint() const { return m_lastSpecial; }
  float GetRunningTime() const { return m_runningTime; }
  float GetLockout() const { return m_flight.GetLockout(); }
  const CCameraMove& GetMove() const { return m_move; }
  const CHitFlight& GetFlight() const { return m_flight; }

 private:
  uint32_t m_flags = CHitFlight::kDefaultFlags;
  // The flight's time and lockout, and its picture.
  CHitFlight m_flight;
  CCameraMove m_move;
  float m_runningTime = 0.0f;
  uint8_t m_switches[kSlotCount] = {};
  float m_cooldown = -1.0f;
  std::deque<Entry> m_queue;
  std::vector<Entry> m_current;
  CMatVector3 m_lastSpecial{0.0f, 0.0f, 0.0f};
};

}  // namespace Game::KS
