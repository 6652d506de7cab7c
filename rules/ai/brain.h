#pragma once

#include <cstdint>
#include <memory>

#include "rules/ai/alert_manager.h"
#include "rules/ai/brain_info.h"

namespace Logic::KS {

// The behaviour functions the brain kinds offer. Several share a behaviour
// id (follow route and leave map are both "Wander over Map").
enum class BehaviourFn : int32_t {
  kAttack,
  kBerserk,
  kMelee,
  kGrenade,
  kHeal,
  kInvestigate,
  kStrollAround,
  kKeepDistance,
  kFollowRoute,
  kLeaveMap,
  kBeg,
  kFlee,
  kCrouchFrightened,
  kLookAtNoise,
  kTacticalMove,
  kTakeCoverBeforeCombat,
  kTakeCover,
  kTakeCoverByStances,
  kReturnToPost,
  kTakeAttackPosition,
  kCount,
};

// The behaviour id a function's behaviour carries.
int32_t GetBehaviourIdOf(BehaviourFn function);

// Builds behaviours and keeps the route for the brain kinds. The standard
// source is the game's; tests record the offers through their own.
class CBehaviourSource {
 public:
  virtual ~CBehaviourSource() = default;
  // A behaviour starting from info.MakeBehaviour with its commands, or none.
  // The priority is that of the offer, for sources that record offers.
  virtual CBehaviour Make(BehaviourFn function, int32_t priority, CBrainInfo& info, const void* argument) = 0;
  // True when an arrival at a route point was registered.
  virtual bool AdvanceWaypoint(CBrainInfo& info) = 0;
  virtual bool IsRouteFinished(CBrainInfo& info) = 0;
};

CBehaviourSource& GetStandardBehaviours();

// The decision-maker of one computer character. Each update its alert
// manager moves the alert state, and the operation of the kind for that
// state offers candidate behaviours; a candidate replaces the behaviour in
// progress only with a strictly higher priority. The chosen behaviour's
// commands go to the control's queue one at a time.
class CBrain {
 public:
  explicit CBrain(const CBrainInfo& info);
  virtual ~CBrain() = default;
  CBrain(const CBrain&) = delete;
  CBrain& operator=(const CBrain&) = delete;

  virtual void Update(float seconds);
  virtual void OnUnalerted() = 0;
  virtual void OnHeardSth() = 0;
  virtual void OnNoticedSth() = 0;
  virtual void OnSeenMerc() = 0;
  virtual void OnNearCombat() = 0;
  virtual void OnKnowsEnemyOutRange() = 0;
  virtual void OnKnowsEnemyInRange() = 0;
  virtual void OnEnemyContact() = 0;

  bool TryBehaviour(int32_t priority, BehaviourFn function, const void* argument);
  void AddCombatBehaviours(uint8_t attack);
  void DispatchAlertState(int32_t state);
  void IssueNextCommand();

  CBrainInfo& GetInfo() { return m_info; }
  const CBrainInfo& GetInfo() const { return m_info; }
  CAlertManager* GetAlertManager() const { return m_alertManager.get(); }
  // The alert manager's state; 0 without one.
  int32_t GetAlertState() const;
  void SetBehaviourSource(CBehaviourSource* source) { m_behaviours = source; }

 protected:
  CBehaviourSource& Behaviours() { return *m_behaviours; }
  // The shared opening of every kind's unalerted operation but the
  // attacker's: an arrival at a route point ends the behaviour.
  void AdvanceRoute();
  float NextFloat();
  // The byte "armed": a ranged weapon at the time of the offer.
  uint8_t Armed() const { return m_info.GetWeaponClass() != 3 ? 1 : 0; }

  CBrainInfo m_info;
  std::unique_ptr<CAlertManager> m_alertManager;
  CBehaviourSource* m_behaviours;
};

// The brain kind of info.Orders.Role; null above role 7.
std::unique_ptr<CBrain> CreateBrain(const CBrainInfo& info);

}  // namespace Logic::KS
