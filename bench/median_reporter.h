// What the benchmarks share: a cold start for each run, and the console table of Google
// Benchmark keeping each benchmark's median time (and its fastest, where the benchmark
// computes that) for the summaries printed after it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The fastest of a benchmark's repetitions: what the work costs with the least disturbance
// from the rest of the machine. Growth figures compare these, since a busy machine slows
// one size's repetitions and not the other's.
inline double Fastest(const std::vector<double>& times) {
  return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}
constexpr char kFastest[] = "fastest";

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        times_[{run.aggregate_name, run.run_name.function_name}] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // Prints `label` and the time of `name` over that of `base` (their medians, or another
  // of their aggregates), when both ran.
  void PrintRatio(const std::string& label, const std::string& name, const std::string& base,
                  const std::string& aggregate = "median") {
    const auto time = times_.find({aggregate, name});
    const auto baseTime = times_.find({aggregate, base});
    if (time == times_.end() || baseTime == times_.end()) return;
    std::printf("  %-36s %6.2f\n", label.c_str(), time->second / baseTime->second);
  }

 private:
  std::map<std::pair<std::string, std::string>, double> times_;  // (aggregate, benchmark)
};
