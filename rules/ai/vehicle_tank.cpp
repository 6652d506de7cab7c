/*
 * Ties a tank's hit points to its turret gunner: the gunner acts first in an update and is told to
 * stop once no hit points are left.
 */
#include "rules/ai/vehicle_tank.h"

namespace Logic::KS {

CVehicleTank::CVehicleTank(COrdnanceServices& services, int32_t id, int32_t side, const CMatVector3& position,
                           float heading)
    : CVehicle(id, kTypeTank, side, position, heading, kHitPoints, kArmour, kExperienceValue),
      m_gunner(std::make_unique<CTankGunner>(services, side, position, heading)) {}

bool CVehicleTank::IsFighting() const {
  const int32_t state = m_gunner->GetState();
  if (state == CTankGunner::kStateStopping || state == CTankGunner::kStateStopped) return false;
  return !(m_gunner->GetTargetId() == -1 && state == CTankGunner::kStateAiming);
}

void CVehicleTank::Update(float frameTime, CCombat& combat) {
  m_gunner->Update(frameTime, combat);
  const int32_t state = m_gunner->GetState();
  // The state test keeps a stopped gunner stopped; without it the next update would put it back to
  // stopping.
  if (GetHitPoints() <= 0 && state != CTankGunner::kStateStopping && state != CTankGunner::kStateStopped) {
    m_gunner->SetState(CTankGunner::kStateStopping);
  }
}

}  // namespace Logic::KS
