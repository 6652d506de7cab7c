/*
 * Turns a stream into rule text and a parser's words into table codes, with ReadRuleText bounding
 * the size and ReadRuleKeyword telling the end of a block from an unknown word.
 */
#include "engine/game/rule_text.h"

#include "code_shared/base/keyword.h"
#include "code_shared/base/random_source.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/base/stream_in.h"

namespace Game {

namespace {
constexpr uint64_t kMaxRuleTextBytes = 16u << 20;
}  // namespace

bool ReadRuleText(CBaseStreamIn& stream, std::string& text) {
  text.clear();
  const uint64_t remaining = stream.Remaining();
  if (remaining != CBaseStreamIn::kUnknownRemaining) {
    // A rule text is a few kilobytes; anything this large is not one.
    if (remaining > kMaxRuleTextBytes) return false;
    text.resize(static_cast<size_t>(remaining));
    // An empty stream skips the read and gives an empty text, which counts as success.
    if (!text.empty() && !stream.Read(text.data(), static_cast<uint32_t>(text.size()))) return false;
  } else {
    char c = 0;
    while (!stream.IsEnd() && text.size() < kMaxRuleTextBytes && stream.Read(&c, 1)) text.push_back(c);
  }
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  // The loop above also stops on a failed read, so only this test tells a failure from the normal
  // end.
  return !stream.HasFailed();
}

int32_t ReadRuleKeyword(CUtlScriptParser& parser, const CBaseKeyword* table) {
  std::string word;
  const int32_t code = parser.ReadKeyword(table, word);
  if (word.empty()) return kRuleEnd;
  return code;
}

int32_t RuleRandom() { return BaseRand() & 0x7FFF; }

}  // namespace Game
