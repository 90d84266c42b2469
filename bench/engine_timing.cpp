// The engine against the yardstick (yardstick.h), on the program's own bitmap: RenderFrame in each
// switch setting, by every renderer clone this CPU runs, into a real TBitmap's TCanvas, beside the
// plain write, the memset and the 16-byte store loop. Plain std::chrono, so it builds where Google
// Benchmark does not (the 32-bit mingw build, run under Wine) and the same figures can be read side
// by side from a native build.
//   engine_timing [frames per sample, default 200] [samples, default 101]
// Each sample times that many frames in a row; the figures are the medians of the samples' means.
// Flags of Google Benchmark (--benchmark_...) are ignored, so scripts/bench.sh can run it too.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "render_clones.h"
#include "yardstick.h"

namespace {

using Clock = std::chrono::steady_clock;

int framesPerSample = 200;
int samples = 101;

// The floor RenderFrame is held against: the C library's memset natively; in the Windows build
// the store loop, as mingw's memset under Wine is no floor.
#if defined(_WIN32)
constexpr bool kFloorIsStoreLoop = true;
#else
constexpr bool kFloorIsStoreLoop = false;
#endif
constexpr double kFloorGoal = 10, kPlainGoal = 1.2;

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

  Yardstick yardstick;
  const void* memory = yardstick.Memory();
  const double fill = MedianNanosecondsPerFrame([&](int i) { yardstick.Memset(i); }, memory);
  const double stores = MedianNanosecondsPerFrame([&](int i) { yardstick.StoreLoop(i); }, memory);
  const double floor = kFloorIsStoreLoop ? stores : fill;

  std::printf("engine_timing: %d samples of %d frames, medians of the samples' means\n", samples,
              framesPerSample);
  std::printf("%-34s %10.2f us\n", "memset of the frame", fill / 1000);
  std::printf("%-34s %10.2f us\n", "16-byte store loop over the frame", stores / 1000);
  std::printf("%-34s %10s %12s %12s %12s\n", "per clone", "us", "/ plain", "/ memset", "/ stores");
  bool met = true;
  for (const RenderClone& clone : RenderClones()) {
    if (!clone.supported()) {
      std::printf("  %-32s not run: this CPU lacks it\n", clone.name);
      continue;
    }
    const bool chosen = &clone == &ChosenRenderClone();
    const double plain =
        MedianNanosecondsPerFrame([&](int) { yardstick.PlainWrite(clone); }, memory);
    char label[48];
    std::snprintf(label, sizeof label, "  %-8s%s plain write", clone.name, chosen ? "*" : " ");
    std::printf("%-34s %10.2f %11.2fx %11.2fx %11.2fx\n", label, plain / 1000, 1.0, plain / fill,
                plain / stores);
    for (int setting = 0; setting < 4; ++setting) {
      const bool zoomer = setting & 1, stretch = setting & 2;
      const double render = MedianNanosecondsPerFrame(
          [&](int i) {
            clone.render(static_cast<std::uint8_t>(i), zoomer, stretch, yardstick.Canvas());
          },
          memory);
      if (chosen) met = met && render / plain <= kPlainGoal && render / floor <= kFloorGoal;
      std::snprintf(label, sizeof label, "  %-8s%s zoomer %-3s stretch %-3s", clone.name,
                    chosen ? "*" : " ", zoomer ? "on" : "off", stretch ? "on" : "off");
      std::printf("%-34s %10.2f %11.2fx %11.2fx %11.2fx\n", label, render / 1000, render / plain,
                  render / fill, render / stores);
    }
  }
  std::printf(
      "* the clone the program runs here. Goals for it: <= %.1fx the plain write, <= %.0fx the %s: "
      "%s\n",
      kPlainGoal, kFloorGoal, kFloorIsStoreLoop ? "store loop" : "memset", met ? "met" : "MISSED");
  return 0;
}
