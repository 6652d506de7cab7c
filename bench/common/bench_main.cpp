// Benchmark main that pairs "ours/<case>" with "base/<case>" and prints, after
// the usual table, the time of one operation (one iteration) of each side
// and their ratio (ours / baseline; below 1 is faster than the baseline). The
// times stand beside the ratio because some baselines are no real choice (a
// byte copy): there the time itself is what counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      // Seconds per iteration, whatever unit the run reports in.
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (name.rfind("ours/", 0) == 0) ours_[name.substr(5)] = seconds;
      if (name.rfind("base/", 0) == 0) base_[name.substr(5)] = seconds;
    }
  }

  void PrintRatios() const {
    if (ours_.empty()) return;
    std::printf("\n%-56s %12s %12s %10s\n", "case", "ours/op", "base/op", "ours/base");
    for (const auto& [name, time] : ours_) {
      auto it = base_.find(name);
      if (it == base_.end() || it->second <= 0) continue;
      std::printf("%-56s %12s %12s %10.3f\n", name.c_str(), Duration(time).c_str(), Duration(it->second).c_str(),
                  time / it->second);
    }
  }

 private:
  // "12.3 us", "4.56 ms": three figures in the largest unit below the time.
  static std::string Duration(double seconds) {
    const char* units[] = {"s", "ms", "us", "ns"};
    int unit = 0;
    while (unit < 3 && seconds < 1.0) {
      seconds *= 1000.0;
      ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text),
                  seconds >= 100.0  ? "%.0f %s"
                  : seconds >= 10.0 ? "%.1f %s"
                                    : "%.2f %s",
                  seconds, units[unit]);
    return text;
  }

  std::map<std::string, double> ours_;
  std::map<std::string, double> base_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
