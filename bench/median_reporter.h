// The console report as usual, and each benchmark's median (or its only run, without repetitions)
// kept by name, so a benchmark's main can print its ratios after the runs.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal. A reporter of our own does not see --benchmark_color, which only
  // configures the library's default reporter.
  MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (Failed(run)) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) nanoseconds_[run.run_name.str()] = ToNanoseconds(run);
    }
  }

  // Real time per iteration in nanoseconds, if that benchmark ran.
  std::optional<double> Nanoseconds(const std::string& name) const {
    const auto it = nanoseconds_.find(name);
    if (it == nanoseconds_.end()) return std::nullopt;
    return it->second;
  }
  const std::map<std::string, double>& All() const { return nanoseconds_; }

 private:
  // A run that stopped with an error (or was skipped) has no time to keep. Google Benchmark 1.8
  // replaced the run's error_occurred flag by its skipped state; which one is there says which.
  template <class R>
  static bool Failed(const R& run) {
    if constexpr (requires { run.skipped; }) {
      return static_cast<bool>(run.skipped);
    } else {
      return run.error_occurred;
    }
  }

  static double ToNanoseconds(const Run& run) {
    return run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  std::map<std::string, double> nanoseconds_;
};
