// Drives the tokenizer with a sequence of reads chosen by the first two
// bytes over the rest of the input, checking that the cursor and the line
// counter stay within the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_shared/base/string_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t program[2] = {data[0], data[1]};
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t lineEnds = 0;
  for (const char c : text) lineEnds += c == '\n' ? 1 : 0;

  CBaseStringParser parser(text, (program[0] & 0x80) != 0);
  std::string word;
  int32_t integer = 0;
  uint32_t unsignedInteger = 0;
  float floats[3] = {};
  char peeked = 0;
  size_t step = 0;
  while (!parser.IsAtEnd() && step < 4 * text.size() + 16) {
    const size_t before = parser.GetCursor();
    const uint8_t selector = static_cast<uint8_t>((program[step & 1] >> ((step >> 1) & 3)) + step);
    switch (selector % 13) {
      case 0: parser.ReadInt(integer); break;
      case 1: parser.ReadUInt(unsignedInteger); break;
      case 2: parser.ReadIntOrMinusOne(); break;
      case 3: parser.ReadIdentifier(word); break;
      case 4: parser.ReadQuotedString(word); break;
      case 5: parser.ReadFloat(floats[0]); break;
      case 6: parser.ReadFloat2(floats); break;
      case 7: parser.ReadFloat3(floats); break;
      case 8: parser.SkipWhitespace((selector & 0x40) != 0); break;
      case 9: parser.SkipLine(); break;
      case 10: parser.PeekNext(peeked); break;
      case 11: parser.PeekNextNonSpace(peeked); break;
      default: parser.Advance(); break;
    }
    if (parser.GetCursor() > text.size() || parser.GetLine() < 1 ||
        static_cast<size_t>(parser.GetLine()) > lineEnds + 1) {
      std::abort();
    }
    // Reads that find nothing to consume leave the cursor; move on by hand,
    // as a careful caller does.
    if (parser.GetCursor() == before) parser.Advance();
    ++step;
  }
  return 0;
}
