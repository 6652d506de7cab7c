#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalPlayer;

// Turns the character toward a point or toward another character until its
// heading is within a degree of the direction.
class CPlayerActionRotateTo : public CPlayerAction {
 public:
  static constexpr float kFacingTolerance = 0.0174532924f;

  CPlayerActionRotateTo(CCombat* combat, CTacticalPlayer* player, const CMatVector3& lookPoint);
  CPlayerActionRotateTo(CCombat* combat, CTacticalPlayer* player, int32_t targetId);

  const CMatVector3& GetLookPoint() const { return m_lookPoint; }
  int32_t GetTargetId() const override { return m_targetId; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  // The heading toward the look point, refreshed from the target; false when
  // the target is gone or the point lies straight above or below.
  bool WantedHeading(float& heading);

  CTacticalPlayer* m_character;
  CMatVector3 m_lookPoint;
  int32_t m_targetId;
  int32_t m_facingCharacter;
};

}  // namespace Logic::KS
