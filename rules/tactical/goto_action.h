#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalAgent;
class CTacticalCharacter;

// Walks a character to a point along the path its navigation agent plans:
// it replans when the goal drifts, gives up when the character stays
// blocked and arrives once the character can brake to a halt there. The
// character reads the gait to choose its speed.
class CPlayerActionGoto : public CPlayerAction {
 public:
  // The followed goal may drift this far before it is handed over again,
  // and the path may end this far beyond the braking reach.
  static constexpr float kReplanDistance = 1.0f;
  static constexpr float kArrivalSlack = 1.0f;
  // Noise kinds for the character's stance (rows) and the gait (columns).
  static constexpr int32_t kStimulus[4][6] = {
      {17, 17, 17, 17, 17, 17},
      {16, 16, 16, 16, 16, 17},
      {11, 15, 13, 12, 12, 17},
      {14, 14, 14, 14, 14, 17},
  };

  // `gait` 0 run, 1 walk, 2 sneak.
  CPlayerActionGoto(CCombat* combat, CPlayer* player, const CMatVector3& target, int32_t gait, float radius);

  const CMatVector3& GetTargetPoint() const { return m_target; }
  int32_t GetGait() const { return m_gait; }
  float GetRadius() const { return m_radius; }
  int32_t GetVariant() const override { return m_gait; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  // Brakes the character and lets it stop facing anyone.
  void Cancel(CCharacterEventQueue* events) override;

 protected:
  void SetTargetPoint(const CMatVector3& point) { m_target = point; }

 private:
  CTacticalCharacter* Character() const;
  // A climb at a ladder link or an opening of a closed door ahead, queued
  // before the walk goes on; answers the frame's result, or -1 when the way
  // ahead needs neither.
  int32_t InsertRouteStep(CTacticalCharacter& character, CTacticalAgent& agent);

  CMatVector3 m_target;
  int32_t m_gait;
  float m_radius;
};

// A walk to another character, whose position is the goal anew on every
// frame.
class CPlayerActionIntercept : public CPlayerActionGoto {
 public:
  CPlayerActionIntercept(CCombat* combat, CPlayer* player, int32_t targetId, int32_t gait, float radius)
      : CPlayerActionGoto(combat, player, CMatVector3(), gait, radius), m_targetId(targetId) {}

  int32_t GetTargetCharacterId() const { return m_targetId; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  bool FollowTarget();

  int32_t m_targetId;
};

}  // namespace Logic::KS
