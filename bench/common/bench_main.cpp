// Benchmark main that pairs "ours/<case>" with "base/<case>" and prints, after
// the usual table, the time ratio of each pair (ours / baseline; below 1 is
// faster than the baseline).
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
      const double time = run.GetAdjustedRealTime();
      if (name.rfind("ours/", 0) == 0) ours_[name.substr(5)] = time;
      if (name.rfind("base/", 0) == 0) base_[name.substr(5)] = time;
    }
  }

  void PrintRatios() const {
    if (ours_.empty()) return;
    std::printf("\n%-60s %12s\n", "case", "ours/base");
    for (const auto& [name, time] : ours_) {
      auto it = base_.find(name);
      if (it == base_.end() || it->second <= 0) continue;
      std::printf("%-60s %12.3f\n", name.c_str(), time / it->second);
    }
  }

 private:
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
