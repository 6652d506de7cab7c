#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/math/vector3.h"
#include "rules/ai/tank_gunner.h"
#include "rules/campaign/vehicle.h"

namespace Logic::KS {

// A tank: a vehicle whose turret gunner fights while the tank lasts.
class CVehicleTank : public CVehicle {
 public:
  static constexpr int32_t kHitPoints = 300;
  static constexpr int32_t kArmour = 80;
  static constexpr uint32_t kExperienceValue = 500;
  static constexpr float kAimHeight = 17.0f;

  CVehicleTank(COrdnanceServices& services, int32_t id, int32_t side, const CMatVector3& position, float heading);

  CMatVector3 GetPosition() const override { return GetStandPosition() + CMatVector3(0.0f, kAimHeight, 0.0f); }
  bool IsFighting() const override;
  // The gunner's step; a destroyed tank stops it. No reward through here.
  void Update(float frameTime, CCombat& combat) override;

  CTankGunner& GetGunner() { return *m_gunner; }
  const CTankGunner& GetGunner() const { return *m_gunner; }

 private:
  std::unique_ptr<CTankGunner> m_gunner;
};

}  // namespace Logic::KS
