#include "rules/tactical/combat_services.h"

#include <map>

#include "code_shared/base/random.h"
#include "code_shared/base/random_source.h"

namespace Logic::KS {

namespace {

// Few combats exist at a time (one level, plus tests), so a small map keyed
// by the combat keeps the actions' constructors as their callers know them.
std::map<const CCombat*, const CCombatServices*>& Installed() {
  static std::map<const CCombat*, const CCombatServices*> installed;
  return installed;
}

}  // namespace

void SetCombatServices(const CCombat& combat, const CCombatServices* services) {
  if (services == nullptr) {
    Installed().erase(&combat);
  } else {
    Installed()[&combat] = services;
  }
}

const CCombatServices* GetCombatServices(const CCombat* combat) {
  if (combat == nullptr) return nullptr;
  const auto found = Installed().find(combat);
  return found != Installed().end() ? found->second : nullptr;
}

CBaseRandom& GetShotRandom(const CCombatServices& services) {
  if (services.shotRandom != nullptr) return *services.shotRandom;
  static CBaseRandom clockSeeded(BaseClock());
  return clockSeeded;
}

}  // namespace Logic::KS
