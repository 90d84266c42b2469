// The whole frame on this build's window system, in microseconds: draw into a work bitmap, hand it
// to the real program's Image1 (the picture copies it and the image asks for a repaint), and
// process messages, which runs that repaint. The same steps as a pass of the program's run minus
// its 25 ms pause, so the goal is a sliver of that pause. Each step is also timed cumulatively so
// the report shows what each one adds; every timed whole frame must have been painted exactly once.
//   whole_frame [frames per repetition, default 500] [repetitions, default 5]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1.h"
#include "paint_probe.h"
#include "program_window.h"
#include "render_clones.h"
#include "render_frame.h"
#include "stats.h"

namespace {

constexpr double kPauseMicroseconds = 25'000;
int framesPerRepetition = 500;
int repetitions = 5;
int paints = 0;
int status = 0;

using Clock = std::chrono::steady_clock;

// The window takes a few message batches to come up and be painted the first time.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
}

enum Steps { kRender = 1, kRenderAssign, kWholeFrame };

// Mean microseconds per frame of each repetition.
std::vector<double> Time(Steps steps, TBitmap& work) {
  std::vector<double> means;
  std::uint8_t counter = 0;
  for (int r = 0; r < repetitions; ++r) {
    Settle();
    const int paintsBefore = paints;
    const auto start = Clock::now();
    for (int i = 0; i < framesPerRepetition; ++i) {
      RenderFrame(counter++, false, false, *work.Canvas());
      if (steps >= kRenderAssign) Form1->Image1->Picture()->Assign(&work);
      if (steps >= kWholeFrame) Application->ProcessMessages();
    }
    const std::chrono::duration<double, std::micro> took = Clock::now() - start;
    means.push_back(took.count() / framesPerRepetition);
    if (steps == kWholeFrame && paints - paintsBefore != framesPerRepetition) {
      std::fprintf(stderr,
                   "%d paints for %d frames: the timing does not cover one repaint a frame\n",
                   paints - paintsBefore, framesPerRepetition);
      status = 1;
    }
  }
  return means;
}

void Body() {
  StartProgramWindow();
  probe::WatchPaints(*Form1->Image1, [] { ++paints; });

  auto work = std::make_unique<TBitmap>();
  work->SetPixelFormat(TPixelFormat::pf24bit);
  work->SetWidth(kFrameSize);
  work->SetHeight(kFrameSize);
  BuildMotionTables();

  const struct {
    const char* label;
    Steps steps;
  } rows[] = {
      {"render", kRender}, {"+ assign", kRenderAssign}, {"+ repaint (whole frame)", kWholeFrame}};
  std::printf("backend: %s; %d repetitions of %d frames\n", probe::Backend(), repetitions,
              framesPerRepetition);
  std::printf(
      "per frame (median of the repetitions' means)  us    share of the 25 ms pause (goal < "
      "1%%)\n");
  for (const auto& row : rows) {
    const double us = Median(Time(row.steps, *work));
    std::printf("%-44s %8.2f    %6.3f%%", row.label, us, 100 * us / kPauseMicroseconds);
    if (row.steps == kWholeFrame)
      std::printf("   %s", us < kPauseMicroseconds / 100 ? "met" : "MISSED");
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) framesPerRepetition = std::atoi(argv[1]);
  if (argc > 2) repetitions = std::atoi(argv[2]);
  if (framesPerRepetition < 1 || repetitions < 1) {
    std::fprintf(stderr, "usage: whole_frame [frames per repetition] [repetitions]\n");
    return 2;
  }
  if (RunProgram(Body) != 0) return 1;
  return status;
}
