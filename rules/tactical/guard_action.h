#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CKnowledgeAI;
class CKnowledgePlayer;
class CPerceptionSensor;
class CTacticalPlayer;

// The target choice as the guard uses it: the best target among the known
// characters, and the two attacks it can queue on one.
class CGuardTargeting {
 public:
  struct CTarget {
    const CKnowledgePlayer* record = nullptr;
    float hitValue = 0.0f;
    // Worth attacking at its last known position though not hittable now.
    bool attackable = false;
    // Hit zones 0 head, 1 torso, 2 and 3 legs.
    std::array<bool, 4> visibleZones{};
  };

  virtual ~CGuardTargeting() = default;
  // False when no known character makes a target.
  virtual bool ChooseBest(CTacticalPlayer& guard, CKnowledgeAI& knowledge, CTarget& out) = 0;
  virtual std::unique_ptr<CPlayerAction> MakeCharacterAttack(CCombat* combat, CTacticalPlayer* guard, int32_t targetId,
                                                             int32_t zone) = 0;
  virtual std::unique_ptr<CPlayerAction> MakePointAttack(CCombat* combat, CTacticalPlayer* guard,
                                                         const CMatVector3& point) = 0;
};

// The guard's target choice by the combat rules: the target selector of the
// guarding character over what it knows, an aimed attack on a character it
// can hit, a shot at the chest where one it cannot see was last known.
class CGuardTargetSelection final : public CGuardTargeting {
 public:
  // Keeps nothing between calls: one serves every guard.
  static CGuardTargetSelection& Instance();

  bool ChooseBest(CTacticalPlayer& guard, CKnowledgeAI& knowledge, CTarget& out) override;
  std::unique_ptr<CPlayerAction> MakeCharacterAttack(CCombat* combat, CTacticalPlayer* guard, int32_t targetId,
                                                     int32_t zone) override;
  std::unique_ptr<CPlayerAction> MakePointAttack(CCombat* combat, CTacticalPlayer* guard,
                                                 const CMatVector3& point) override;
};

// Holds a heading, looks around once a second through a scope, tells the
// player side what it saw and attacks what it can; it never ends by itself.
class CPlayerActionGuard : public CPlayerAction {
 public:
  static constexpr float kLookDistance = 10.0f;
  static constexpr float kEpsilon = 1.1920929e-7f;

  // Without targeting the guard watches and reports but queues no attack.
  CPlayerActionGuard(CCombat* combat, CTacticalPlayer* player, CGuardTargeting* targeting = nullptr);
  ~CPlayerActionGuard() override;

  // Torso, else head, else left leg, else right leg.
  static int32_t ChooseAttackZone(const std::array<bool, 4>& visibleZones);

  float GetGuardHeading() const { return m_guardHeading; }
  // Null when the character keeps no senses.
  CPerceptionSensor* GetSensor() const { return m_sensor.get(); }

  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  void QueueTurnToGuardHeading();
  void ChooseTarget(CKnowledgeAI& knowledge);

  CTacticalPlayer* m_character;
  float m_guardHeading;
  std::unique_ptr<CPerceptionSensor> m_sensor;
  CGuardTargeting* m_targeting;
};

}  // namespace Logic::KS
