#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::KS {

class CCombat;
class CNetwork;
class CPlayer;
class CWorld;
class CWorldQuestCondition;

// One reward of a quest. Kinds: 0 items, 1 money, 2 unlock a quest, 3 unlock
// a trader, 4 the quest's character joins, 5 an achievement, 6 an e-mail,
// 7 none (the filler value).
class CQuestReward {
 public:
  static constexpr int32_t kItem = 0;
  static constexpr int32_t kMoney = 1;
  static constexpr int32_t kUnlockQuest = 2;
  static constexpr int32_t kUnlockTrader = 3;
  static constexpr int32_t kJoin = 4;
  static constexpr int32_t kAchievement = 5;
  static constexpr int32_t kEmail = 6;
  static constexpr int32_t kNone = 7;
  static constexpr int32_t kSlotCount = 3;
  static constexpr uint8_t kBodyVersion = 1;
  // Character events posted to the receiver.
  static constexpr int32_t kEventMoney = 46;
  static constexpr int32_t kEventItem = 47;
  static constexpr int32_t kEventItemDropped = 49;
  static constexpr uint32_t kFlagJoins = 0x100;

  CQuestReward() = default;
  explicit CQuestReward(int32_t type);
  CQuestReward(int32_t type, int32_t value);
  CQuestReward(int32_t type, std::string text);

  // The first empty slot takes the pair; false when all three are taken.
  bool AddItem(int16_t itemIndex, int32_t count);

  // Pays the reward out. `questText` is the definition's destination name;
  // the receiver, combat and statistics may be null.
  void Apply(const std::string& questText, CWorld& world, CPlayer* receiver, CCombat* combat,
             CNetwork* statistics) const;

  // Version byte, type byte, three (i16 item, i32 count), i32 value, text.
  bool SaveBody(CBaseStreamOut& stream) const;
  // False (reward unchanged) when the stream ends or fails.
  bool LoadBody(CBaseStreamIn& stream);

  int32_t type = kNone;
  std::array<int16_t, kSlotCount> items{-1, -1, -1};
  std::array<int32_t, kSlotCount> counts{};
  int32_t value = -1;
  std::string text;

  friend bool operator==(const CQuestReward&, const CQuestReward&) = default;
};

// One entry of "quests.txt": who gives the quest and to whom it is
// reported, its offer's line count, its start state, its time limit, its
// conditions (owned) and its rewards.
class CQuestDefinition {
 public:
  // Defaults, then the keys of `body` (the text between the braces) in order.
  CQuestDefinition(int32_t number, std::string giver, int32_t lineCount, const std::string& body);
  ~CQuestDefinition();
  CQuestDefinition(const CQuestDefinition&) = delete;
  CQuestDefinition& operator=(const CQuestDefinition&) = delete;

  int32_t number;
  std::string giver;
  int32_t lineCount;
  std::string destination;
  bool locked = true;
  bool activeAtStart = false;
  int32_t timeLimitDays = 0;
  int32_t reportDocument = -1;
  std::vector<std::unique_ptr<CWorldQuestCondition>> conditions;
  std::vector<CQuestReward> rewards;
};

using CQuestDefinitionMap = std::map<int32_t, std::unique_ptr<CQuestDefinition>>;

// Reads a text in the format of "quests.txt" into `definitions`; a later
// entry with a number already there replaces the earlier one. Answers the
// number of entries read.
int32_t ReadQuestDefinitions(const std::string& text, CQuestDefinitionMap& definitions);

}  // namespace Logic::KS
