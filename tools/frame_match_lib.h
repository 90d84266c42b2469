// Tells which animation frame a screenshot shows. End-to-end tests drive the real program on an X
// server, and the only thing they can look at is its pixels: this turns an image area back into a
// frame counter and motion, or says exactly why it cannot.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_grid.h"
#include "motion.h"

// 24-bit RGB picture, rows top to bottom, 3 bytes per pixel: what a binary PPM (P6) holds.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  RgbImage() = default;
  RgbImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  const std::uint8_t* At(int x, int y) const {
    return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
  }
  std::uint8_t* At(int x, int y) {
    return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
  }
};

// Only maxval 255 is accepted: anything else would scale colours, and "pure black or white" is
// the whole point of the comparison. On failure returns false and says why in `error`.
bool ReadPpm(std::istream& in, RgbImage& image, std::string& error);
void WritePpm(std::ostream& out, const RgbImage& image);

// Frame picture with every pixel a plain block x block square: what the window shows.
RgbImage Enlarge(const FrameGrid& frame, int block);

// A motion's name ("spin", "zoomer", "stretch", "both"); "any" gives all four, in that order.
// Empty if unknown.
std::vector<Motion> ParseMotions(std::string_view name);

struct FrameId {
  int counter;  // 0..63: the counter's low six bits are all a frame depends on
  Motion motion;
  bool operator==(const FrameId&) const = default;
};

// Reads the block-enlarged image area whose top-left is (x0, y0) back into a frame picture.
// Fails (empty result, reason in `error`) on the first pixel, in reading order, that is neither
// pure black nor pure white or that differs from the top-left pixel of its block.
std::optional<FrameGrid> ReadArea(const RgbImage& image, int x0, int y0, int block,
                                  std::string& error);

struct MatchResult {
  // Every frame that draws exactly this picture, in the order the motions were given and by
  // counter within a motion; more than one only where the engine really repeats a picture.
  std::vector<FrameId> matches;
  std::string error;  // why nothing matched
};

// All 64 frames of each wanted motion, drawn once; fills the motion tables first.
class FrameCatalog {
 public:
  explicit FrameCatalog(const std::vector<Motion>& motions);

  MatchResult Match(const FrameGrid& frame) const;
  MatchResult MatchArea(const RgbImage& image, int x0, int y0, int block) const;

  struct Found {
    int x, y;
    std::vector<FrameId> matches;
  };
  // Origins in the image whose block * 128 square matches a frame exactly, top to bottom, then
  // left to right, at most `limit` of them. Candidates are screened by their first row of blocks,
  // so a whole screenshot is searched in a fraction of a second. A few frames are all white and
  // so match any white square: the limit keeps a white screen from taking ages.
  std::vector<Found> Find(const RgbImage& image, int block, std::size_t limit = 16) const;

 private:
  struct Entry {
    FrameId id;
    FrameGrid frame;
  };
  std::vector<FrameId> ExactMatches(const FrameGrid& frame) const;

  std::vector<Motion> motions_;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::uint64_t, std::size_t>> byHash_;  // sorted (hash, entry index)
  using RowKey = std::array<std::uint64_t, 2>;  // one bit per pixel of a 128-pixel row
  std::vector<RowKey> firstRows_;               // sorted, for the screening in Find
};

// A whole decimal integer of a command-line argument; false for anything else.
bool ParseInt(const std::string& text, int& value);
