#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Game::KS {

// What a character shows of itself beside its body (health bar, progress of
// its work, floating numbers, state markers): the character tells it what
// happened. The player control's feedback display implements it.
class CPlayerFeedbackSink {
 public:
  // Floating events.
  static constexpr int32_t kFloatDamage = 0;
  static constexpr int32_t kFloatHealing = 1;
  static constexpr int32_t kFloatExperience = 2;
  static constexpr int32_t kFloatDefaultText = 3;

  virtual ~CPlayerFeedbackSink() = default;
  // 0 to 1.
  virtual void SetBarValue(float value) = 0;
  // A progress event of a kind (0 heal, 1 repair, 2 disarm, 3 lock pick, 4
  // explosives, 5 mine, 6 crowbar, 7 key) for the duration.
  virtual void AddEvent(int32_t progressKind, float duration) = 0;
  // Ends the front progress event when it has the kind.
  virtual void FinishEvent(int32_t progressKind) = 0;
  // 0 after a success, 1 after a failure.
  virtual void SetStateMarker(int32_t marker) = 0;
  virtual void AddFloatingEvent(int32_t kind, int32_t first, int32_t second) = 0;
  virtual void SetPosition(const CMatVector3& point) = 0;
  // The marker over a non-player character and the squad number of one of
  // the player's.
  virtual void SetMarker(int32_t kind, int32_t squad) = 0;
  virtual void Update(float dt, float realDt) = 0;
};

}  // namespace Game::KS
