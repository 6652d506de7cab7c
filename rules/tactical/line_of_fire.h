#pragma once

namespace Logic::KS {

class CCombatRayCaster;
class CPlayerPose;

// Whether the shooter can put a shot on the target: its chest line must
// come within 15 of the target's chest, then a head-high line to the
// target, or to either side of it, must be free. The shooter pose is left
// looking at the last point tested.
bool CanHitPose(CCombatRayCaster& caster, CPlayerPose& shooter, const CPlayerPose& target);

}  // namespace Logic::KS
