#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/characters_file/characters_file_writer.h"

// Writer of "quests.txt" texts for tests, fuzz seeds and demo content.
// Header-only: it needs nothing but the standard library.
namespace Kit {

struct QuestFileEntry {
  int32_t number = 0;
  std::string giver;
  int32_t lineCount = 0;
  // Body lines, each a key and its arguments as they appear in the file
  // ("ConditionKillType \"Raider\" 3", "RewardMoney 500", "UnlockedByDefault").
  std::vector<std::string> lines;
};

// Names are quoted like those of "characters.txt": no escapes exist.
inline std::string QuoteQuestText(const std::string& text) { return QuoteCharacterText(text); }

inline std::string WriteQuestEntry(const QuestFileEntry& entry) {
  std::string text = "Quest(" + std::to_string(entry.number) + ", " + QuoteQuestText(entry.giver) + ", " +
                     std::to_string(entry.lineCount) + ")\n{\n";
  for (const std::string& line : entry.lines) text += "    " + line + "\n";
  text += "}\n";
  return text;
}

inline std::string WriteQuestsFile(const std::vector<QuestFileEntry>& entries) {
  std::string text;
  for (const QuestFileEntry& entry : entries) text += WriteQuestEntry(entry);
  return text;
}

}  // namespace Kit
