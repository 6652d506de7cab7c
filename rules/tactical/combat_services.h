#pragma once

class CBaseRandom;

namespace Logic::KS {

class CCombat;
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
