#pragma once

#include <cstdint>
#include <string>

struct CBaseKeyword;
class CBaseStreamIn;
class CUtlScriptParser;

namespace Game {

// The rule texts of a campaign are read whole and cut at their first zero
// byte. False when the stream cannot be read to its end.
bool ReadRuleText(CBaseStreamIn& stream, std::string& text);

// What ReadRuleKeyword answers besides a table code: a word the table does
// not hold (it has been consumed and is skipped by the caller), or the end
// of the block (the text ended, or a character that cannot start a word
// stands where a word is expected).
inline constexpr int32_t kRuleUnknownWord = -1;
inline constexpr int32_t kRuleEnd = -2;

// The open ends of a rule's ranges: a value is in when min <= value < max.
inline constexpr float kRuleLowest = -3.4028235e38f;
inline constexpr float kRuleHighest = 3.4028235e38f;
inline bool InRuleRange(float value, float low, float high) { return value >= low && value < high; }

// The node flag every effect the rules start carries.
inline constexpr uint32_t kEffectNodeFlag = 0x100;

// Blanks and comments, then a word looked up in the table.
int32_t ReadRuleKeyword(CUtlScriptParser& parser, const CBaseKeyword* table);

// A random number 0 to 32767 from the program's one C-runtime source.
int32_t RuleRandom();

// Reads a rule text from the stream into the table (its LoadText); false
// when the stream cannot be read.
template <class Table>
bool LoadRuleTable(CBaseStreamIn& stream, Table& table) {
  std::string text;
  if (!ReadRuleText(stream, text)) return false;
  table.LoadText(text);
  return true;
}

}  // namespace Game
