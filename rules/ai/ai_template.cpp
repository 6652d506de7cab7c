#include "rules/ai/ai_template.h"

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "rules/campaign/catalogue.h"

namespace Logic::KS {

namespace {

constexpr int32_t kKeyPath = 10;
constexpr int32_t kKeyCoverOverTime = 11;

const CBaseKeyword kOuterKeywords[] = {{"Template", 0}, {"end", -1}};
const CBaseKeyword kFieldKeywords[] = {{"Path", kKeyPath},
                                       {"CoverOverTime", kKeyCoverOverTime},
                                       {"Attack", AITemplate::kAttack},
                                       {"Berserk", AITemplate::kBerserk},
                                       {"Grenade", AITemplate::kGrenade},
                                       {"CallHelp", AITemplate::kCallHelp},
                                       {"end", -1}};

// Blanks, then the wanted character, consumed.
bool Expect(CUtlScriptParser& parser, char wanted) {
  if (!parser.SkipWhitespace(false) || !parser.IsChar(wanted)) return false;
  parser.Advance();
  return true;
}

// An optionally signed decimal integer on the same line; false, with the
// value untouched, when no digit follows (the parser's own read would give 0).
bool ReadIntValue(CUtlScriptParser& parser, int32_t& value) {
  if (!parser.SkipWhitespace(true)) return false;
  char next = 0;
  const bool signedDigit =
      (parser.IsChar('-') || parser.IsChar('+')) && parser.PeekNext(next) && CBaseStringParser::IsDigitChar(next);
  if (!parser.IsDigit() && !signedDigit) return false;
  return parser.ReadInt(value);
}

void ReadBlock(const std::string& block, AITemplate& entry) {
  CUtlScriptParser parser(block);
  std::string word;
  while (parser.ReadName(word) && !word.empty()) {
    const int32_t key = LookupKeyword(word, kFieldKeywords);
    if (key == kKeyCoverOverTime) {
      parser.ReadFloat(entry.CoverOverTime);
    } else if (key >= 0 && key < AITemplate::kValueCount) {
      ReadIntValue(parser, entry.Values[key]);
    } else if (!parser.SkipLine()) {
      // Unknown words and "Path" (which has no field) pass their line over.
      break;
    }
  }
}

}  // namespace

AITemplateTable::AITemplateTable(const std::string& dataPath, const CCatalogueFileSource& files) {
  std::string text;
  if (files.ReadWholeFile(dataPath + kFileName, text)) ReadText(text);
}

void AITemplateTable::ReadText(const std::string& text) {
  CUtlScriptParser parser(text);
  std::string word;
  while (parser.ReadName(word) && !word.empty()) {
    if (LookupKeyword(word, kOuterKeywords) != 0) {
      if (!parser.SkipLine()) break;
      continue;
    }
    AITemplate entry;
    const int32_t line = parser.GetLine();
    if (!Expect(parser, '(') || !parser.ReadQuotedString(entry.Name) || !Expect(parser, ')') || !Expect(parser, '{')) {
      // Reading goes on with the line after the entry's; the look for a
      // missing bracket may already have reached it.
      if (parser.IsAtEnd() || (parser.GetLine() == line && !parser.SkipLine())) break;
      continue;
    }
    std::string block;
    const bool closed = parser.ReadBlock(block, false);
    ReadBlock(block, entry);
    m_templates.push_back(std::move(entry));
    if (!closed) break;
    parser.Advance();  // past the closing brace
  }
}

const AITemplate* AITemplateTable::FindTemplate(const std::string& name) const {
  for (const AITemplate& entry : m_templates) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

}  // namespace Logic::KS
