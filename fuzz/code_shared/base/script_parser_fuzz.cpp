// Runs a configuration reader over the input the way the game's readers do
// (keywords, argument lists, bodies parsed by nested parsers), mixed with the
// script parser's other operations, and checks that looking along a line
// leaves the cursor where it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"

namespace {

const CBaseKeyword kFuzzKeywords[] = {{"box", 0}, {"material", 1}, {"name", 2}, {"size", 3}, {"end", -1}};

void ReadEntries(const std::string& text, uint8_t program, int depth) {
  CUtlScriptParser parser(text);
  std::string word;
  std::string quoted;
  int32_t integer = 0;
  float vector[3] = {};
  size_t step = 0;
  while (step++ < 4 * text.size() + 16) {
    const size_t before = parser.GetCursor();
    const int32_t line = parser.GetLine();
    const bool more = parser.HasMoreOnLine();
    if (parser.GetCursor() != before || parser.GetLine() != line) std::abort();
    if (((program >> (step & 7)) & 1) != 0 && more) {
      parser.SkipComma();
      parser.ReadInt(integer);
    }
    const int32_t code = parser.ReadKeyword(kFuzzKeywords, word);
    if (code == -1) {
      if (word.empty() && !parser.SkipComments()) break;
      if (!parser.SkipLine()) break;
      continue;
    }
    if (parser.OpenBlock(true)) {
      parser.ReadQuotedString(quoted);
      parser.SkipComma();
      parser.ReadFloat3(vector);
      parser.CloseBlock(true);
    }
    if (parser.OpenBlock(false)) {
      std::string body;
      parser.ReadBlock(body, false);
      if (body.size() > text.size()) std::abort();
      if (depth < 8) ReadEntries(body, static_cast<uint8_t>(program * 31 + 7), depth + 1);
      parser.CloseBlock(false);
    }
    if (parser.GetCursor() == before && !parser.Advance()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  ReadEntries(text, data[0], 0);

  // The block reader on its own, from the start, with either bracket kind.
  CUtlScriptParser blocks(text);
  std::string out;
  blocks.ReadBlock(out, (data[1] & 1) != 0);
  if (blocks.GetCursor() > text.size()) std::abort();
  return 0;
}
