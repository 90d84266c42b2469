// The engine against the limit, on the program's own bitmap: RenderFrame (each switch setting)
// into a real TBitmap's TCanvas, beside writing the same 16,384 pixels one at a time through the
// same canvas, and beside a memset of the bitmap's memory, the floor of writing a frame at all.
// Plain std::chrono, so it builds where Google Benchmark does not (the 32-bit mingw build, run
// under Wine) and the same figures can be read side by side from a native build.
//   engine_timing [frames per sample, default 200] [samples, default 101]
// Each sample times that many frames in a row; the figures are the medians of the samples' means.
// Flags of Google Benchmark (--benchmark_...) are ignored, so scripts/bench.sh can run it too.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bitmap.h"
#include "render_frame.h"
#include "types.h"

namespace {

using Clock = std::chrono::steady_clock;

int framesPerSample = 200;
int samples = 101;

// Tells the compiler that the bitmap's memory may be read here, so no store to it is dropped as
// dead when the next frame overwrites it.
inline void Clobber(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

template <class Step>
double MedianNanosecondsPerFrame(Step step, const void* memory) {
  for (int i = 0; i < framesPerSample; ++i) step(i);  // warm caches and code up
  std::vector<double> means;
  means.reserve(static_cast<std::size_t>(samples));
  for (int s = 0; s < samples; ++s) {
    const auto start = Clock::now();
    for (int i = 0; i < framesPerSample; ++i) {
      step(i);
      Clobber(memory);
    }
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    means.push_back(took.count() / framesPerSample);
  }
  std::sort(means.begin(), means.end());
  const std::size_t n = means.size();
  return n % 2 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2;
}

bool ParseArguments(int argc, char** argv) {
  int position = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, 12) == "--benchmark_") continue;
    const int value = std::atoi(argv[i]);
    if (value < 1 || position > 1) return false;
    (position++ == 0 ? framesPerSample : samples) = value;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArguments(argc, argv)) {
    std::fprintf(stderr, "usage: engine_timing [frames per sample] [samples]\n");
    return 2;
  }

  // Made as the program's run makes its work picture.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetWidth(kFrameSize);
  bitmap->SetHeight(kFrameSize);
  TCanvas& canvas = *bitmap->Canvas();
  // The bitmap hands out its memory read-only; it is its own, writable memory all the same.
  auto* memory = const_cast<std::uint8_t*>(bitmap->Native().Bits());
  const auto bytes = static_cast<std::size_t>(bitmap->Native().Stride()) * kFrameSize;
  BuildMotionTables();

  const double plain = MedianNanosecondsPerFrame(
      [&](int) {
        for (int y = 0; y < kFrameSize; ++y)
          for (int x = 0; x < kFrameSize; ++x) canvas.SetPixel(x, y, TColor{0xFFFFFF});
      },
      memory);
  const double fill = MedianNanosecondsPerFrame(
      [&](int i) { std::memset(memory, i & 1 ? 0x00 : 0xFF, bytes); }, memory);

  std::printf("engine_timing: %d samples of %d frames, medians of the samples' means\n", samples,
              framesPerSample);
  std::printf("%-34s %10.2f us\n", "plain write (16,384 SetPixel)", plain / 1000);
  std::printf("%-34s %10.2f us\n", "memset of the bitmap's memory", fill / 1000);
  std::printf("%-34s %10s %14s %14s\n", "RenderFrame", "us", "/ plain write", "/ memset");
  bool met = true;
  for (int setting = 0; setting < 4; ++setting) {
    const bool zoomer = setting & 1, stretch = setting & 2;
    const double render = MedianNanosecondsPerFrame(
        [&](int i) { RenderFrame(static_cast<std::uint8_t>(i), zoomer, stretch, canvas); }, memory);
    const double toPlain = render / plain, toFill = render / fill;
    met = met && toPlain <= 1.5 && toFill <= 8;
    char label[40];
    std::snprintf(label, sizeof label, "  zoomer %-3s stretch %-3s", zoomer ? "on" : "off",
                  stretch ? "on" : "off");
    std::printf("%-34s %10.2f %13.2fx %13.2fx\n", label, render / 1000, toPlain, toFill);
  }
  std::printf("goals: <= 1.5x the plain write, <= 8x the memset: %s\n", met ? "met" : "MISSED");
  return 0;
}
