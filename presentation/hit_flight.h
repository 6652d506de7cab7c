#pragma once

#include <cstdint>

namespace Logic::KS {
class CPlayer;
class CCombatRayCaster;
struct CCombatHitRecord;
}  // namespace Logic::KS

namespace Game::KS {

// What the action camera's flight at a hit does to the fight, apart from
// the picture: which hits ask for one, when one may start (not while one
// runs, nor within 6 seconds after the last ended), and the time factor that
// slows the logic's step while it runs. The game's action camera flies by
// it; the headless fight, which has no camera, runs it alone, so that a
// fight slows down at the same hits and by the same amounts in both.
class CHitFlight {
 public:
  // The options' switch of the flights at hits on the player's own
  // characters, on when the game starts.
  static constexpr uint32_t kFlightsAtOwnHits = 1;
  static constexpr uint32_t kDefaultFlags = kFlightsAtOwnHits;
  static constexpr float kSeconds = 4.0f;

  // A veteran enemy's hit is always worth a flight; a critical hit on one
  // of the player's own only with kFlightsAtOwnHits in `flags`. Either only
  // when the camera has a free view over the line of fire (null rays see
  // everything free).
  static bool IsFlightHit(const Logic::KS::CPlayer& shooter, const Logic::KS::CPlayer& hit,
                          const Logic::KS::CCombatHitRecord& record, uint32_t flags, Logic::KS::CCombatRayCaster* rays);

  // A new level: the lockout is over.
  void Reset() { m_lockout = -1.0f; }
  // A flight of `duration` seconds, unless one runs or the lockout has not
  // run out; true when it starts.
  bool Start(float duration);
  void Stop() { m_running = 0; }
  // One frame of real time: a running flight advances and ends once past
  // its duration; otherwise the lockout runs down. True while the flight
  // runs after the step.
  bool Update(float timeStep);

  bool IsRunning() const { return m_running != 0; }
  // The factor on the logic's step: the flight's curve while it runs.
  float GetTimeFactor() const { return m_running != 0 ? m_timeFactor : 1.0f; }
  float GetProgress() const { return m_progress; }
  float GetLockout() const { return m_lockout; }

 private:
  uint8_t m_running = 0;
  float m_timeFactor = 1.0f;
  float m_elapsed = 0.0f;
  float m_duration = 1.0f;
  float m_progress = 0.0f;
  float m_lockout = -1.0f;
};

}  // namespace Game::KS
