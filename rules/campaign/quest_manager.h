#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/quest_definition.h"

namespace Logic {
class CLevel;
}

namespace Logic::KS {

class CCombat;
class CNetwork;
class CPlayer;
class CWorld;
class CWorldCharacter;
class CWorldCommunication;

// The progress of one quest: its state, its time limit's day count and the
// count of each condition. States: 0 active, 1 completed, 2 failed,
// 3 available, 4 locked.
class CQuestState {
 public:
  static constexpr int32_t kActive = 0;
  static constexpr int32_t kCompleted = 1;
  static constexpr int32_t kFailed = 2;
  static constexpr int32_t kAvailable = 3;
  static constexpr int32_t kLocked = 4;
  static constexpr uint8_t kBodyVersion = 1;

  struct CProgress {
    int32_t count = 0;
    bool done = false;
    friend bool operator==(const CProgress&, const CProgress&) = default;
  };

  explicit CQuestState(const CQuestDefinition& definition);

  void Reset();
  // Counts the conditions; true when the change is to be reported. Level
  // conditions count only when both the level and the combat are given.
  bool Update(const CWorld& world, const Logic::CLevel* level, const CCombat* combat);
  bool HasConditionFor(const std::string& typeName) const;

  // Version byte, days left, start day, state, changed, complete, progress.
  bool SaveBody(CBaseStreamOut& stream) const;
  // False, leaving the state as it was, when the body cannot be read or
  // names a state outside 0-4. Extra progress entries are read and dropped.
  bool LoadBody(CBaseStreamIn& stream);

  const CQuestDefinition& GetDefinition() const { return *m_definition; }

  int32_t state = kLocked;
  int32_t startDay = -1;
  int32_t daysLeft = 0;
  bool changed = false;
  bool complete = false;
  std::vector<CProgress> progress;

 private:
  int32_t CountCondition(const CWorldQuestCondition& condition, const CWorld& world, const Logic::CLevel* level,
                         const CCombat* combat) const;

  const CQuestDefinition* m_definition;
};

// A reward waiting to be paid out at the next update.
struct CQuestRewardEntry {
  int32_t questNumber = 0;
  int32_t characterId = -1;
  CQuestReward reward;
  friend bool operator==(const CQuestRewardEntry&, const CQuestRewardEntry&) = default;
};

// The progress of every quest of the campaign, the rewards waiting to be
// paid and the quests changed since the quest window last looked. Saved as
// the record `qsmg`, version 2.
class CWorldQuestManager : public CFileObject {
 public:
  static constexpr int32_t kEventItemsHandedOver = 48;
  static constexpr size_t kReservedRewards = 10;

  // The definitions and the message log are the catalogue's and the
  // world's and outlive the manager.
  CWorldQuestManager(const CQuestDefinitionMap& definitions, CWorldCommunication& messages);

  CQuestState* FindQuestById(int32_t number) const;
  bool HasOpenQuestFor(const std::string& name) const;
  CQuestState* FindQuestForCharacter(const std::string& name) const;
  bool CanReport(int32_t number, const CWorldCharacter& character) const;
  void ActivateQuest(int32_t number);
  // Reports the quest: takes what its conditions demand from the
  // character and queues its rewards. Refused (false, nothing changed) for
  // an unknown quest or one that the character cannot report now, so that
  // no reward is paid for items that were not handed over.
  bool CompleteQuest(int32_t number, CPlayer& character);
  void CollectQuestTexts(std::vector<std::string>& out, int32_t state, bool complete) const;
  void MarkChanged(CQuestState& quest);
  void ClearChanged() { m_changed.clear(); }
  void ResetAll();
  void Update(CWorld& world, const Logic::CLevel* level, CCombat* combat, CNetwork* statistics);

  const std::vector<std::unique_ptr<CQuestState>>& GetQuests() const { return m_quests; }
  const std::vector<CQuestRewardEntry>& GetPendingRewards() const { return m_pending; }
  const std::vector<CQuestState*>& GetChanged() const { return m_changed; }

 protected:
  // Fails, leaving the manager as it was, when a record cannot be read or
  // names a quest that the definitions do not hold (the save belongs to
  // other definitions).
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CWorldCommunication& m_messages;
  std::vector<std::unique_ptr<CQuestState>> m_quests;
  std::vector<CQuestRewardEntry> m_pending;
  std::vector<CQuestState*> m_changed;
};

}  // namespace Logic::KS
