// RenderFrame beside the cost of writing the same 16,384 pixels one at a time into the same kind of
// 24-bit picture. The ratio is what the renderer's arithmetic adds to the unavoidable writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render_frame.h"

namespace {

struct Bgr24Canvas {
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kFrameSize * kFrameSize * 3);
  void SetPixel(int x, int y, std::uint32_t c) {
    std::uint8_t* p = &bits[(y * kFrameSize + x) * 3];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
  }
};

void BM_BuildMotionTables(benchmark::State& state) {
  for (auto _ : state) {
    BuildMotionTables();
    benchmark::DoNotOptimize(SpinSinTable.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildMotionTables);

void BM_PlainWrite(benchmark::State& state) {
  Bgr24Canvas canvas;
  for (auto _ : state) {
    for (int y = 0; y < kFrameSize; ++y)
      for (int x = 0; x < kFrameSize; ++x) canvas.SetPixel(x, y, kFrameWhite);
    benchmark::DoNotOptimize(canvas.bits.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameSize * kFrameSize,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainWrite);

void BM_RenderFrame(benchmark::State& state) {
  const bool zoomer = state.range(0) & 1, stretch = state.range(0) & 2;
  BuildMotionTables();
  Bgr24Canvas canvas;
  std::uint8_t counter = 0;
  for (auto _ : state) {
    RenderFrame(counter++, zoomer, stretch, canvas);
    benchmark::DoNotOptimize(canvas.bits.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameSize * kFrameSize,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderFrame)->ArgName("zoomer1_stretch2")->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
