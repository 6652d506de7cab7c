// What the demo fight comes to over seeds 1 to 40: one run of the forty
// fights, a table of each fight's figures and their sums, and the sums as
// counters. The time is that of the forty fights.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/tools/fight/fight_bench_files.h"
#include "tools/fight/fight.h"

namespace fight_stats_bench {

using fight_bench::DemoFiles;
using Kit::Fight::CFightStats;

// The loop includes this value, and the registered benchmark name repeats it.
constexpr uint32_t kSeeds = 40;

// Column widths and order must match the heading printed in FortySeeds. Index 0 of the paired
// figures goes under the squad's columns and index 1 under the enemy's; grenadesExploded is
// printed from index 1 to 4.
void PrintRow(const char* label, const std::string& end, const CFightStats& s) {
  std::printf("%-5s %-16s %5d %4d %5d %4d %3d %3d %3d %3d %3d %3d %3d %3d %4d %4d %5d %4d %4d %6.1f\n", label,
              end.c_str(), s.shotsFired[0], s.shotsHit[0], s.shotsFired[1], s.shotsHit[1], s.teamHits[0], s.teamHits[1],
              s.grenadesThrown[0], s.grenadesThrown[1], s.grenadesExploded[1], s.grenadesExploded[2],
              s.grenadesExploded[3], s.grenadesExploded[4], s.doorsOpened, s.ladderClimbs, s.meleeStrikes, s.downed[0],
              s.downed[1], s.longestIdle);
}

void FortySeeds(benchmark::State& state) {
  // Fetched before the timed loop, so building the level files is not part of the measured time.
  const Kit::Fight::CFightFiles* files = DemoFiles();
  if (files == nullptr) {
    state.SkipWithError("the fight level cannot be built");
    return;
  }
  for (auto _ : state) {
    std::printf("%-5s %-16s %5s %4s %5s %4s %3s %3s %3s %3s %3s %3s %3s %3s %4s %4s %5s %4s %4s %6s\n", "seed", "end",
                "sq.f", "sq.h", "en.f", "en.h", "tm0", "tm1", "gt0", "gt1", "smk", "stn", "frg", "tgs", "door", "ladr",
                "melee", "dn0", "dn1", "idle");
    CFightStats sum;
    int32_t wins[2] = {};
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      Kit::Fight::CFightOptions options;
      options.seed = seed;
      // A new fight for each seed: only the constant files are shared, so no fight depends on the
      // one before it.
      Kit::Fight::CFight fight;
      std::string error;
      // One failure gives up the whole run. The rows already printed remain, but no sums or
      // counters follow.
      if (!fight.Start(*files, options, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      // There is no tick limit here; the loop relies on the fight to end itself.
      while (!fight.IsOver()) {
        if (!fight.Step(error)) {
          state.SkipWithError(error.c_str());
          return;
        }
      }
      const int32_t winner = fight.GetWinner();
      // A fight without a winner counts for neither side, so the two totals can come to less than
      // 40. Any winner other than side 0 is counted as side 1.
      if (winner != Kit::Fight::CFight::kNoWinner) ++wins[winner == 0 ? 0 : 1];
      const std::string end = winner == Kit::Fight::CFight::kNoWinner
                                  ? "none"
                                  : "side " + std::to_string(winner) + " @" + std::to_string(fight.GetTick());
      const CFightStats& stats = fight.GetStats();
      PrintRow(std::to_string(seed).c_str(), end, stats);
      sum.Add(stats);
    }
    // Takes the place of the end text in the sum row: 25 wins, 14 losses and one undecided fight
    // read "25 / 14 won".
    const std::string end = std::to_string(wins[0]) + " / " + std::to_string(wins[1]) + " won";
    PrintRow("sum", end, sum);
    std::printf("(idle: the longest over the seeds; falls %d)\n", sum.falls);
    // Set inside the loop, where the sums live; a further iteration would overwrite these values,
    // not add to them.
    state.counters["squad_shots"] = sum.shotsFired[0];
    state.counters["squad_hits"] = sum.shotsHit[0];
    state.counters["enemy_shots"] = sum.shotsFired[1];
    state.counters["enemy_hits"] = sum.shotsHit[1];
    state.counters["team_hits"] = sum.teamHits[0] + sum.teamHits[1];
    state.counters["grenades_thrown"] = sum.grenadesThrown[0] + sum.grenadesThrown[1];
    // The same four indices the table shows, so this counter equals the sum of those four columns
    // in the last row.
    state.counters["grenades_off"] =
        sum.grenadesExploded[1] + sum.grenadesExploded[2] + sum.grenadesExploded[3] + sum.grenadesExploded[4];
    state.counters["doors"] = sum.doorsOpened;
    state.counters["climbs"] = sum.ladderClimbs;
    state.counters["melee"] = sum.meleeStrikes;
    state.counters["idle_max_s"] = sum.longestIdle;
  }
}

}  // namespace fight_stats_bench

// Pinned to one iteration, since the library would otherwise choose the count itself and the table
// could be printed several times.
BENCHMARK(fight_stats_bench::FortySeeds)->Name("fight_stats_40_seeds")->Iterations(1)->Unit(benchmark::kSecond);
