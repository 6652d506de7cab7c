#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"

namespace Logic::KS {

class CCombat;

// A target of a tactical level that is not a character: a tank, a target
// dummy, or (rebuilt from a saved level of another type) a plain vehicle.
// The combat keeps them by id, updates them every frame and saves them as
// 'cvhl' records; the level state stores the type, id, position and heading
// ahead of each record.
class CVehicle : public CFileObject {
 public:
  enum : int32_t { kTypeTank = 1, kTypeTargetDummy = 2, kTypePlain = 3 };
  enum : int32_t { kStateIntact = 0, kStateDamaged = 1, kStateDestroyed = 2 };
  // No saved vehicle lists more attackers than this.
  static constexpr uint32_t kMaxSavedAttackers = 4096;

  CVehicle(int32_t id, int32_t vehicleType, int32_t side, const CMatVector3& position, float heading, int32_t hitPoints,
           int32_t armour, uint32_t experienceValue);

  int32_t GetId() const { return m_id; }
  int32_t GetVehicleType() const { return m_vehicleType; }
  const CMatVector3& GetStandPosition() const { return m_position; }
  float GetHeading() const { return m_heading; }
  int32_t GetMaxHitPoints() const { return m_maxHitPoints; }
  int32_t GetMaxArmour() const { return m_maxArmour; }
  uint32_t GetExperienceValue() const { return m_experienceValue; }
  int32_t GetSide() const { return m_side; }
  int32_t GetHitPoints() const { return m_hitPoints; }
  int32_t GetArmour() const { return m_armour; }
  int32_t GetVehicleState() const { return m_vehicleState; }
  int32_t GetPreviousState() const { return m_previousState; }
  const std::vector<int32_t>& GetAttackers() const { return m_attackers; }

  // The point that shots and blasts aim at.
  virtual CMatVector3 GetPosition() const { return m_position; }
  virtual bool IsMeleeTarget() const { return false; }
  // The combat holds its calm timer at 0 while any vehicle fights.
  virtual bool IsFighting() const { return false; }
  // Rewards the side-0 attackers once the vehicle is destroyed.
  virtual void Update(float frameTime, CCombat& combat);

  // The armour is taken off every amount; damage without an attacker (-1)
  // changes no hit points.
  void ApplyDamage(int32_t amount, int32_t attackerId, bool noDamage);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  int32_t m_id;
  int32_t m_vehicleType;
  CMatVector3 m_position;
  float m_heading;
  int32_t m_maxHitPoints;
  int32_t m_maxArmour;
  uint32_t m_experienceValue;
  int32_t m_side;
  int32_t m_hitPoints;
  int32_t m_armour;
  int32_t m_vehicleState = kStateIntact;
  int32_t m_previousState = kStateIntact;
  std::vector<int32_t> m_attackers;
};

// A practice target: practically indestructible, open to melee.
class CVehicleTargetDummy : public CVehicle {
 public:
  CVehicleTargetDummy(int32_t id, int32_t side, const CMatVector3& position, float heading);
  CMatVector3 GetPosition() const override { return GetStandPosition() + CMatVector3(0.0f, 15.0f, 0.0f); }
  bool IsMeleeTarget() const override { return true; }
  void Update(float /*frameTime*/, CCombat& /*combat*/) override {}
};

}  // namespace Logic::KS
