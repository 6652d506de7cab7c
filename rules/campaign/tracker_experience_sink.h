#pragma once

#include <cstdint>

#include "rules/campaign/character_experience.h"

namespace Logic::KS {

class CCombat;
class CWorldCharacter;

// Experience announcements of a rewarded character go out through the
// combat's event tracker.
class CTrackerExperienceSink : public CExperienceEventSink {
 public:
  CTrackerExperienceSink(CCombat& combat, CWorldCharacter& character) : m_combat(combat), m_character(character) {}
  void PostCharacterEvent(int32_t kind, int32_t value) override;

 private:
  CCombat& m_combat;
  CWorldCharacter& m_character;
};

}  // namespace Logic::KS
