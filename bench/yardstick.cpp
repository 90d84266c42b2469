/*
 * Draws one frame at construction and then rewrites the same bitmap in three ways: pixel by pixel
 * from the stored frame, by memset, or in 16-byte stores. The plain write picks its compiled
 * variant by the clone's name; the fills depend only on the call number's lowest bit.
 */
#include "yardstick.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "render_frame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using PlainWriteFunction = void (*)(TCanvas&, const FrameGrid&);

void WritePixels(TCanvas& canvas, const FrameGrid& frame) {
  for (int y = 0; y < kFrameSize; ++y)
    for (int x = 0; x < kFrameSize; ++x)
      canvas.SetPixel(x, y, frame.At(x, y) ? kFrameBlack : kFrameWhite);
}

// As app/render_clones.cpp builds the renderer's clones.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("ssse3"), flatten)) void WritePixelsSsse3(TCanvas& canvas,
                                                                const FrameGrid& frame) {
  // Flatten inlines the loop and the calls within it, so they too are compiled for this target.
  WritePixels(canvas, frame);
}
__attribute__((target("avx2"), flatten)) void WritePixelsAvx2(TCanvas& canvas,
                                                              const FrameGrid& frame) {
  WritePixels(canvas, frame);
}
#endif

// Does not check the CPU, so callers must pass a supported clone. Unmatched names get the baseline
// build.
PlainWriteFunction For(const RenderClone& clone) {
  const std::string_view name = clone.name;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (name == "ssse3") return WritePixelsSsse3;
  if (name == "avx2") return WritePixelsAvx2;
#endif
  return WritePixels;
}

}  // namespace

Yardstick::Yardstick() {
  bitmap_->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap_->SetWidth(kFrameSize);
  bitmap_->SetHeight(kFrameSize);
  // The tables must be filled before the frame is drawn from them.
  BuildMotionTables();
  frame_ = DrawFrame(0, false, false);
}

std::size_t Yardstick::Bytes() const {
  // A row is 128 x 3 = 384 bytes, already a multiple of four, giving 49,152 in all.
  return static_cast<std::size_t>(bitmap_->Native().Stride()) * kFrameSize;
}

void Yardstick::PlainWrite(const RenderClone& clone) { For(clone)(Canvas(), frame_); }

// The bitmap hands out its memory read-only; it is its own, writable memory all the same.
void Yardstick::Memset(int call) {
  std::memset(const_cast<void*>(Memory()), call & 1 ? 0x00 : 0xFF, Bytes());
}

void Yardstick::StoreLoop(int call) {
  auto* p = static_cast<std::uint8_t*>(const_cast<void*>(Memory()));
  // 49,152 / 16 = 3,072 blocks exactly; a remainder would stay unwritten.
  const std::size_t blocks = Bytes() / 16;
#if defined(__SSE2__)
  const __m128i value = _mm_set1_epi8(static_cast<char>(call & 1 ? 0x00 : 0xFF));
  for (std::size_t i = 0; i < blocks; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * i), value);
#else
  unsigned char value[16];
  std::memset(value, call & 1 ? 0x00 : 0xFF, sizeof value);
  for (std::size_t i = 0; i < blocks; ++i) std::memcpy(p + 16 * i, value, 16);
#endif
}
