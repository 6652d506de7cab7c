#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/vector3.h"
#include "presentation/target_kind.h"

struct CPskRayHit;

namespace Logic::KS {
class CCombat;
class CTacticalCharacter;
}  // namespace Logic::KS

namespace Visual {
class CGroup;
}  // namespace Visual

namespace Game::KS {

class CPlayer;

// What the selected character would do with the thing under the cursor: the
// cursor's ray goes through the level (passing hidden buildings when asked
// and characters that are not shown) and settles on a character (with the
// body part hit), a vehicle, an interactive object or plain ground, giving
// the target kind (TargetKind), point and ids. The mouse control makes one
// each frame.
//
// Main thread only.
class CPlayerTargetContext : public CBaseSmallObject<> {
 public:
  // Collision groups as the hit shapes carry them, and the rays' masks.
  static constexpr uint16_t kGroupCharacter = 3;
  static constexpr uint16_t kGroupVehicle = 4;
  static constexpr uint16_t kGroupObject = 6;
  static constexpr uint16_t kGroupBuilding = 8;
  static constexpr uint32_t kGroundMask = 769;
  static constexpr uint32_t kGroundMaskThroughHidden = 513;
  static constexpr float kRayLength = 1000.0f;
  static constexpr float kObjectRadius = 5.0f;

  // The presentation's characters by id; the acting character's combat.
  CPlayerTargetContext(const std::map<int32_t, std::unique_ptr<CPlayer>>& characters, Logic::KS::CCombat& combat,
                       const std::vector<Visual::CGroup*>& hiddenGroups, const CMatVector3& direction,
                       const CMatVector3& origin, Logic::KS::CTacticalCharacter& acting, bool seeThroughHidden,
                       int32_t requestedKind);
  ~CPlayerTargetContext() override = default;

  bool IsValid() const { return m_valid; }
  uint32_t GetKind() const { return m_kind; }
  const CMatVector3& GetPoint() const { return m_point; }
  int32_t GetCharacterId() const { return m_characterId; }
  int32_t GetVehicleId() const { return m_vehicleId; }
  uint8_t GetBodyPart() const { return m_bodyPart; }
  int32_t GetObjectId() const { return m_objectId; }
  bool IsThroughHidden() const { return m_throughHidden; }

  // What a requested kind looks for.
  struct CRow;

 private:
  bool InHiddenGroup(const CPskRayHit& hit) const;
  bool IsShown(int32_t characterId) const;
  // The steps of the settling: each answers whether the context is decided.
  bool SettleObject(const CRow& row, const CPskRayHit& hit, int32_t handClass, int32_t handSubtype);
  // 0 decided, 1 go on with the vehicle, 2 go on with the ground.
  int32_t SettleCharacter(const CRow& row, const CPskRayHit& hit, int32_t handClass, int32_t handSubtype,
                          bool hasAmmunition);
  bool SettleVehicle(const CPskRayHit& hit, bool hasAmmunition);

  const std::map<int32_t, std::unique_ptr<CPlayer>>& m_characters;
  const std::vector<Visual::CGroup*>& m_hiddenGroups;
  Logic::KS::CTacticalCharacter& m_acting;
  Logic::KS::CCombat& m_combat;
  bool m_valid = false;
  uint32_t m_kind = 0;
  CMatVector3 m_point;
  int32_t m_characterId = -1;
  int32_t m_vehicleId = -1;
  uint8_t m_bodyPart = 0;
  int32_t m_objectId = -1;
  bool m_throughHidden = false;
  // The door whose doorway the ray met first (-1 none).
  int32_t m_doorwayId = -1;
};

}  // namespace Game::KS
