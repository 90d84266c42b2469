#include "motion_tables.h"

#include <cmath>

MotionTable SpinSinTable{};
MotionTable SpinCosTable{};
MotionTable ZoomSinTable{};
MotionTable ZoomCosTable{};

namespace {

// Slightly more than pi/32: a 64-entry turn overshoots 2*pi a little, which is why entries 64
// places apart may differ by one.
constexpr double kAngleIncrement = 0.0981875;

// Round half to even, whatever rounding mode the caller's FPU is in.
std::int16_t RoundToStep(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded += 1.0;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace

void BuildMotionTables() {
  double angle = 9.426;
  double step = 0.025;
  double amplitude = step * 12;

  // Pass 1: the amplitude walks a triangle wave of period 64; the flip comes after the
  // subtraction, so entry 0 already uses 0.275.
  for (int i = 0; i < 256; ++i) {
    amplitude -= step;
    if (i % 32 == 0) step = -step;
    SpinSinTable[i] = RoundToStep(std::sin(angle) * -amplitude * 256);
    SpinCosTable[i] = RoundToStep(std::cos(angle) * -amplitude * 256);
    angle += kAngleIncrement;
  }

  // Pass 2 carries on from the angle pass 1 ended at, and its amplitude from pass 1's final step:
  // both depend on pass 1 running all 256 entries.
  const double amplitude2 = step * 24;
  for (int j = 0; j < 256; ++j) {
    ZoomSinTable[j] = RoundToStep(std::sin(angle) * -amplitude2 * 256);
    ZoomCosTable[j] = RoundToStep(std::cos(angle) * -amplitude2 * 256);
    angle += kAngleIncrement;
  }
}
