/*
 * Prepares an event for posting: Init hands InitAt a zero position, and InitAt overwrites all five
 * fields, so values are set afterwards.
 */
#include "rules/campaign/character_event.h"

namespace Logic::KS {

void CCharacterEvent::Init(int32_t eventKind, float eventDelay) {
  InitAt(eventKind, CMatVector3(0.0f, 0.0f, 0.0f), eventDelay);
}

void CCharacterEvent::InitAt(int32_t eventKind, const CMatVector3& eventPosition, float eventDelay) {
  kind = eventKind;
  position = eventPosition;
  value = -1;
  secondValue = -1;
  delay = eventDelay;
}

}  // namespace Logic::KS
