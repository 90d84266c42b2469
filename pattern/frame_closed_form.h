// The frame written out in closed form, per switch setting: U and V at pixel (x, y) from the
// frame's step pair alone, with no walk. Tests hold every renderer against it.
#pragma once

#include <cstdint>
#include <functional>

#include "motion.h"
#include "motion_tables.h"

struct ClosedFormMode {
  Motion motion;
  std::function<long(long a, long b, long x, long y)> u, v;
};

inline const ClosedFormMode kClosedFormModes[] = {
    {Motion::kSpin, [](long a, long b, long x, long y) { return a * (x - 64) + b * (y - 64); },
     [](long a, long b, long x, long y) { return a * (y - 64) - b * (x - 64); }},
    {Motion::kZoomer, [](long a, long b, long, long y) { return -64 * (a + b) + b * y; },
     [](long a, long b, long x, long) { return 64 * (b - a) - b * x; }},
    {Motion::kStretch, [](long a, long b, long x, long) { return -64 * (a + b) + a * x; },
     [](long a, long b, long x, long y) { return 64 * (b - a) + a * y - b * x; }},
    {Motion::kBoth, [](long a, long b, long, long) { return -64 * (a + b); },
     [](long a, long b, long x, long) { return 64 * (b - a) - b * x; }},
};

// Whether pixel (x, y) of the frame with this counter is black, from the built motion tables.
inline bool ClosedFormBlack(const ClosedFormMode& mode, int counter, int x, int y) {
  const bool zoomer = MotionZoomer(mode.motion);
  const long a = zoomer ? ZoomSinTable[counter & 63] : SpinSinTable[counter & 63];
  const long b = zoomer ? ZoomCosTable[counter & 63] : SpinCosTable[counter & 63];
  const auto mod16 = [](long value) {
    return static_cast<unsigned>(((value % 65536) + 65536) % 65536);
  };
  return ((mod16(mode.u(a, b, x, y)) ^ mod16(mode.v(a, b, x, y))) & 4096) != 0;
}
