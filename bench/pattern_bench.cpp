// RenderFrame beside two baselines on the same kind of 24-bit picture: writing the same 16,384
// pixels one at a time in one colour through the same canvas, and filling the picture's memory in
// bulk. RenderFrame/plain write is what the renderer's arithmetic adds to the unavoidable writes;
// the summary at the end prints both ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "frame_grid.h"
#include "median_reporter.h"
#include "render_frame.h"

namespace {

constexpr int kStride = kFrameSize * 3;
constexpr std::size_t kBitmapBytes = static_cast<std::size_t>(kStride) * kFrameSize;

// The program's canvas in miniature: it does not own the pixels, it points into the memory of the
// bitmap that owns it, and reads that pointer and the row stride on every write. Pixel is the type
// the bytes are stored as, the one thing the two canvases below differ in.
template <class Pixel>
class BenchCanvas {
 public:
  void SetPixel(int x, int y, std::uint32_t c) {
    Pixel* p = reinterpret_cast<Pixel*>(bits_) + y * stride_ + 3 * x;
    p[0] = static_cast<Pixel>(c >> 16);
    p[1] = static_cast<Pixel>(c >> 8);
    p[2] = static_cast<Pixel>(c);
  }
  std::uint32_t GetPixel(int x, int y) const {
    const std::uint8_t* p = bits_ + y * stride_ + 3 * x;
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }

 private:
  template <class>
  friend struct BenchBitmap;
  std::uint8_t* bits_ = nullptr;
  int stride_ = 0;
};

// Stores as std::uint8_t: a character type, which may alias anything, so after each pixel the
// compiler has to assume bits_ or stride_ changed and reload them, and cannot vectorise.
using ByteCanvas = BenchCanvas<std::uint8_t>;
// Stores as char8_t: same bytes, but not a type that may alias a pointer or an int, so bits_ and
// stride_ stay in registers for the whole frame.
using Char8Canvas = BenchCanvas<char8_t>;

template <class Pixel>
struct BenchBitmap {
  std::unique_ptr<std::uint8_t[]> bits = std::make_unique<std::uint8_t[]>(kBitmapBytes);
  BenchCanvas<Pixel> canvas;
  BenchBitmap() {
    canvas.bits_ = bits.get();
    canvas.stride_ = kStride;
  }
};

// In the program the bitmap is a heap object that other code can reach. Letting it escape keeps the
// compiler from proving that the pixel stores leave the canvas's own members alone, which it could
// for a local nobody else sees.
template <class Pixel = std::uint8_t>
std::unique_ptr<BenchBitmap<Pixel>> MakeBitmap() {
  auto bitmap = std::make_unique<BenchBitmap<Pixel>>();
  BenchBitmap<Pixel>* raw = bitmap.get();
  benchmark::DoNotOptimize(raw);
  return bitmap;
}

void SetPixelCounter(benchmark::State& state) {
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSize * kFrameSize,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuildMotionTables(benchmark::State& state) {
  for (auto _ : state) {
    BuildMotionTables();
    benchmark::DoNotOptimize(SpinSinTable.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildMotionTables);

template <class Pixel>
void BM_PlainWrite(benchmark::State& state) {
  auto bitmap = MakeBitmap<Pixel>();
  auto& canvas = bitmap->canvas;
  for (auto _ : state) {
    for (int y = 0; y < kFrameSize; ++y)
      for (int x = 0; x < kFrameSize; ++x) canvas.SetPixel(x, y, kFrameWhite);
    benchmark::DoNotOptimize(bitmap->bits.get());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state);
}
BENCHMARK(BM_PlainWrite<std::uint8_t>)->Name("BM_PlainWrite/ByteCanvas");
BENCHMARK(BM_PlainWrite<char8_t>)->Name("BM_PlainWrite/Char8Canvas");

void BM_Fill(benchmark::State& state) {
  auto bitmap = MakeBitmap();
  for (auto _ : state) {
    std::memset(bitmap->bits.get(), 0xFF, kBitmapBytes);
    benchmark::DoNotOptimize(bitmap->bits.get());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state);
}
BENCHMARK(BM_Fill);

template <class Pixel>
void BM_RenderFrame(benchmark::State& state) {
  const bool zoomer = state.range(0) & 1, stretch = state.range(0) & 2;
  BuildMotionTables();
  auto bitmap = MakeBitmap<Pixel>();
  auto& canvas = bitmap->canvas;
  std::uint8_t counter = 0;
  for (auto _ : state) {
    RenderFrame(counter++, zoomer, stretch, canvas);
    benchmark::DoNotOptimize(bitmap->bits.get());
    benchmark::ClobberMemory();
  }
  SetPixelCounter(state);
}
BENCHMARK(BM_RenderFrame<std::uint8_t>)
    ->Name("BM_RenderFrame/ByteCanvas")
    ->ArgName("zoomer1_stretch2")
    ->DenseRange(0, 3);
BENCHMARK(BM_RenderFrame<char8_t>)
    ->Name("BM_RenderFrame/Char8Canvas")
    ->ArgName("zoomer1_stretch2")
    ->DenseRange(0, 3);

// A fast renderer that draws the wrong picture is no use: before timing, every frame of every
// switch setting drawn through the bench canvas must match the same frame drawn into a FrameGrid.
template <class Pixel>
bool CanvasFramesMatchGrid() {
  BuildMotionTables();
  auto bitmap = MakeBitmap<Pixel>();
  for (int mode = 0; mode < 4; ++mode) {
    const bool zoomer = mode & 1, stretch = mode & 2;
    for (int counter = 0; counter < 64; ++counter) {
      const auto frameCounter = static_cast<std::uint8_t>(counter);
      RenderFrame(frameCounter, zoomer, stretch, bitmap->canvas);
      const FrameGrid grid = DrawFrame(frameCounter, zoomer, stretch);
      for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x) {
          const std::uint32_t want = grid.At(x, y) ? kFrameBlack : kFrameWhite;
          if (bitmap->canvas.GetPixel(x, y) != want) {
            std::fprintf(stderr,
                         "canvas differs from grid: zoomer %d stretch %d frame %d pixel (%d, %d)\n",
                         zoomer, stretch, counter, x, y);
            return false;
          }
        }
    }
  }
  return true;
}

// RenderFrame beside both baselines, from the medians the reporter kept.
void PrintSummary(const MedianReporter& reporter) {
  const auto& nanoseconds = reporter.All();
  const auto fill = nanoseconds.find("BM_Fill");
  if (fill == nanoseconds.end()) return;
  std::printf("\nmedian ns per frame; goals: RenderFrame <= 1.5 x plain write, <= 8 x fill\n");
  std::printf("%-12s %-20s %9s %12s %8s\n", "canvas", "", "ns", "/plain write", "/fill");
  std::printf("%-12s %-20s %9.0f\n", "-", "fill", fill->second);
  for (const char* canvas : {"ByteCanvas", "Char8Canvas"}) {
    const auto plain = nanoseconds.find(std::string("BM_PlainWrite/") + canvas);
    if (plain == nanoseconds.end()) continue;
    std::printf("%-12s %-20s %9.0f %12.2f %8.2f\n", canvas, "plain write", plain->second, 1.0,
                plain->second / fill->second);
    const std::string prefix = std::string("BM_RenderFrame/") + canvas + "/";
    for (const auto& [name, ns] : nanoseconds) {
      if (name.rfind(prefix, 0) != 0) continue;
      std::printf("%-12s %-20s %9.0f %12.2f %8.2f\n", canvas, name.substr(prefix.size()).c_str(),
                  ns, ns / plain->second, ns / fill->second);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!CanvasFramesMatchGrid<std::uint8_t>() || !CanvasFramesMatchGrid<char8_t>()) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
