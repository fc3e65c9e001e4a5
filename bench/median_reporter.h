// What the benchmarks share: a cold start for each run, and the console table of Google
// Benchmark keeping each benchmark's median time for the summaries printed after it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Writes over twice the last-level cache (32 MB here), untimed, so that the next run
// starts with none of its text cached, whatever its size.
inline void EvictCaches() {
  static std::string scratch(64 << 20, '\0');
  for (std::size_t i = 0; i < scratch.size(); i += 64) scratch[i] = static_cast<char>(i);
  benchmark::DoNotOptimize(scratch.data());
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // Prints `label` and the median of `name` over that of `base`, when both ran.
  void PrintRatio(const std::string& label, const std::string& name, const std::string& base) {
    if (!medians_.contains(name) || !medians_.contains(base)) return;
    std::printf("  %-36s %6.2f\n", label.c_str(), medians_[name] / medians_[base]);
  }

 private:
  std::map<std::string, double> medians_;
};
