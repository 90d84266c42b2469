// One whole frame of the animation on the class layer over the in-memory window system, in
// microseconds: draw into the work bitmap, hand it to the image (the picture makes its own copy and
// the image asks for a repaint), and process messages, which runs that repaint. The frame period
// is a fixed 25 ms pause plus this, so it should be a sliver of 25 ms; the summary prints it as a
// share of the pause.
//
// The steps are also timed cumulatively, so the summary can tell what each one adds. The form is
// the program's own Form1, made by the program's own start-up; the benchmarks run inside
// RunProgram, where the program's message loop would run. Repaints are not kept (KeepRepaints(0)),
// so the record does not grow with the iterations; the backend still copies every repainted picture
// out, as it does in the program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1.h"
#include "frame_grid.h"
#include "headless_driver.h"
#include "median_reporter.h"
#include "program_window.h"
#include "render_clones.h"
#include "render_frame.h"

namespace {

constexpr double kPauseMicroseconds = 25'000;

std::unique_ptr<TBitmap> MakeWorkBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetWidth(kFrameSize);
  bitmap->SetHeight(kFrameSize);
  return bitmap;
}

enum Steps : int { kRender = 1, kRenderAssign = 2, kWholeFrame = 3 };

void BM_Frame(benchmark::State& state) {
  const auto steps = static_cast<int>(state.range(0));
  BuildMotionTables();
  auto work = MakeWorkBitmap();
  TPicture* picture = Form1->Image1->Picture();
  const int repaintsBefore = headless_backend::RepaintCount();
  std::uint8_t counter = 0;
  for (auto _ : state) {
    RenderFrame(counter++, false, false, *work->Canvas());
    if (steps >= kRenderAssign) picture->Assign(work.get());
    if (steps >= kWholeFrame) Application->ProcessMessages();
    benchmark::DoNotOptimize(work.get());
    benchmark::ClobberMemory();
  }
  // Without processing the repaint stays pending, and later assignments only join it; run it now so
  // the next benchmark starts with an empty queue.
  Application->ProcessMessages();
  const int repaints = headless_backend::RepaintCount() - repaintsBefore;
  if (steps == kWholeFrame && repaints != static_cast<int>(state.iterations()))
    state.SkipWithError(("frames and repaints differ: " + std::to_string(repaints) +
                         " repaints for " + std::to_string(state.iterations()) + " frames")
                            .c_str());
}
BENCHMARK(BM_Frame)
    ->ArgName("steps")
    ->Arg(kRender)
    ->Arg(kRenderAssign)
    ->Arg(kWholeFrame)
    ->Unit(benchmark::kMicrosecond);

// Timing frames that never reach the screen would say nothing: before the runs, each of the 64
// spinning frames handed over this way must be repainted, once, showing exactly the frame drawn.
bool RepaintsShowTheFrames() {
  BuildMotionTables();
  auto work = MakeWorkBitmap();
  std::vector<std::uint8_t> shown;
  headless_backend::OnRepaint([&shown](const headless_backend::Repaint& r) { shown = r.bgr; });
  bool ok = true;
  for (int i = 0; i < 64 && ok; ++i) {
    const auto counter = static_cast<std::uint8_t>(i);
    const int before = headless_backend::RepaintCount();
    RenderFrame(counter, false, false, *work->Canvas());
    Form1->Image1->Picture()->Assign(work.get());
    Application->ProcessMessages();
    const FrameGrid want = DrawFrame(counter, false, false);
    ok = headless_backend::RepaintCount() == before + 1 &&
         shown.size() == static_cast<std::size_t>(kFrameSize * kFrameSize * 3);
    for (int p = 0; ok && p < kFrameSize * kFrameSize; ++p)
      for (int c = 0; c < 3; ++c)
        ok = ok && shown[static_cast<std::size_t>(3 * p + c)] ==
                       (want.black[static_cast<std::size_t>(p)] ? 0 : 255);
    if (!ok) std::fprintf(stderr, "frame %d was not repainted as drawn\n", i);
  }
  headless_backend::OnRepaint(nullptr);
  return ok;
}

MedianReporter* Reporter = nullptr;

void Body() {
  StartProgramWindow();
  if (!RepaintsShowTheFrames()) throw std::runtime_error("the repaints do not show the frames");
  benchmark::RunSpecifiedBenchmarks(Reporter);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  headless_backend::Reset();
  headless_backend::KeepRepaints(0);
  MedianReporter reporter;
  Reporter = &reporter;
  if (RunProgram(Body) != 0) return 1;

  const struct {
    const char* label;
    const char* name;
  } steps[] = {{"render", "BM_Frame/steps:1"},
               {"+ assign", "BM_Frame/steps:2"},
               {"+ repaint (whole frame)", "BM_Frame/steps:3"}};
  std::printf("\nper frame (median)              us    share of the 25 ms pause (goal < 1%%)\n");
  for (const auto& step : steps)
    if (const auto ns = reporter.Nanoseconds(step.name))
      std::printf("%-26s %8.2f    %6.3f%%\n", step.label, *ns / 1000,
                  100 * (*ns / 1000) / kPauseMicroseconds);
  benchmark::Shutdown();
  return 0;
}
