/*
 * Returns two quest texts as byte seeds, one with four quests from the kit's writer and one
 * written by hand.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quests_file/quests_file_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // Quest 1 names quest 2 in its unlock reward, so one definition refers to another. The raw text
  // adds a stray line between quests and a last quest with neither parentheses nor a body.
  const std::vector<std::string> texts = {
      Kit::WriteQuestsFile({
          {1, "Giver", 2, {"ConditionConquerLocation 3", "RewardMoney 1500", "RewardUnlockQuest 2", "ActiveByDefault"}},
          {2, "Giver", 1, {"ConditionItems 5 2", "RewardItem 6 1", "RewardUnlockTrader \"Trader\"", "TimeLimit 5"}},
          {3,
           "Trader",
           3,
           {"ConditionKillType \"Raider\" 3", "RewardAchievement 4", "RewardEmail 12", "UnlockedByDefault"}},
          {4,
           "Trader",
           1,
           {"ConditionVisitArea 'well' 1", "RewardJoin", "SetDestinationNPC \"Giver\"", "ReportFile 2"}},
      }),
      "// comment\nQuest(7, 'a') { /* block */ TimeLimit 2 'stop' }\nOther line\nQuest 8",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
