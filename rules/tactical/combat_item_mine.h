#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/matrix33.h"
#include "code_shared/math/ray.h"
#include "code_shared/math/vector3.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic {
class CObject;
}

namespace Logic::KS {

class CItemRecord;

// A mine on the ground: it arms itself once nobody of its side is within 20
// units and goes off when a character who is not its friend comes that
// close, unless that character is disarming it.
class CCombatItemMine : public COrdnanceItem {
 public:
  static constexpr float kConcealment = 0.5f;
  static constexpr float kTriggerRadius = 20.0f;
  static constexpr float kBlastRaise = 3.0f;
  static constexpr int32_t kUnknownDifficulty = 100;

  // The point is put on the ground below it, raised by 1.
  CCombatItemMine(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t itemIndex,
                  const CMatVector3& point);

  bool Update(float frameTime) override;
  // The disarming difficulty from the mine's item record.
  int32_t GetDifficulty() const override;
  bool IsArmed() const { return m_armed; }

 private:
  const CItemRecord* FindMineRecord() const;

  bool m_armed = false;
};

CCombatItemMine& CreateMine(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t itemIndex,
                            const CMatVector3& point);

// A place where a charge can be set, typically a wall that can be blasted:
// it blocks the navigation mesh until it fires, then frees the passage,
// removes the items sharing its visual parts and explodes with the charge.
class CCombatItemExplosivesSpot : public COrdnanceItem {
 public:
  enum : int32_t { kChargeNone = 0, kChargeTimed = 1, kChargeRemote = 2 };
  static constexpr float kTimedFuse = 3.0f;
  static constexpr float kStandOff = 5.5f;
  static constexpr int32_t kBlastExperience = 100;

  CCombatItemExplosivesSpot(COrdnanceServices& services, int32_t number, const CMatVector3& position,
                            const CMatMatrix33& rotation, const Logic::CObject* sourceObject);

  bool Update(float frameTime) override;
  int32_t GetNumber() const override { return m_number; }
  // 0 → 4 arms it for the character of the parameter; 4 → 5 fires it.
  void SetState(int32_t state, int32_t parameter = -1) override;
  // Where a character stands to set a charge, and the point it faces.
  void GetAccessPoints(std::vector<CMatRay>& out) const override;
  void SetChargeKind(int32_t kind) { m_chargeKind = kind; }
  int32_t GetChargeKind() const { return m_chargeKind; }
  float GetFuse() const { return m_fuse; }
  const CMatMatrix33& GetRotation() const { return m_rotation; }

 private:
  void Fire();

  CMatMatrix33 m_rotation;
  int32_t m_number;
  int32_t m_chargeKind = kChargeNone;
  float m_fuse = 0.0f;
};

CCombatItemExplosivesSpot& CreateExplosivesSpot(COrdnanceServices& services, int32_t number,
                                                const CMatVector3& position, const CMatMatrix33& rotation,
                                                const Logic::CObject* sourceObject);

}  // namespace Logic::KS
