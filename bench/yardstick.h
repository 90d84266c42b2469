// The one yardstick every harness holds RenderFrame against, on the program's own 128 x 128 TBitmap
// and its TCanvas, the same the program draws into:
//   plain write  the same 16,384 pixels of a frame already drawn (spinning frame 0), written one at
//                a time through the same canvas in RenderFrame's order, each black or white by its
//                stored bit: RenderFrame without the arithmetic that finds the bit. It is compiled
//                for each renderer clone's instruction set, so a clone meets its own kind. (A write
//                of one colour is no yardstick: that colour does not change inside the loop, so the
//                compiler makes it the same wide stores as a memset.)
//   memset       the frame's 49,152 bytes by the C library's memset: the floor of writing a frame.
//   store loop   the same bytes by a loop of 16-byte stores: the same floor without the C library
//                (mingw's memset under Wine is several times slower than glibc's).
#pragma once

#include <cstddef>
#include <memory>

#include "bitmap.h"
#include "frame_grid.h"
#include "render_clones.h"

class Yardstick {
 public:
  Yardstick();

  // The bitmap every step writes; RenderFrame is timed into its canvas too.
  TCanvas& Canvas() { return *bitmap_->Canvas(); }
  // For a barrier that keeps the compiler from dropping stores as dead.
  const void* Memory() const { return bitmap_->Native().Bits(); }
  std::size_t Bytes() const;

  // The plain write, compiled as that clone is.
  void PlainWrite(const RenderClone& clone);
  // The two fills alternate their byte from one call to the next.
  void Memset(int call);
  void StoreLoop(int call);

 private:
  std::unique_ptr<TBitmap> bitmap_ = std::make_unique<TBitmap>();
  FrameGrid frame_;
};
