// kst-fight FOLDER [--seed N] [--ticks N] [--save-at TICK] [--garrison N] [--new-player] [--quiet] [--stats]: runs the
// demo fight level built into FOLDER (fight.lvl, fight.nav, fight.ngrid,
// fight.navsrc, fight_visual.txt, characters.txt, perception.txt, templatesAIdescription.txt,
// the strategic map, the six equipment files and the world map's mesh
// main_worldnavmesh.nav) headless at 1/60 s (with --garrison, the mine's own
// garrison against N of the four mercenaries in its yard; with --new-player,
// against the two first hires where the march brings them, attacking whom
// they see, nearest first) until one side is
// down or the tick limit, checking every frame; prints the event log, how it
// ended, what the fight came to (with --stats) and a hash of the final state.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/fight/fight.h"

namespace {

constexpr const char* kUsage =
    "usage: kst-fight FOLDER [--seed N] [--ticks N] [--save-at TICK] [--garrison N] [--new-player] [--quiet] "
    "[--stats]\n";

int Refuse(const std::string& why) {
  std::fprintf(stderr, "kst-fight: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A whole decimal number within [low, high]; otherwise the reason.
bool ReadNumber(const char* text, long long low, long long high, long long& value, std::string& why) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0') {
    why = "is not a whole number";
    return false;
  }
  if (errno == ERANGE || value < low || value > high) {
    why = "lies outside " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  return true;
}

void PrintStats(const Kit::Fight::CFightStats& stats) {
  const char* sides[2] = {"squad", "enemy"};
  for (int side = 0; side < 2; ++side) {
    std::printf(
        "%s: %d shots fired, %d hit; %d bursts; %d team-mate hits, %d brought down; %d grenades thrown; %d down\n",
        sides[side], stats.shotsFired[side], stats.shotsHit[side], stats.bursts[side], stats.teamHits[side],
        stats.teamDowned[side], stats.grenadesThrown[side], stats.downed[side]);
  }
  std::printf("grenades gone off: smoke %d, stun %d, fragmentation %d, tear gas %d\n", stats.grenadesExploded[1],
              stats.grenadesExploded[2], stats.grenadesExploded[3], stats.grenadesExploded[4]);
  std::printf("grenades named with their thrower: squad %d, enemy %d; thrown by nobody named %d\n",
              stats.grenadesNamed[0], stats.grenadesNamed[1], stats.grenadesUnnamed);
  std::printf("doors opened %d, closed %d; ladder climbs %d; melee strikes %d; falls %d\n", stats.doorsOpened,
              stats.doorsClosed, stats.ladderClimbs, stats.meleeStrikes, stats.falls);
  std::printf("longest idle with an enemy known: %.2f s (character %d)\n", stats.longestIdle, stats.longestIdleId);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Refuse("no level folder given");
  if (argv[1][0] == '-') return Refuse(std::string("the first argument must be the level folder, not ") + argv[1]);
  Kit::Fight::CFightOptions options;
  bool quiet = false;
  bool stats = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--quiet") {
      quiet = true;
      continue;
    }
    if (option == "--stats") {
      stats = true;
      continue;
    }
    if (option == "--new-player") {
      options.newPlayer = true;
      options.garrisonSquad = 2;
      continue;
    }
    struct CNumberOption {
      const char* name;
      long long low;
      long long high;
    };
    static const CNumberOption kNumbers[] = {
        {"--seed", 0, UINT32_MAX}, {"--ticks", 1, INT32_MAX}, {"--save-at", 1, INT32_MAX}, {"--garrison", 1, 4}};
    const CNumberOption* number = nullptr;
    for (const CNumberOption& candidate : kNumbers) {
      if (option == candidate.name) number = &candidate;
    }
    if (number == nullptr) return Refuse("unknown option " + option);
    if (i + 1 >= argc) return Refuse(option + " needs a number after it");
    long long value = 0;
    std::string why;
    if (!ReadNumber(argv[i + 1], number->low, number->high, value, why)) {
      return Refuse(option + " " + argv[i + 1] + ": the number " + why);
    }
    ++i;
    if (option == "--seed") options.seed = static_cast<uint32_t>(value);
    if (option == "--ticks") options.ticks = static_cast<int32_t>(value);
    if (option == "--save-at") options.saveAt = static_cast<int32_t>(value);
    if (option == "--garrison") options.garrisonSquad = static_cast<int32_t>(value);
  }
  if (options.saveAt >= options.ticks) {
    std::fprintf(stderr, "kst-fight: --save-at %d lies at or past the last tick (%d): nothing will be saved\n",
                 options.saveAt, options.ticks);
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
  for (const std::string& warning : fight.GetWarnings())
    std::fprintf(stderr, "kst-fight: warning: %s\n", warning.c_str());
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
  if (options.saveAt > fight.GetTick() && options.saveAt < options.ticks) {
    std::fprintf(stderr, "kst-fight: the fight ended at tick %d, before --save-at %d: nothing was saved\n",
                 fight.GetTick(), options.saveAt);
  }
  if (stats) PrintStats(fight.GetStats());
  std::printf("hash %016" PRIx64 "\n", fight.HashState());
  return 0;
}
