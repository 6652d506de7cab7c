// Reading "characters.txt" at start-up against the obvious baseline, a plain
// split of the same text into words (what any reader must at least do).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "tools/characters_file/characters_file_writer.h"

namespace characters_file_bench {

// Generates a characters file in memory and times the real reader against a bare split into words.
// Both benchmarks build the same text from the count given by Arg before timing starts, so they
// work on equal input and report throughput over the same number of bytes. Each entry carries the
// same 13 lines, and only its name and the number from 0 to 3 change, so the text grows about
// evenly with the count.
std::string BenchCharactersText(int count) {
  std::vector<Kit::CharacterFileEntry> entries;
  for (int i = 0; i < count; ++i) {
    entries.push_back({"Person " + std::to_string(i),
                       i % 4,
                       {"Agility 70", "Dexterity 61", "Strength 55", "Marksmanship 85", "HiringFee 3000",
                        "Trait SniperRifleAdept", "Trait Loner", "Likes 0 \"Person 1\"", "AddItem 12", "AddItem 13",
                        "VoiceType 3", "Portrait 14", "Level 3  // veteran"}});
  }
  return Kit::WriteCharactersFile(entries);
}

void CharactersOursRead(benchmark::State& state) {
  const std::string text = BenchCharactersText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new map per iteration, so the reader does not meet definitions left from the pass before.
    Logic::KS::CCharacterDefinitionMap definitions;
    benchmark::DoNotOptimize(Logic::KS::ReadCharacterDefinitions(text, definitions, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void CharactersBaseSplit(benchmark::State& state) {
  const std::string text = BenchCharactersText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The stream takes its own copy of the text, and that copy is part of the baseline's time.
    // Splitting knows no quotes or comments: Likes 0 "Person 1" yields four words.
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace characters_file_bench

BENCHMARK(characters_file_bench::CharactersOursRead)->Name("ours/characters_read")->Arg(200);
BENCHMARK(characters_file_bench::CharactersBaseSplit)->Name("base/characters_read")->Arg(200);
