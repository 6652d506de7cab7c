#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalPlayer;
struct COrdnanceServices;

// Throwing a grenade: walk to the throwing position, face the target, wind
// up and, at the release moment, send one grenade from the hand along a
// ballistic arc to the target point.
class CPlayerActionThrowGrenade : public CPlayerAction {
 public:
  static constexpr float kFarThrow = 100.0f;
  static constexpr float kArrivalRadius = 1.5f;
  static constexpr float kLaunchForceFactor = 600.0f;
  // By stance 0 to 3: duration near, duration far, release near, release far.
  static constexpr float kTiming[4][4] = {
      {1.23f, 1.83f, 1.2f, 1.3f},
      {1.23f, 1.83f, 1.2f, 1.3f},
      {1.23f, 1.83f, 1.2f, 1.4f},
      {1.5f, 1.5f, 1.4f, 1.4f},
  };

  CPlayerActionThrowGrenade(COrdnanceServices& services, CTacticalPlayer* player, const CMatVector3& throwingPosition,
                            const CMatVector3& targetPoint, float throwAngle);

  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void Reset(CCharacterEventQueue* events) override;
  void NotifyListener(CPlayerListener& listener) override;

  bool IsFarThrow() const { return m_far != 0; }
  bool IsThrown() const { return m_thrown; }
  float GetReleaseCountdown() const { return m_releaseCountdown; }

 private:
  static float Timing(int32_t stance, int32_t column);
  // The grenade's record in the hand, null when the hand holds none.
  const class CItemRecord* HandGrenade() const;
  bool Release();

  COrdnanceServices& m_services;
  CTacticalPlayer* m_character;
  int32_t m_far;
  CMatVector3 m_throwingPosition;
  CMatVector3 m_targetPoint;
  float m_throwAngle;
  float m_releaseCountdown;
  bool m_thrown = false;
};

}  // namespace Logic::KS
