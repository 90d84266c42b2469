// The engine with Google Benchmark: building the motion tables, and RenderFrame in each switch
// setting by every renderer clone this CPU runs, into the program's own TBitmap through its
// TCanvas, beside the yardstick (yardstick.h): the plain write compiled as that clone, the memset
// and the 16-byte store loop. The summary prints each clone's ratios to all three.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "median_reporter.h"
#include "render_clones.h"
#include "render_frame.h"
#include "yardstick.h"

namespace {

// Points at main's local Yardstick and owns nothing. It is null until main sets it, so no
// benchmark body may run before then.
Yardstick* Stick = nullptr;

// The rate flag divides pixels by elapsed seconds and the invert flag turns that into seconds per
// pixel: 16,384 pixels in 16,384 ns give 1e-9.
void SetPixelCounter(benchmark::State& state) {
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSize * kFrameSize,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Step>
void Time(benchmark::State& state, Step step) {
  // Counts from 0 in each timing, so the fills alternate their byte and the renderer steps through
  // its frames.
  int call = 0;
  for (auto _ : state) {
    step(call++);
    // Exposes the bitmap's address, so that the clobber below forces each call's stores to be made
    // although nothing reads them.
    benchmark::DoNotOptimize(Stick->Memory());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state);
}

void BM_BuildMotionTables(benchmark::State& state) {
  for (auto _ : state) {
    BuildMotionTables();
    benchmark::DoNotOptimize(SpinSinTable.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildMotionTables);

void BM_Memset(benchmark::State& state) {
  Time(state, [](int call) { Stick->Memset(call); });
}
BENCHMARK(BM_Memset);

void BM_StoreLoop(benchmark::State& state) {
  Time(state, [](int call) { Stick->StoreLoop(call); });
}
BENCHMARK(BM_StoreLoop);

// Per clone: BM_PlainWrite/<clone> and BM_RenderFrame/<clone>/zoomer1_stretch2:<0..3>.
void RegisterClones() {
  for (const RenderClone& clone : RenderClones()) {
    // Running a clone on a CPU without its instructions would crash; one left out here has no
    // results, and the summary passes over it.
    if (!clone.supported()) continue;
    // The lambdas run only after this function has returned, so they copy a pointer to the list's
    // entry, which must stay in place until then.
    const RenderClone* c = &clone;
    benchmark::RegisterBenchmark(
        ("BM_PlainWrite/" + std::string(clone.name)).c_str(),
        [c](benchmark::State& state) { Time(state, [c](int) { Stick->PlainWrite(*c); }); });
    benchmark::RegisterBenchmark(
        ("BM_RenderFrame/" + std::string(clone.name)).c_str(),
        [c](benchmark::State& state) {
          // Bit 0 is zoomer and bit 1 is stretch: 2 means stretch alone, 3 means both.
          const bool zoomer = state.range(0) & 1, stretch = state.range(0) & 2;
          BuildMotionTables();
          Time(state, [&](int call) {
            // The cast wraps the call number at 256, so call 256 draws counter 0 again.
            c->render(static_cast<std::uint8_t>(call), zoomer, stretch, Stick->Canvas());
          });
        })
        ->ArgName("zoomer1_stretch2")
        ->DenseRange(0, 3);
  }
}

void PrintSummary(const MedianReporter& reporter) {
  const auto fill = reporter.Nanoseconds("BM_Memset");
  const auto stores = reporter.Nanoseconds("BM_StoreLoop");
  // Both fills are denominators below, so a filter that leaves either out suppresses the whole
  // summary.
  if (!fill || !stores) return;
  std::printf(
      "\nmedian ns per frame; goals for the chosen clone (*): RenderFrame <= 1.2 x plain "
      "write, <= 10 x memset\n");
  std::printf("%-10s %-20s %9s %8s %8s %8s\n", "clone", "", "ns", "/plain", "/memset", "/stores");
  std::printf("%-10s %-20s %9.0f\n", "-", "memset", *fill);
  std::printf("%-10s %-20s %9.0f\n", "-", "16-byte store loop", *stores);
  for (const RenderClone& clone : RenderClones()) {
    const std::string name = clone.name;
    const auto plain = reporter.Nanoseconds("BM_PlainWrite/" + name);
    if (!plain) continue;
    // Compares addresses, not names: the star appears only if the chosen clone is an entry of this
    // same list.
    const std::string label = name + (&clone == &ChosenRenderClone() ? " *" : "");
    std::printf("%-10s %-20s %9.0f %8.2f %8.2f %8.2f\n", label.c_str(), "plain write", *plain, 1.0,
                *plain / *fill, *plain / *stores);
    const std::string prefix = "BM_RenderFrame/" + name + "/";
    for (const auto& [run, ns] : reporter.All()) {
      // Tests for a leading prefix; its closing slash keeps out clones whose names merely begin
      // alike.
      if (run.rfind(prefix, 0) != 0) continue;
      std::printf("%-10s %-20s %9.0f %8.2f %8.2f %8.2f\n", label.c_str(),
                  run.substr(prefix.size()).c_str(), ns, ns / *plain, ns / *fill, ns / *stores);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Yardstick yardstick;
  // Must come before the runs, and the yardstick must outlive them.
  Stick = &yardstick;
  RegisterClones();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
