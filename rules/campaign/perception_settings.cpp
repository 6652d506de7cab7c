#include "rules/campaign/perception_settings.h"

#include <cstdint>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "rules/campaign/catalogue.h"

namespace Logic::KS {

namespace {

constexpr CBaseKeyword kKeywords[] = {
    {"Noise", 0},
    {"", -1},
};

}  // namespace

PerceptionSettings::PerceptionSettings(const std::string& dataFolder, const CCatalogueFileSource& files) {
  std::string text;
  if (files.ReadWholeFile(dataFolder + kFileName, text)) Parse(text);
}

void PerceptionSettings::Parse(const std::string& text) {
  CUtlScriptParser parser(text);
  size_t next = 0;
  for (;;) {
    if (!parser.SkipWhitespace(false) || !parser.SkipComments()) return;
    std::string word;
    parser.ReadIdentifier(word);
    if (word.empty()) return;
    if (LookupKeyword(word, kKeywords) != 0) {
      if (!parser.SkipLine()) return;
      continue;
    }
    // A keyword without its bracket uses up no weight.
    if (!parser.OpenBlock(true)) continue;
    int32_t percent = 0;
    if (parser.SkipWhitespace(false)) parser.ReadInt(percent);
    // Divided, not multiplied by 0.01f: the product is one unit in the last
    // place off for many values (10 would give 0.099999994, not 0.1).
    if (next < kWeightCount) m_weights[next] = static_cast<float>(percent) / 100.0f;
    ++next;
    if (!parser.CloseBlock(true)) return;
  }
}

}  // namespace Logic::KS
