// Splitting speed against the floor of copying the same bytes once (memcpy), on generated
// digests of both layouts, and on adversarial texts at two sizes to show how time grows.
// The output stores nothing: it only counts the bytes handed to it.
//
// After the runs, a summary gives split/copy for each size and the growth of each
// adversarial input from 2 MB to 16 MB (8x the input; linear time means about 8x). The
// adversarial runs start each split with the caches emptied, so that both sizes are read
// from memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/digest_generator.h"
#include "bench/median_reporter.h"
#include "digest/split_driver.h"
#include "plugin/settings_file.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

class CountingOutput final : public SplitOutput {
 public:
  bool Store(std::string_view message) override {
    storedBytes += message.size();
    return true;
  }
  void Show(const Outcome&) override {}

  std::size_t storedBytes = 0;
};

std::string SizeName(std::size_t size) { return std::to_string(size / kMegabyte) + "MB"; }

// Each benchmark runs five times; the summary takes the median, which a busy machine
// disturbs least.
benchmark::internal::Benchmark* Register(const std::string& name,
                                         void (*run)(benchmark::State&, const std::string&),
                                         const std::string& text) {
  return benchmark::RegisterBenchmark(name.c_str(), run, text)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

// Splits `text` over and over. The driver cuts the header in place by writing one NUL;
// putting that byte back is all it takes to split the same text again.
void Split(benchmark::State& state, const std::string& text, bool cold) {
  std::string work = text;
  const std::size_t cut = work.find("\r\n\r\n") + 2;
  const DetectionSettings settings = DefaultDetectionSettings();
  CountingOutput output;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    SplitDigestMessage(work.data(), work.size() + 1, settings, output);
    work[cut] = '\r';
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["stored_MB"] =
      static_cast<double>(output.storedBytes) / kMegabyte / static_cast<double>(state.iterations());
}

void SplitRepeatedly(benchmark::State& state, const std::string& text) {
  Split(state, text, false);
}

// The growth with size is measured from memory, not from whichever cache the text fits.
void SplitFromMemory(benchmark::State& state, const std::string& text) { Split(state, text, true); }

void CopyRepeatedly(benchmark::State& state, const std::string& text) {
  std::string destination(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(destination.data(), text.data(), text.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Keeps each generated text for the runs that use it.
std::vector<std::unique_ptr<std::string>> texts;

const std::string& Keep(std::string text) {
  texts.push_back(std::make_unique<std::string>(std::move(text)));
  return *texts.back();
}

void RegisterAll() {
  for (std::size_t size : {1 * kMegabyte, 16 * kMegabyte, 128 * kMegabyte}) {
    const std::string& list = Keep(MakeDigest(Layout::kListService, size).text);
    const std::string& mail = Keep(MakeDigest(Layout::kMailingList, size).text);
    Register("copy/" + SizeName(size), CopyRepeatedly, list);
    Register("split/list-service/" + SizeName(size), SplitRepeatedly, list);
    Register("split/mailing-list/" + SizeName(size), SplitRepeatedly, mail);
  }
  const std::pair<const char*, Adversary> adversaries[] = {
      {"underscores", Adversary::kUnderscores},
      {"hyphens", Adversary::kHyphens},
      {"separators", Adversary::kSeparators},
      {"no-colon-lines", Adversary::kNoColonLines}};
  for (const auto& [name, adversary] : adversaries) {
    for (std::size_t size : {2 * kMegabyte, 16 * kMegabyte}) {
      const std::string& text = Keep(MakeAdversarialDigest(adversary, size));
      // Emptying the caches takes longer than the split: a fixed count keeps the run short.
      Register("adversary/" + std::string(name) + "/" + SizeName(size), SplitFromMemory, text)
          ->Iterations(40)
          ->ComputeStatistics(kFastest, Fastest);
    }
  }
}

// Prints the usual table, then the ratios the benchmarks are for.
class SummaryReporter : public MedianReporter {
 public:
  void PrintSummary() {
    std::printf("\nsplit time / copy time (target: at most 1.5 from 16 MB up)\n");
    for (const char* size : {"1MB", "16MB", "128MB"}) {
      for (const char* layout : {"list-service", "mailing-list"}) {
        const std::string name = std::string("split/") + layout + "/" + size;
        PrintRatio(name, name, std::string("copy/") + size);
      }
    }
    std::printf("\ntime at 16 MB / time at 2 MB, fastest runs (8x the input; target: at most 9)\n");
    for (const char* name : {"underscores", "hyphens", "separators", "no-colon-lines"}) {
      const std::string prefix = std::string("adversary/") + name + "/";
      PrintRatio(prefix + "16MB", prefix + "16MB", prefix + "2MB", kFastest);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Freed blocks stay in the process, so every split reuses the pages of the last one's
  // working buffer, as in a long-running mail client. Otherwise the allocator returns
  // some sizes to the system and not others, and page faults blur the growth figures.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
