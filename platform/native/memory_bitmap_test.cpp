// The one bitmap every backend keeps its pixels in: padded rows, copies between any paddings, and
// sizes whose bytes could not all be addressed refused before anything changes.
#include "memory_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// A source padded otherwise than a memory bitmap is: a byte of its own after every pixel row, and
// nine more, so a copy that assumed the same layout would read the wrong bytes.
class OddlyPadded : public native::Bitmap {
 public:
  OddlyPadded(int width, int height) {
    width_ = width;
    height_ = height;
    stride_ = width * 3 + 9;
    pixels_.assign(static_cast<std::size_t>(stride_) * height, native::PixelByte{0xEE});
    bits_ = pixels_.data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x) bits_[y * stride_ + x] = native::PixelByte{Byte(x, y)};
  }
  static std::uint8_t Byte(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 31 + 1); }
  void SetSize(int, int) override {}
  void CopyFrom(const Bitmap&) override {}

 private:
  std::vector<native::PixelByte> pixels_;
};

TEST(MemoryBitmap, PadsRowsToFourBytesAndCopiesFromAnyPadding) {
  for (int width : {1, 2, 3, 4, 5, 7, 128}) {
    SCOPED_TRACE(width);
    const OddlyPadded source(width, 3);
    native::MemoryBitmap copy;
    copy.CopyFrom(source);
    ASSERT_EQ(copy.Width(), width);
    ASSERT_EQ(copy.Height(), 3);
    EXPECT_EQ(copy.Stride() % 4, 0);
    EXPECT_GE(copy.Stride(), width * 3);
    EXPECT_LT(copy.Stride(), width * 3 + 4);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width * 3; ++x)
        ASSERT_EQ(copy.Bits()[y * copy.Stride() + x], OddlyPadded::Byte(x, y)) << x << "," << y;

    // And onwards from a padded memory bitmap to another.
    native::MemoryBitmap again;
    again.SetSize(1, 1);
    again.CopyFrom(copy);
    ASSERT_EQ(again.Stride(), copy.Stride());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width * 3; ++x)
        ASSERT_EQ(again.Bits()[y * again.Stride() + x], OddlyPadded::Byte(x, y));
  }
}

TEST(MemoryBitmap, RefusesSizesItsBytesCannotBeAddressedIn) {
  struct Case {
    int width, height;
  };
  // Each one's byte count, worked out by hand, is beyond INT_MAX, or its row alone is.
  const Case refused[] = {
      {INT_MAX, 1},   {INT_MAX, INT_MAX}, {715827882, 0},  // a row of 2^31 bytes
      {65536, 65536},                                      // 12 GiB
      {46341, 15447},                                      // 139,024 * 15,447 > INT_MAX
      {1, INT_MAX},                                        // 4-byte rows
  };
  native::MemoryBitmap bitmap;
  bitmap.SetSize(5, 2);
  bitmap.Pixels()[0] = native::PixelByte{42};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_THROW(bitmap.SetSize(c.width, c.height), std::length_error);
    // Left as it was.
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Stride(), 16);
    EXPECT_EQ(bitmap.Bits()[0], 42);
  }
  EXPECT_THROW(bitmap.SetSize(-1, 1), std::invalid_argument);
  EXPECT_THROW(bitmap.SetSize(1, -1), std::invalid_argument);

  // At the edge: the widest row there is, with no rows, holds no bytes at all.
  bitmap.SetSize(715827881, 0);
  EXPECT_EQ(bitmap.Stride(), 2147483644);
  EXPECT_EQ(bitmap.Bits(), nullptr);
  bitmap.SetSize(0, INT_MAX);
  EXPECT_EQ(bitmap.Stride(), 0);
}

}  // namespace
