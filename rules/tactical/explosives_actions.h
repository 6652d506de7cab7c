#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/ray.h"
#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalPlayer;
struct COrdnanceServices;

// The common part of planting and disarming: a skill check with the item
// in the hand, the character's stance and weapon put back afterwards, and
// the events of each outcome.
class CPlayerActionExplosivesWork : public CPlayerAction {
 public:
  void Cancel(CCharacterEventQueue* events) override;
  void Reset(CCharacterEventQueue* events) override;

 protected:
  CPlayerActionExplosivesWork(COrdnanceServices& services, CTacticalPlayer* player, int32_t typeCode, float duration,
                              int32_t cancelEvent, int32_t eventValue);

  // The chance (0 to 100) of the derived kind with the difficulty.
  float Chance(int32_t derivedKind, float difficulty) const;
  void PostEvent(CCharacterEventQueue* events, int32_t kind, bool at) const;
  // Put the weapon away and take the stance; both are restored afterwards.
  void PrepareWork(int32_t stance);
  void CountStatistic(int32_t counter) const;

  COrdnanceServices& m_services;
  CTacticalPlayer* m_character;

 private:
  int32_t m_cancelEvent;
  int32_t m_eventValue;
};

// Laying a mine at a point.
class CPlayerActionPlantMine : public CPlayerActionExplosivesWork {
 public:
  static constexpr float kDuration = 6.17f;

  CPlayerActionPlantMine(COrdnanceServices& services, CTacticalPlayer* player, const CMatVector3& point);
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CMatVector3 m_point;
};

// Setting a timed or remote charge into an explosives spot.
class CPlayerActionPlantExplosives : public CPlayerActionExplosivesWork {
 public:
  static constexpr float kDuration = 5.33f;

  CPlayerActionPlantExplosives(COrdnanceServices& services, CTacticalPlayer* player, int32_t spotId,
                               int32_t chargeKind);
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;
  int32_t GetTargetId() const override { return m_spotId; }

  // Of the access points, the one with the shortest planned path from the
  // point; false when none can be reached.
  static bool ChooseStandingPoint(const CTacticalPlayer& player, const std::vector<CMatRay>& points,
                                  const CMatVector3& from, CMatRay& chosen);

 private:
  int32_t m_spotId;
  int32_t m_chargeKind;
};

// Firing every remote charge the character has placed.
class CPlayerActionTriggerRemote : public CPlayerAction {
 public:
  static constexpr float kDuration = 1.0f;

  CPlayerActionTriggerRemote(COrdnanceServices& services, CTacticalPlayer* player);
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  COrdnanceServices& m_services;
  CTacticalPlayer* m_character;
};

// Taking a mine out of the ground.
class CPlayerActionDisarm : public CPlayerActionExplosivesWork {
 public:
  static constexpr float kDuration = 6.17f;
  static constexpr int32_t kHostileMineExperience = 100;

  CPlayerActionDisarm(COrdnanceServices& services, CTacticalPlayer* player, int32_t mineId);
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;
  int32_t GetTargetId() const override { return m_mineId; }

 private:
  class CCombatItemMine* FindMine() const;
  float Difficulty() const;

  int32_t m_mineId;
};

// The remote charges a character has placed; empty for a body that keeps
// no such list.
std::vector<uint32_t>* GetRemoteCharges(CTacticalPlayer& player);

}  // namespace Logic::KS
