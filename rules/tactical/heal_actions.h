#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalCharacter;
struct CItemUsesData;

// Five-second rounds of work on another character (or oneself) with a kit
// in hand: walk up, turn to it, put the weapon away, kneel, work, roll the
// skill; a failed roll starts another round. While it works the action holds
// the other character in place.
class CPlayerActionTreatment : public CPlayerAction {
 public:
  static constexpr float kDuration = 5.0f;
  static constexpr float kApproachRadius = 10.0f;

  int32_t GetTargetId() const override { return m_patientId; }
  bool IsPrepared() const { return m_prepared; }
  void Cancel(CCharacterEventQueue* events) override;
  void Reset(CCharacterEventQueue* events) override;

 protected:
  // `cancelEvent` is posted when the work is cancelled or reset early.
  CPlayerActionTreatment(CCombat* combat, CPlayer* player, int32_t typeCode, int32_t patientId, int32_t cancelEvent)
      : CPlayerAction(combat, player, typeCode, kDuration), m_patientId(patientId), m_cancelEvent(cancelEvent) {}

  CTacticalCharacter* Worker() const;
  CTacticalCharacter* Patient() const;
  // The approach, and stance and armament restored afterwards.
  void PlanApproach(CTacticalCharacter& worker);
  // The first update: hold the patient, look at it, turn, weapon away,
  // kneel; the work's time starts.
  void Prepare(CTacticalCharacter& worker, CTacticalCharacter& patient);
  // Lets go of the patient.
  virtual void Release(CTacticalCharacter& patient);
  // One use of the kit is gone, whatever the roll gave.
  void UseKit(CTacticalCharacter& worker);

 private:
  int32_t m_patientId;
  int32_t m_cancelEvent;
  bool m_prepared = false;
};

// Treats a character's health, bleeding and wounds with a medical kit.
class CPlayerActionHeal : public CPlayerActionTreatment {
 public:
  CPlayerActionHeal(CCombat* combat, CPlayer* player, int32_t patientId)
      : CPlayerActionTreatment(combat, player, ActionType::kHeal, patientId, 27) {}
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 protected:
  void Release(CTacticalCharacter& patient) override;

 private:
  // The medical kit in hand, or null; event 63 when it gives no chance.
  const CItemUsesData* CheckKit(CCharacterEventQueue* events, bool& refused) const;
  int32_t Finish(CTacticalCharacter& healer, CTacticalCharacter& patient, const CItemUsesData& kit,
                 CCharacterEventQueue* events);
};

// Repairs the weapon a character holds with a tool kit.
class CPlayerActionRepair : public CPlayerActionTreatment {
 public:
  CPlayerActionRepair(CCombat* combat, CPlayer* player, int32_t ownerId)
      : CPlayerActionTreatment(combat, player, ActionType::kRepair, ownerId, 30) {}
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  // Is there damage the kit can mend? Event 63 when the kit gives no chance
  // or the damage is beyond it.
  bool CanRepair(CCharacterEventQueue* events) const;
};

}  // namespace Logic::KS
