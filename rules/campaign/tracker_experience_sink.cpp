/*
 * Wraps an experience announcement in a new character event and hands its ownership to the
 * combat's event tracker, along with the rewarded character.
 */
#include "rules/campaign/tracker_experience_sink.h"

#include <memory>

#include "rules/campaign/character_event.h"
#include "rules/campaign/combat.h"

namespace Logic::KS {

void CTrackerExperienceSink::PostCharacterEvent(int32_t kind, int32_t value) {
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(kind, 0.0f);
  event->value = value;
  m_combat.GetEventTracker().PostCharacterEvent(m_combat, m_character, std::move(event));
}

}  // namespace Logic::KS
