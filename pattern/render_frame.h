// Draws one frame: an endless checkerboard seen through a window that turns, scales or shears.
// It is an incremental walk over 16-bit texture coordinates, so a pixel costs two additions, an
// XOR and one bit test; there is no multiplication or trigonometry inside the frame.
#pragma once

#include <cstdint>

#include "motion_tables.h"

inline constexpr int kFrameSize = 128;
// 0x00RRGGBB and 0x00BBGGRR agree on these two, so any 24-bit colour convention can take them.
inline constexpr std::uint32_t kFrameBlack = 0x000000;
inline constexpr std::uint32_t kFrameWhite = 0xFFFFFF;

// Target: anything with SetPixel(int x, int y, std::uint32_t colour) for a 128 x 128 picture.
// A template rather than an interface of virtual calls, so the per-pixel write can inline.
template <class Target>
void RenderFrame(std::uint8_t frameCounter, bool zoomer, bool stretch, Target& target) {
  const unsigned index = frameCounter & 63u;
  const std::uint16_t a =
      static_cast<std::uint16_t>(zoomer ? ZoomSinTable[index] : SpinSinTable[index]);
  const std::uint16_t b =
      static_cast<std::uint16_t>(zoomer ? ZoomCosTable[index] : SpinCosTable[index]);

  // The switches cannot change while a frame is drawn, so their effect is folded into steps
  // once per frame: a switched-off walk simply adds zero.
  const std::uint16_t stepU = zoomer ? 0 : a;
  // V - b is kept as V + (-b) with -b picked per frame as a value of its own: gcc only takes a
  // loop variable for a vectorisable induction when its step is a plain value, not "-b" (it
  // matters where the target has a byte shuffle, SSSE3 and up).
  const std::uint16_t stepV = zoomer ? static_cast<std::uint16_t>(-ZoomCosTable[index])
                                     : static_cast<std::uint16_t>(-SpinCosTable[index]);
  const std::uint16_t rowStepU = stretch ? 0 : b;
  const std::uint16_t rowStepV = zoomer ? 0 : a;

  std::uint16_t rowU = static_cast<std::uint16_t>(-64 * (a + b));
  std::uint16_t rowV = static_cast<std::uint16_t>(64 * (b - a));
  for (int y = 0; y < kFrameSize; ++y) {
    std::uint16_t u = rowU;
    std::uint16_t v = rowV;
    for (int x = 0; x < kFrameSize; ++x) {
      // A plain select on the bit: gcc vectorises it for plain SSE2 in 16-bit lanes, where
      // spreading the bit into a mask by arithmetic kept it scalar there, and in 32-bit lanes
      // with SSSE3 and AVX2 it ran 1.6 to 5 times slower.
      target.SetPixel(x, y, ((u ^ v) & 4096u) ? kFrameBlack : kFrameWhite);
      u = static_cast<std::uint16_t>(u + stepU);
      v = static_cast<std::uint16_t>(v + stepV);
    }
    rowU = static_cast<std::uint16_t>(rowU + rowStepU);
    rowV = static_cast<std::uint16_t>(rowV + rowStepV);
  }
}
