#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writer of AI template texts ("templatesAIdescription.txt") for tests, fuzz
// seeds and demo content. Values left unset are not written, so the reader's
// defaults apply to them.
namespace Kit {

struct AITemplateEntry {
  std::string name;
  std::optional<int32_t> attack;
  std::optional<int32_t> berserk;
  std::optional<int32_t> grenade;
  std::optional<int32_t> callHelp;
  std::optional<float> coverOverTime;
  // Further lines copied into the block as they are ("Path \"x\"").
  std::vector<std::string> extraLines;
};

inline std::string WriteAITemplate(const AITemplateEntry& entry) {
  // The format has no escapes: a name holding a double quote goes in single
  // quotes.
  const char quote = entry.name.find('"') == std::string::npos ? '"' : '\'';
  std::string text = "Template(" + std::string(1, quote) + entry.name + quote + ")\n{\n";
  const auto line = [&text](const char* key, const std::optional<int32_t>& value) {
    if (value) text += std::string("    ") + key + " " + std::to_string(*value) + "\n";
  };
  line("Attack", entry.attack);
  line("Berserk", entry.berserk);
  line("Grenade", entry.grenade);
  line("CallHelp", entry.callHelp);
  if (entry.coverOverTime) {
    std::string number = std::to_string(*entry.coverOverTime);
    text += "    CoverOverTime " + number + "\n";
  }
  for (const std::string& extra : entry.extraLines) text += "    " + extra + "\n";
  text += "}\n";
  return text;
}

inline std::string WriteAITemplates(const std::vector<AITemplateEntry>& entries) {
  std::string text;
  for (const AITemplateEntry& entry : entries) text += WriteAITemplate(entry);
  return text;
}

}  // namespace Kit
