// kst-fight FOLDER [--seed N] [--ticks N] [--save-at TICK] [--quiet]: runs the demo fight
// level built into FOLDER (fight.lvl, fight.nav, fight.ngrid, fight.navsrc,
// characters.txt, perception.txt, templatesAIdescription.txt) headless at
// 1/60 s until one side is down or the tick limit, checking every frame;
// prints the event log, how it ended and a hash of the final state.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/fight/fight.h"

namespace {

bool ReadNumber(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}

int Usage() {
  std::fprintf(stderr, "usage: kst-fight FOLDER [--seed N] [--ticks N] [--save-at TICK] [--quiet]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Kit::Fight::CFightOptions options;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    long long value = 0;
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0 && ReadNumber(argv[i + 1], 0, UINT32_MAX, value)) {
      options.seed = static_cast<uint32_t>(value);
      ++i;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--ticks") == 0 && ReadNumber(argv[i + 1], 1, INT32_MAX, value)) {
      options.ticks = static_cast<int32_t>(value);
      ++i;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--save-at") == 0 &&
               ReadNumber(argv[i + 1], 1, INT32_MAX, value)) {
      options.saveAt = static_cast<int32_t>(value);
      ++i;
    } else {
      return Usage();
    }
  }
  Kit::Fight::CFightFiles files;
  std::string error;
  if (!Kit::Fight::ReadFightFiles(argv[1], files, error)) {
    std::fprintf(stderr, "kst-fight: %s\n", error.c_str());
    return 1;
  }
  Kit::Fight::CFight fight;
  if (!fight.Start(files, options, error)) {
    std::fprintf(stderr, "kst-fight: %s\n", error.c_str());
    return 1;
  }
  while (!fight.IsOver()) {
    if (!fight.Step(error)) {
      std::fprintf(stderr, "kst-fight: check failed: %s\n", error.c_str());
      return 1;
    }
  }
  if (!quiet) {
    for (const std::string& line : fight.GetLog()) std::printf("%s\n", line.c_str());
  }
  const int32_t winner = fight.GetWinner();
  if (winner == Kit::Fight::CFight::kNoWinner) {
    std::printf("no side is down after %d ticks\n", fight.GetTick());
  } else {
    std::printf("side %d wins at tick %d\n", winner, fight.GetTick());
  }
  std::printf("hash %016" PRIx64 "\n", fight.HashState());
  return 0;
}
