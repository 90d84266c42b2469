/*
 * Turns screenshot pixels back into frame identities by comparing them with frames drawn in
 * advance. ReadArea shrinks a block-enlarged square to one pixel per block and refuses anything
 * inexact; ExactMatches then looks the result up by hash and confirms it pixel by pixel. Find does
 * the same at every origin whose first row of blocks passes a cheap screen. The catalog's lookup
 * tables are built in its constructor, hold sorted keys and indices into entries_, and are only
 * read afterwards.
 */
#include "frame_match_lib.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

namespace {

std::string Point(int x, int y) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + std::to_string(x).
  std::string text = "(";
  text += std::to_string(x);
  text += ',';
  text += std::to_string(y);
  text += ')';
  return text;
}

bool IsBlack(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }
bool IsWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// Next header number of a PPM: whitespace and '#' comments may come before it.
bool ReadHeaderNumber(std::istream& in, int& value) {
  int c = in.get();
  while (c != EOF && (std::isspace(c) || c == '#')) {
    // The inner loop stops on the newline and the get below steps over it. A comment that runs
    // into the end of the input leaves EOF, which is refused.
    if (c == '#')
      while (c != EOF && c != '\n') c = in.get();
    c = in.get();
  }
  // A sign is refused here too, so a value read is never negative and ReadPpm's check for sizes <=
  // 0 only has zero left to catch.
  if (c == EOF || !std::isdigit(c)) return false;
  long v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + (c - '0');
    // Tested after each digit: v is at most 1,000,000 before a step and 10,000,009 after it, so
    // even a 32-bit long cannot overflow, however many digits follow.
    if (v > 1'000'000) return false;
    c = in.get();
  }
  // The one whitespace character after the number is consumed with it, which is what the format
  // asks for after maxval; elsewhere it is harmless.
  if (c != EOF && !std::isspace(c)) return false;
  value = static_cast<int>(v);
  return true;
}

// FNV-1a over the pixels: only a first sieve, equal hashes are compared in full.
std::uint64_t Hash(const FrameGrid& frame) {
  std::uint64_t h = 14695981039346656037ull;
  for (bool b : frame.black) h = (h ^ std::uint64_t{b}) * 1099511628211ull;
  return h;
}

}  // namespace

RgbImage::RgbImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3) {
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
}

bool ReadPpm(std::istream& in, RgbImage& image, std::string& error) {
  char magic[2] = {};
  if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != '6') {
    error = "not a binary PPM (P6) picture";
    return false;
  }
  int width = 0, height = 0, maxval = 0;
  if (!ReadHeaderNumber(in, width) || !ReadHeaderNumber(in, height) ||
      !ReadHeaderNumber(in, maxval) || width <= 0 || height <= 0) {
    error = "broken PPM header";
    return false;
  }
  if (maxval != 255) {
    error = "PPM maxval " + std::to_string(maxval) + " is not 255 (8 bits per channel)";
    return false;
  }
  // From here on a failure leaves the image changed: the new size is set, and pixels that were not
  // read stay zero.
  image.width = width;
  image.height = height;
  image.rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size()))) {
    error = "PPM pixel data ends early";
    return false;
  }
  return true;
}

void WritePpm(std::ostream& out, const RgbImage& image) {
  // Exactly one newline may follow the 255, because the reader takes the very next byte as the
  // first pixel's red.
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
}

RgbImage Enlarge(const FrameGrid& frame, int block) {
  const int size = kFrameSize * block;
  RgbImage image(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Integer division maps a whole block to one frame pixel: with block 2, x = 4 and x = 5 both
      // read frame column 2.
      const std::uint8_t v = frame.At(x / block, y / block) ? 0 : 255;
      std::uint8_t* p = image.At(x, y);
      p[0] = p[1] = p[2] = v;
    }
  return image;
}

std::vector<Motion> ParseMotions(std::string_view name) {
  if (name == "any") return {std::begin(kMotions), std::end(kMotions)};
  for (Motion m : kMotions)
    if (name == MotionName(m)) return {m};
  return {};
}

std::optional<FrameGrid> ReadArea(const RgbImage& image, int x0, int y0, int block,
                                  std::string& error) {
  const int size = kFrameSize * block;
  // The area may touch the right and bottom edges. With block 2 in a 400-pixel-wide image, x0 =
  // 144 fits (144 + 256 = 400) and 145 does not.
  if (block < 1 || x0 < 0 || y0 < 0 || x0 + size > image.width || y0 + size > image.height) {
    error = "image area " + Point(x0, y0) + " to " + Point(x0 + size - 1, y0 + size - 1) +
            " does not fit in the " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " screenshot";
    return std::nullopt;
  }
  FrameGrid frame;
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) {
      const std::uint8_t* p = image.At(x, y);
      const bool black = IsBlack(p);
      if (!black && !IsWhite(p)) {
        error = "colour (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                std::to_string(p[2]) + ") at " + Point(x, y) + " is neither black nor white";
        return std::nullopt;
      }
      const int fx = (x - x0) / block, fy = (y - y0) / block;
      const int bx = x0 + fx * block, by = y0 + fy * block;
      // Reading order reaches a block's top-left pixel before its others, so the frame pixel is
      // already set when they are compared with it. With x0 = 30 and block 2, x = 111 gives fx =
      // 40 and bx = 110, so it is compared with the pixel at 110.
      if (x == bx && y == by) {
        frame.SetPixel(fx, fy, black ? kFrameBlack : kFrameWhite);
      } else if (black != frame.At(fx, fy)) {
        const std::string b = std::to_string(block);
        error = "not plain " + b + "x" + b + " blocks at " + Point(x, y) + ": differs from " +
                Point(bx, by) + ", the top-left of its block";
        return std::nullopt;
      }
    }
  return frame;
}

FrameCatalog::FrameCatalog(const std::vector<Motion>& motions) : motions_(motions) {
  BuildMotionTables();
  // Fixes the index order that ExactMatches reports in: an entry's index is its motion's position
  // in the list times 64, plus its counter.
  for (Motion m : motions_)
    for (int counter = 0; counter < 64; ++counter)
      entries_.push_back({{counter, m}, DrawFrame(static_cast<std::uint8_t>(counter), m)});
  for (const Entry& e : entries_) {
    RowKey key{};
    // Find packs its key with the same bit layout, and the two must stay alike: pixel 70 is bit 6
    // of key[1].
    for (int x = 0; x < kFrameSize; ++x)
      if (e.frame.At(x, 0)) key[x / 64] |= std::uint64_t{1} << (x % 64);
    firstRows_.push_back(key);
  }
  // Sorting comes first because unique only drops neighbouring duplicates; the binary search in
  // Find needs the order as well.
  std::sort(firstRows_.begin(), firstRows_.end());
  firstRows_.erase(std::unique(firstRows_.begin(), firstRows_.end()), firstRows_.end());
  // Stores positions in entries_, so entries_ must not be reordered once this is built.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    byHash_.emplace_back(Hash(entries_[i].frame), i);
  std::sort(byHash_.begin(), byHash_.end());
}

std::vector<FrameId> FrameCatalog::ExactMatches(const FrameGrid& frame) const {
  std::vector<std::size_t> hits;
  const std::uint64_t h = Hash(frame);
  // Index 0 makes this the smallest possible pair for the hash, so the search lands on the first
  // of several entries sharing it.
  for (auto it =
           std::lower_bound(byHash_.begin(), byHash_.end(), std::make_pair(h, std::size_t{0}));
       it != byHash_.end() && it->first == h; ++it)
    if (entries_[it->second].frame == frame) hits.push_back(it->second);
  std::sort(hits.begin(), hits.end());
  std::vector<FrameId> ids;
  for (std::size_t i : hits) ids.push_back(entries_[i].id);
  return ids;
}

MatchResult FrameCatalog::Match(const FrameGrid& frame) const {
  MatchResult result;
  result.matches = ExactMatches(frame);
  if (result.matches.empty()) {
    // Which frame it nearly is tells a failing test far more than "no match" does.
    const Entry* nearest = nullptr;
    // One more than the largest possible difference, so even a frame differing in all 16384 pixels
    // is taken. Nearest stays null only for a catalog without motions, and on a tie the earlier
    // entry wins.
    int nearestDiff = kFrameSize * kFrameSize + 1;
    for (const Entry& e : entries_) {
      int diff = 0;
      for (std::size_t i = 0; i < frame.black.size(); ++i)
        diff += frame.black[i] != e.frame.black[i];
      if (diff < nearestDiff) {
        nearestDiff = diff;
        nearest = &e;
      }
    }
    const std::string which =
        motions_.size() == 1 ? std::string(MotionName(motions_[0])) + " frame" : "frame";
    result.error = "no " + which + " matches";
    if (nearest)
      result.error += " (nearest: frame " + std::to_string(nearest->id.counter) + " " +
                      MotionName(nearest->id.motion) + ", " + std::to_string(nearestDiff) + " of " +
                      std::to_string(kFrameSize * kFrameSize) + " pixels differ)";
  }
  return result;
}

MatchResult FrameCatalog::MatchArea(const RgbImage& image, int x0, int y0, int block) const {
  MatchResult result;
  const std::optional<FrameGrid> frame = ReadArea(image, x0, y0, block, result.error);
  // When the area cannot be read, the result carries ReadArea's reason and no matches.
  return frame ? Match(*frame) : result;
}

std::vector<FrameCatalog::Found> FrameCatalog::Find(const RgbImage& image, int block,
                                                    std::size_t limit) const {
  std::vector<Found> found;
  const int size = kFrameSize * block;
  // A block of 0 would make size 0 and let x and y run to the image's width and height, one past
  // the last pixel.
  if (block < 1) return found;
  for (int y = 0; y + size <= image.height; ++y)
    for (int x = 0; x + size <= image.width; ++x) {
      // Neighbouring origins count separately: a white area of 380 x 320 holds 125 * 65 = 8125
      // white squares of 256 x 256.
      if (found.size() >= limit) return found;
      RowKey key{};
      bool plain = true;
      // Samples only the top-left pixel of each block in the first row and stops at the first
      // colour that is neither black nor white, so a grey background costs one pixel per origin.
      for (int i = 0; i < kFrameSize && plain; ++i) {
        const std::uint8_t* p = image.At(x + i * block, y);
        if (IsBlack(p)) key[i / 64] |= std::uint64_t{1} << (i % 64);
        else plain = IsWhite(p);
      }
      if (!plain || !std::binary_search(firstRows_.begin(), firstRows_.end(), key)) continue;
      // A refusal is ordinary here, since the screen has looked at a single row of samples; the
      // reason is dropped.
      std::string unused;
      if (const std::optional<FrameGrid> frame = ReadArea(image, x, y, block, unused)) {
        std::vector<FrameId> ids = ExactMatches(*frame);
        if (!ids.empty()) found.push_back({x, y, std::move(ids)});
      }
    }
  return found;
}

bool ParseInt(const std::string& text, int& value) {
  try {
    std::size_t used = 0;
    value = std::stoi(text, &used);
    // "12x" uses 2 of 3 characters and returns false, though value is already 12. Text without a
    // number, or one out of int's range, throws and leaves value as it was.
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}
