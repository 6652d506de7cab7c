#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalCharacter;

// Walks to a container and asks the presentation for the loot screen.
class CPlayerActionAccessContainer : public CPlayerAction {
 public:
  static constexpr float kDuration = 1.0f;
  // A point to face lower than this above the stand point is reached
  // ducked.
  static constexpr float kDuckBelow = 8.0f;
  CPlayerActionAccessContainer(CCombat* combat, CPlayer* player, int32_t itemId)
      : CPlayerAction(combat, player, ActionType::kAccessContainer, kDuration), m_itemId(itemId) {}
  int32_t GetTargetId() const override { return m_itemId; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  int32_t m_itemId;
};

// Walks up to another character and asks for the trade screen (event 20)
// or a conversation (event 44, facing the partner first).
class CPlayerActionMeetPartner : public CPlayerAction {
 public:
  static constexpr float kDuration = 3.0f;
  static constexpr float kApproachRadius = 10.0f;
  int32_t GetTargetId() const override { return m_partnerId; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 protected:
  CPlayerActionMeetPartner(CCombat* combat, CPlayer* player, int32_t typeCode, int32_t partnerId, int32_t event,
                           bool face)
      : CPlayerAction(combat, player, typeCode, kDuration), m_partnerId(partnerId), m_event(event), m_face(face) {}

 private:
  int32_t m_partnerId;
  int32_t m_event;
  bool m_face;
};

class CPlayerActionTrade : public CPlayerActionMeetPartner {
 public:
  CPlayerActionTrade(CCombat* combat, CPlayer* player, int32_t partnerId)
      : CPlayerActionMeetPartner(combat, player, ActionType::kTrade, partnerId, 20, false) {}
};

class CPlayerActionCommunicate : public CPlayerActionMeetPartner {
 public:
  static constexpr int32_t kEventTalk = 44;
  CPlayerActionCommunicate(CCombat* combat, CPlayer* player, int32_t partnerId)
      : CPlayerActionMeetPartner(combat, player, ActionType::kCommunicate, partnerId, kEventTalk, true) {}
};

// Stands up and shouts for help; at the end everyone within 150 of the
// caller hears it.
class CPlayerActionCallHelp : public CPlayerAction {
 public:
  static constexpr float kDuration = 2.33f;
  static constexpr float kReach = 150.0f;
  static constexpr int32_t kNoise = 6;
  CPlayerActionCallHelp(CCombat* combat, CPlayer* player)
      : CPlayerAction(combat, player, ActionType::kCallHelp, kDuration) {}
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;
};

}  // namespace Logic::KS
