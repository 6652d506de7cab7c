#pragma once

#include <cstdint>

class CBaseRandom;

namespace Logic::KS {

class CCombat;
class CPlayer;

// Told of every hit a character takes (shots, blows, blasts, gas,
// bleeding), after the hit is applied: a headless fight counts them.
class CCombatHitObserver {
 public:
  // Source 0 weapons and explosions, 1 gas, 2 bleeding; the attacker id is
  // -1 for none.
  virtual void OnCharacterHit(const CPlayer& victim, int32_t attackerId, uint32_t damage, int32_t source) = 0;

 protected:
  ~CCombatHitObserver() = default;
};
class CCombatRayCaster;
class CRouteSteps;
class CShotEffects;
struct COrdnanceServices;

// What the actions of a running level reach beyond the combat state: the
// ray caster of its physics world, the generator of shot offsets (seeded
// from the clock unless a fight is to replay), and the missiles, impacts,
// vehicles, ladders and doors the other rules provide. Any of them may be
// null; an action that needs a missing one fails.
struct CCombatServices {
  CCombatRayCaster* rays = nullptr;
  CBaseRandom* shotRandom = nullptr;
  CShotEffects* shotEffects = nullptr;
  CRouteSteps* routeSteps = nullptr;
  // Grenades, mines, charges and their blasts; throwing, planting and
  // disarming need them.
  COrdnanceServices* ordnance = nullptr;
  CCombatHitObserver* hits = nullptr;
};

// The level installs its services for its combat and removes them (null)
// before the combat goes; main thread only.
void SetCombatServices(const CCombat& combat, const CCombatServices* services);
// Null when none are installed or the combat is null.
const CCombatServices* GetCombatServices(const CCombat* combat);
// The services' shot generator, or else one shared generator seeded once
// from the processor clock.
CBaseRandom& GetShotRandom(const CCombatServices& services);

}  // namespace Logic::KS
