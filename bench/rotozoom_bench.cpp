// RenderFrame beside the library a user would reach for to turn and zoom a checkerboard:
// SDL2_gfx's rotozoomSurface, unsmoothed, producing the same 128 x 128 frame. The summary prints
// SDL time / ours.
//
// Both sides draw the spinning frames (both switches off), the mode that turns and zooms, going
// round the 64 frames of a turn. A frame's step pair (a, b) says how the picture maps onto the
// board: one pixel to the right moves (a, -b) in texture units, one pixel down moves (b, a), and a
// square is 4096 units, about the picture centre (64, 64). That is a turn and a zoom:
//   per-pixel step length s = sqrt(a^2 + b^2) units, so a square spans 4096 / s pixels;
//   direction atan2(-b, a) of the rightward step in texture space.
//
// SDL's source is a 128 x 128 RGBA32 board with 8-pixel squares (16 x 16 squares), so
// zoom = (4096 / s) / 8 = 512 / s and the turn is atan2(-b, a), in degrees. Because rotozoomSurface
// maps the centre of its result onto the centre of its source, the board centre (64, 64) lands in
// the result's centre. At the largest step of the tables (s = 275, zoom 1.86) the board still
// covers the frame at every angle, since that needs zoom >= |cos| + |sin| <= 1.42.
//
// Cropping: the frame is the 128 x 128 centre of the result, copied with SDL_BlitSurface (source
// rectangle at ((w - 128) / 2, (h - 128) / 2), blending and colour key off, so a plain copy) into a
// 128 x 128 destination surface of the same format. The blit and freeing the result are timed:
// they are part of producing the frame. Two variants:
//   whole:  the whole 128 x 128 board goes in. What a user writes first; at small zooms the result
//           is up to 1,320 pixels wide, almost all of it cropped away.
//   window: only the square of the board that can reach the frame goes in, as a surface that
//           points into the board's memory (no copy): side 128 (|cos| + |sin|) / zoom plus a pixel
//           each side, even, about the board centre. The result is then at most about 256 wide.
//           This is the generous comparison and the one the goal is held against.
// Also in SDL's favour: its angle, zoom and window views are worked out once for the 64 frames,
// before timing, and it works in 32 bits a pixel, its native format (it would convert a 24-bit
// source on every call), while ours writes the program's 24-bit bitmap.
//
// Only SDL surfaces in memory: no SDL_Init, no video. Surfaces need none.
#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>

#include "bitmap.h"
#include "frame_grid.h"
#include "median_reporter.h"
#include "render_clones.h"
#include "render_frame.h"

namespace {

constexpr int kBoardSquare = 8;
constexpr Uint32 kFormat = SDL_PIXELFORMAT_RGBA32;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface MakeSurface(int width, int height) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat));
  if (!s) std::fprintf(stderr, "SDL_CreateRGBSurfaceWithFormat: %s\n", SDL_GetError());
  return s;
}

// The same kind of board as the frame's: square (0, 0), right of and below the centre, is white.
Surface MakeBoard() {
  Surface board = MakeSurface(kFrameSize, kFrameSize);
  if (!board) return board;
  const Uint32 black = SDL_MapRGBA(board->format, 0, 0, 0, 255);
  const Uint32 white = SDL_MapRGBA(board->format, 255, 255, 255, 255);
  for (int y = 0; y < kFrameSize; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(board->pixels) + y * board->pitch);
    for (int x = 0; x < kFrameSize; ++x)
      row[x] = ((x / kBoardSquare) ^ (y / kBoardSquare)) & 1 ? black : white;
  }
  return board;
}

struct SdlTurn {
  double degrees = 0, zoom = 1;
  Surface window;  // points into the board
};

// What rotozoomSurface needs to draw spinning frame `index`, from the frame's own step pair.
SdlTurn TurnFor(int index, SDL_Surface* board) {
  const double a = SpinSinTable[static_cast<std::size_t>(index)];
  const double b = SpinCosTable[static_cast<std::size_t>(index)];
  const double radians = std::atan2(-b, a);
  SdlTurn turn;
  turn.degrees = radians * 180 / std::numbers::pi;
  turn.zoom = 4096 / std::hypot(a, b) / kBoardSquare;
  const double reach =
      kFrameSize * (std::abs(std::cos(radians)) + std::abs(std::sin(radians))) / turn.zoom;
  int side = 2 * static_cast<int>(std::ceil(reach / 2)) + 2;
  side = std::min(side, kFrameSize);
  const int origin = (kFrameSize - side) / 2;
  turn.window.reset(SDL_CreateRGBSurfaceWithFormatFrom(
      static_cast<std::uint8_t*>(board->pixels) + origin * board->pitch + origin * 4, side, side,
      32, board->pitch, kFormat));
  return turn;
}

struct SdlFrames {
  Surface board = MakeBoard();
  Surface frame = MakeSurface(kFrameSize, kFrameSize);
  std::array<SdlTurn, 64> turns;
  bool ok = false;

  SdlFrames() {
    BuildMotionTables();
    if (!board || !frame) return;
    ok = true;
    for (int i = 0; i < 64; ++i) {
      turns[static_cast<std::size_t>(i)] = TurnFor(i, board.get());
      ok = ok && turns[static_cast<std::size_t>(i)].window != nullptr;
    }
  }

  // One frame, timed in full: turn and zoom, crop the centre into the frame, free the result.
  bool Draw(int index, bool window) {
    const SdlTurn& turn = turns[static_cast<std::size_t>(index & 63)];
    Surface result(rotozoomSurface(window ? turn.window.get() : board.get(), turn.degrees,
                                   turn.zoom, SMOOTHING_OFF));
    if (!result || result->w < kFrameSize || result->h < kFrameSize) return false;
    SDL_SetSurfaceBlendMode(result.get(), SDL_BLENDMODE_NONE);
    SDL_SetColorKey(result.get(), SDL_FALSE, 0);
    SDL_Rect centre{(result->w - kFrameSize) / 2, (result->h - kFrameSize) / 2, kFrameSize,
                    kFrameSize};
    return SDL_BlitSurface(result.get(), &centre, frame.get(), nullptr) == 0;
  }

  bool BlackAt(int x, int y) const {
    const auto* row = reinterpret_cast<const Uint32*>(
        static_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch);
    Uint8 r, g, b;
    SDL_GetRGB(row[x], frame->format, &r, &g, &b);
    return r < 128;
  }
};

SdlFrames& Sdl() {
  static SdlFrames frames;
  return frames;
}

void BM_RenderFrame(benchmark::State& state) {
  BuildMotionTables();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetWidth(kFrameSize);
  bitmap->SetHeight(kFrameSize);
  TCanvas& canvas = *bitmap->Canvas();
  std::uint8_t counter = 0;
  for (auto _ : state) {
    RenderFrame(counter++, false, false, canvas);
    benchmark::DoNotOptimize(&canvas);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFrame);

void BM_SdlRotozoom(benchmark::State& state) {
  const bool window = state.range(0) == 1;
  SdlFrames& sdl = Sdl();
  if (!sdl.ok) {
    state.SkipWithError("SDL surfaces could not be made");
    return;
  }
  int index = 0;
  for (auto _ : state) {
    if (!sdl.Draw(index++, window)) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(sdl.frame->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SdlRotozoom)->ArgName("window")->Arg(0)->Arg(1);

// Timing SDL drawing some other picture would say nothing: every SDL frame, both variants, must
// show the frame we draw, apart from pixels along square edges, where the two round a coordinate
// differently. Turned frames agree in more than 99.8% of their pixels. At frame 16 the turn is 0,
// and rotozoomSurface then only zooms, by a path of its own that places the edges up to a pixel
// off (95.4% whole, 98.5% window). A wrong angle, zoom or centre disagrees in a large share.
struct Agreement {
  double worst = 0, mean = 0;
};

Agreement SdlAgreement() {
  SdlFrames& sdl = Sdl();
  if (!sdl.ok) return {};
  Agreement agreement{1, 0};
  for (int window = 0; window < 2; ++window)
    for (int i = 0; i < 64; ++i) {
      if (!sdl.Draw(i, window == 1)) return {};
      const FrameGrid ours = DrawFrame(static_cast<std::uint8_t>(i), false, false);
      int same = 0;
      for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x) same += sdl.BlackAt(x, y) == ours.At(x, y);
      const double share = same / double(kFrameSize * kFrameSize);
      agreement.worst = std::min(agreement.worst, share);
      agreement.mean += share / 128;
    }
  return agreement;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const Agreement agreement = SdlAgreement();
  std::printf("SDL's frames agree with ours in %.2f%% of pixels on average, %.2f%% at worst\n",
              100 * agreement.mean, 100 * agreement.worst);
  if (agreement.worst < 0.95 || agreement.mean < 0.99) {
    std::fprintf(stderr, "SDL does not draw our frames; its timing would mean nothing\n");
    return 1;
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.Nanoseconds("BM_RenderFrame");
  if (ours) {
    std::printf("\nper frame (median)          us    SDL / ours (goal >= 15)\n");
    std::printf("%-24s %8.2f\n", "RenderFrame", *ours / 1000);
    const struct {
      const char* label;
      const char* name;
    } variants[] = {{"rotozoom whole", "BM_SdlRotozoom/window:0"},
                    {"rotozoom window", "BM_SdlRotozoom/window:1"}};
    for (const auto& variant : variants)
      if (const auto sdl = reporter.Nanoseconds(variant.name))
        std::printf("%-24s %8.2f    %8.1f\n", variant.label, *sdl / 1000, *sdl / *ours);
  }
  benchmark::Shutdown();
  return 0;
}
