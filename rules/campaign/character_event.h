#pragma once

#include <cstdint>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/vector3.h"

namespace Logic::KS {

// An announcement posted to a campaign character's event queue (voice lines
// and feedback). Every poster starts one with Init or InitAt. Pooled.
struct CCharacterEvent : CBaseSmallValueObject<> {
  int32_t kind = 0;
  CMatVector3 position;  // zero when the event has no place
  int32_t value = -1;    // -1 when the kind carries none
  int32_t secondValue = -1;
  float delay = 0.0f;  // seconds until the event is played

  void Init(int32_t eventKind, float eventDelay);
  void InitAt(int32_t eventKind, const CMatVector3& eventPosition, float eventDelay);
};

}  // namespace Logic::KS
