#pragma once
// What the combat HUD reads of the game-side presentation of a running
// level: for each character its display flags, where it stands in the
// world, the game events of this frame and its latest event, and its speech
// bubble; and the combat-wide events of the frame. The game's combat
// presentation answers it; the HUD never changes the presentation but for
// the speech bubbles and emptying the combat-wide events.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/character_event.h"

namespace Client::Interface {

class CCombatHUDRecord {
 public:
  // Display flags.
  static constexpr uint32_t kShown = 0x1;
  static constexpr uint32_t kNoMarker = 0x2;
  // The latest event kind of a character to whom nothing happened.
  static constexpr int32_t kNoEvent = 22;

  virtual ~CCombatHUDRecord() = default;
  virtual int32_t GetCharacterId() const = 0;
  virtual uint32_t GetDisplayFlags() const = 0;
  virtual CMatVector3 GetWorldPosition() const = 0;
  // The character's events of this frame: code and integer argument.
  virtual const std::vector<Logic::KS::CCharacterEvent>& GetEvents() const = 0;
  virtual int32_t GetLatestEventKind() const = 0;
  virtual float GetTimeSinceLatestEvent() const = 0;
  virtual void ShowSpeechBubble(const std::u16string& text, float seconds) = 0;
};

class CCombatHUDPresentation {
 public:
  virtual ~CCombatHUDPresentation() = default;
  // Null for a character without a record.
  virtual CCombatHUDRecord* FindPlayer(int32_t characterId) = 0;
  // Every record, in character id order.
  virtual void CollectPlayers(std::vector<CCombatHUDRecord*>& out) = 0;
  virtual const std::vector<int32_t>& GetCombatEvents() const = 0;
  virtual void ClearCombatEvents() = 0;
};

}  // namespace Client::Interface
