#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writer of "characters.txt" texts for tests, fuzz seeds and demo content.
// Header-only: it needs nothing but the standard library.
namespace Kit {

struct CharacterFileEntry {
  std::string name;
  int32_t side = 0;
  // Body lines, each a key and its values as they appear in the file
  // ("Agility 70", "Likes 0 \"Corwin\"", "UnlockTrader").
  std::vector<std::string> lines;
};

// One quoted string; the format has no escapes, so a name holding a double
// quote is written in single quotes.
inline std::string QuoteCharacterText(const std::string& text) {
  const char quote = text.find('"') == std::string::npos ? '"' : '\'';
  return quote + text + quote;
}

inline std::string WriteCharacterEntry(const CharacterFileEntry& entry) {
  std::string text = "Character(" + QuoteCharacterText(entry.name) + ", " + std::to_string(entry.side) + ")\n{\n";
  for (const std::string& line : entry.lines) text += "    " + line + "\n";
  text += "}\n";
  return text;
}

inline std::string WriteCharactersFile(const std::vector<CharacterFileEntry>& entries) {
  std::string text;
  for (const CharacterFileEntry& entry : entries) text += WriteCharacterEntry(entry);
  return text;
}

}  // namespace Kit
