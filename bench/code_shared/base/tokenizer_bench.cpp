// Tokenizer throughput over a 10 MiB configuration text, against splitting
// the same text into lines with memchr (the least any reader must do).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "code_shared/base/string_parser.h"

namespace tokenizer_bench {

// Builds one synthetic configuration text on first use and hands the same string to both cases,
// which walk it from start to end in each iteration. The tokenizer case picks a reader by the
// first character of each item, while the baseline only hops from newline to newline. Both report
// the text's size as bytes processed, so their throughputs compare directly.
const std::string& ConfigText() {
  static const std::string text = [] {
    std::string out;
    out.reserve(10u << 20);
    // The size is tested only between entries, so the text ends on a whole entry slightly past 10
    // MiB. Entry 100, for example, gets box(3, "crate_100"), size 9.25 and mass 700.
    for (uint32_t i = 0; out.size() < (10u << 20); ++i) {
      out += "// entry " + std::to_string(i) + "\n";
      out += "box(" + std::to_string(i % 97) + ", \"crate_" + std::to_string(i) + "\")\n{\n";
      out += "  size " + std::to_string(i % 13) + ".25 -0.5 1e2\n";
      out += "  mass " + std::to_string(i * 7 % 1000) + "\n";
      out += "  material 'wood' /* soft */\n}\n";
    }
    return out;
  }();
  return text;
}

// A generic pass over every item: numbers, quoted strings, words, and single
// characters for the rest.
void BM_Tokenize(benchmark::State& state) {
  const std::string& text = ConfigText();
  for (auto _ : state) {
    CBaseStringParser parser(text, true);
    std::string word;
    float number = 0.0f;
    uint64_t items = 0;
    while (parser.SkipWhitespace(false)) {
      const char c = parser.Current();
      // A leading minus or point counts as a number, so -0.5 reaches ReadFloat whole.
      if (CBaseStringParser::IsDigitChar(c) || c == '-' || c == '.') {
        parser.ReadFloat(number);
      } else if (CBaseStringParser::IsQuoteChar(c)) {
        parser.ReadQuotedString(word);
      } else if (CBaseStringParser::IsIdentifierChar(c)) {
        parser.ReadIdentifier(word);
      } else {
        // Brackets, commas and braces have no reader; stepping over them keeps the loop moving.
        parser.Advance();
      }
      ++items;
    }
    benchmark::DoNotOptimize(items);
    benchmark::DoNotOptimize(number);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SplitLines(benchmark::State& state) {
  const std::string& text = ConfigText();
  for (auto _ : state) {
    const char* at = text.data();
    const char* const end = at + text.size();
    uint64_t lines = 0;
    while (at < end) {
      const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
      ++lines;
      // Reached only when the last line lacks a newline; that line is already counted. This text
      // ends in one, so the loop condition ends the walk.
      if (found == nullptr) break;
      at = static_cast<const char*>(found) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_Tokenize)->Name("ours/tokenizer_config_10MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLines)->Name("base/tokenizer_config_10MiB")->Unit(benchmark::kMillisecond);

}  // namespace tokenizer_bench
