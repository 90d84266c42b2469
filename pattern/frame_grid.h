// A plain 128 x 128 black/white picture for looking at frames outside any window system: tests,
// the frame-matching tool and the picture scripts all use it.
#pragma once

#include <array>
#include <cstdint>

#include "motion.h"
#include "render_frame.h"

struct FrameGrid {
  // true = black
  std::array<bool, kFrameSize * kFrameSize> black{};

  void SetPixel(int x, int y, std::uint32_t colour) {
    black[y * kFrameSize + x] = colour == kFrameBlack;
  }
  bool At(int x, int y) const { return black[y * kFrameSize + x]; }
  int BlackCount() const {
    int n = 0;
    for (bool b : black) n += b;
    return n;
  }
  bool operator==(const FrameGrid&) const = default;
};

inline FrameGrid DrawFrame(std::uint8_t frameCounter, bool zoomer, bool stretch) {
  FrameGrid grid;
  RenderFrame(frameCounter, zoomer, stretch, grid);
  return grid;
}

inline FrameGrid DrawFrame(std::uint8_t frameCounter, Motion motion) {
  return DrawFrame(frameCounter, MotionZoomer(motion), MotionStretch(motion));
}
