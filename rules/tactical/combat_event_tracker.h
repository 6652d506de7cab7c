#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"

namespace Logic::KS {

// How long ago the player's side last had evidence of a character; the
// player-side knowledge answers it.
class CPlayerSideSightings {
 public:
  virtual ~CPlayerSideSightings() = default;
  // False when the player's side has no record of the character.
  virtual bool FindAge(int32_t characterId, float& age) const = 0;
};

class CKnowledge;

// The player side's knowledge as the tracker reads it.
class CKnowledgeSightings : public CPlayerSideSightings {
 public:
  explicit CKnowledgeSightings(const CKnowledge& knowledge) : m_knowledge(knowledge) {}
  bool FindAge(int32_t characterId, float& age) const override;

 private:
  const CKnowledge& m_knowledge;
};

// The mercenaries' comments on the fight: the first enemy sighted, several
// attackers at once, bad wounds, the area clear, the antagonist down. It
// raises character events for side 0 and filters some events other rules
// raise.
class CTacticalEventTracker : public CCombatEventTracker {
 public:
  static constexpr int32_t kStateOff = 0;
  static constexpr int32_t kStateWatching = 1;
  static constexpr int32_t kStateDone = 2;
  static constexpr int32_t kStateLooking = 3;

  // Without sightings every noticed hostile is announced.
  explicit CTacticalEventTracker(const CPlayerSideSightings* sightings = nullptr) : m_sightings(sightings) {}

  void Update(float seconds, CCombat& combat) override;
  void PostCharacterEvent(CCombat& combat, CWorldCharacter& character, std::unique_ptr<CCharacterEvent> event) override;
  void NoteAttack(int32_t attackerId, CPlayer& target) override;

  int32_t GetEnemyCategory() const { return m_enemyCategory; }
  int32_t GetAntagonistState() const { return m_antagonistState; }
  int32_t GetAntagonistId() const { return m_antagonistId; }
  const CCombatEventRecord* FindRecord(const std::string& name) const;

 private:
  void CheckEnemyCount(CCombat& combat);
  void WatchAntagonist(CCombat& combat);
  void CheckHealth(CCombat& combat);
  void NotifyComrades(CCombat& combat, CWorldCharacter& character, int32_t code);

  const CPlayerSideSightings* m_sightings;
  int32_t m_enemyCategory = 0;
  int32_t m_antagonistState = kStateLooking;
  int32_t m_antagonistId = -1;
  // `count` of a record is its sighting mark: 1 once the character has
  // announced its first enemy of this fight.
  std::map<std::string, std::unique_ptr<CCombatEventRecord>> m_records;
};

}  // namespace Logic::KS
