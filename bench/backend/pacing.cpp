// The real program's pacing: the program's own START handler and animation loop run unchanged,
// and the frame times are taken from outside them, at the start of each paint of Image1 (the
// backend repaints each new frame once, from the run's next message processing). The run is
// started by raising START's click event through the class layer and stopped by the program's own
// Esc handler once enough frames were seen. Prints median and 99th percentile of the frame period
// and writes every period (ms, one a line) to the file given, for scripts/plot-pacing.sh.
//   pacing [output file] [frames, default 400]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Unit1.h"
#include "dispatch.h"
#include "paint_probe.h"
#include "program_window.h"
#include "stats.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMedianGoal = 25.25, kP99Goal = 27;
// The first periods include the run's start (its bitmap and tables) and the window's first
// paints; they are not part of the steady pace.
constexpr int kWarmUp = 5;
int frames = 400;
std::vector<Clock::time_point> paints;
const char* output = nullptr;

void Body() {
  StartProgramWindow();
  probe::WatchPaints(*Form1->Image1, [] {
    paints.push_back(Clock::now());
    if (static_cast<int>(paints.size()) == kWarmUp + frames + 1) {
      char esc = 27;
      Form1->FormKeyPress(Form1, esc);
    }
  });
  // The START button's click event as the layout bound it; returns once the run has seen Esc.
  DispatchEvent([] { Form1->Button1->OnClick(Form1->Button1); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) output = argv[1];
  if (argc > 2) frames = std::atoi(argv[2]);
  if (frames < 2) {
    std::fprintf(stderr, "usage: pacing [output file] [frames]\n");
    return 2;
  }
  if (RunProgram(Body) != 0) return 1;
  std::vector<double> periods;
  for (std::size_t i = kWarmUp + 1; i < paints.size(); ++i) {
    const std::chrono::duration<double, std::milli> d = paints[i] - paints[i - 1];
    periods.push_back(d.count());
  }
  if (static_cast<int>(periods.size()) != frames) {
    std::fprintf(stderr, "saw %zu frame periods, wanted %d\n", periods.size(), frames);
    return 1;
  }
  if (output) {
    FILE* f = std::fopen(output, "w");
    if (!f) {
      std::perror(output);
      return 1;
    }
    for (double p : periods) std::fprintf(f, "%.4f\n", p);
    std::fclose(f);
  }
  const double median = Median(periods), p99 = Percentile(periods, 99);
  std::printf("backend: %s; %d frame periods of a real run\n", probe::Backend(), frames);
  std::printf("median   %7.3f ms   goal <= %.2f ms   %s\n", median, kMedianGoal,
              median <= kMedianGoal ? "met" : "MISSED");
  std::printf("p99      %7.3f ms   goal <= %.2f ms   %s\n", p99, kP99Goal,
              p99 <= kP99Goal ? "met" : "MISSED");
  std::printf("min %.3f  max %.3f  ms\n", Percentile(periods, 0), Percentile(periods, 100));
  return 0;
}
