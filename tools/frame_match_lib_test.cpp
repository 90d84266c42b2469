#include "frame_match_lib.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>

namespace {

FrameGrid Draw(int counter, Motion motion) {
  return DrawFrame(static_cast<std::uint8_t>(counter), motion);
}

void Fill(RgbImage& image, int x, int y, std::uint8_t v) {
  std::uint8_t* p = image.At(x, y);
  p[0] = p[1] = p[2] = v;
}

// A screenshot of a grey window face (or another background) with the frame pasted at
// (x0, y0), each frame pixel a block x block square. Enlarged here pixel by pixel, so the
// tool's own Enlarge is not its oracle.
RgbImage Screenshot(const FrameGrid& frame, int block, int x0, int y0, int width = 400,
                    int height = 320, std::array<std::uint8_t, 3> background = {212, 208, 200}) {
  RgbImage image(width, height, background[0], background[1], background[2]);
  for (int fy = 0; fy < kFrameSize; ++fy)
    for (int fx = 0; fx < kFrameSize; ++fx)
      for (int dy = 0; dy < block; ++dy)
        for (int dx = 0; dx < block; ++dx)
          Fill(image, x0 + fx * block + dx, y0 + fy * block + dy, frame.At(fx, fy) ? 0 : 255);
  return image;
}

const FrameCatalog& Catalog(Motion motion) {
  static const FrameCatalog spin({Motion::kSpin}), zoomer({Motion::kZoomer}),
      stretch({Motion::kStretch}), both({Motion::kBoth});
  switch (motion) {
    case Motion::kSpin:
      return spin;
    case Motion::kZoomer:
      return zoomer;
    case Motion::kStretch:
      return stretch;
    case Motion::kBoth:
      return both;
  }
  return spin;
}

const FrameCatalog& AnyCatalog() {
  static const FrameCatalog any(ParseMotions("any"));
  return any;
}

class FrameMatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildMotionTables(); }
};

TEST_F(FrameMatchTest, NamesTheFrameAtAnOffsetAndFindsItsOrigin) {
  struct Case {
    Motion motion;
    int counter, block, x0, y0;
    int right = 60, bottom = 40;  // screenshot margins beyond the area
  };
  // Counters whose pictures no other counter or motion repeats.
  const Case cases[] = {
      {Motion::kSpin, 17, 2, 37, 21},        {Motion::kSpin, 0, 2, 0, 0, 0, 0},
      {Motion::kSpin, 63, 2, 144, 64, 0, 0}, {Motion::kZoomer, 2, 2, 3, 50},
      {Motion::kStretch, 40, 2, 9, 1},       {Motion::kBoth, 3, 2, 100, 7},
      {Motion::kSpin, 33, 4, 5, 9},          {Motion::kZoomer, 34, 4, 0, 31, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MotionName(c.motion)) + " " + std::to_string(c.counter) + " block " +
                 std::to_string(c.block));
    const int size = 128 * c.block;
    const RgbImage shot = Screenshot(Draw(c.counter, c.motion), c.block, c.x0, c.y0,
                                     c.x0 + size + c.right, c.y0 + size + c.bottom);
    const std::vector<FrameId> expected{{c.counter, c.motion}};

    const MatchResult own = Catalog(c.motion).MatchArea(shot, c.x0, c.y0, c.block);
    EXPECT_EQ(own.matches, expected) << own.error;
    const MatchResult any = AnyCatalog().MatchArea(shot, c.x0, c.y0, c.block);
    EXPECT_EQ(any.matches, expected) << any.error;

    const auto found = AnyCatalog().Find(shot, c.block);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].x, c.x0);
    EXPECT_EQ(found[0].y, c.y0);
    EXPECT_EQ(found[0].matches, expected);
  }
}

// Some counters really draw the same picture (a blank frame where the zoom step passes through
// zero, most zoomer frames half a turn apart, spin and stretch where the row step is zero): all of
// them are named, in order, the oracle being a comparison of every drawn frame.
TEST_F(FrameMatchTest, NamesEveryFrameThatDrawsTheSamePicture) {
  const FrameId shown[] = {
      {16, Motion::kSpin}, {16, Motion::kZoomer}, {1, Motion::kZoomer}, {5, Motion::kStretch}};
  for (const FrameId& id : shown) {
    SCOPED_TRACE(std::string(MotionName(id.motion)) + " " + std::to_string(id.counter));
    const FrameGrid picture = Draw(id.counter, id.motion);
    std::vector<FrameId> expected;
    for (Motion m : kMotions)
      for (int counter = 0; counter < 64; ++counter)
        if (Draw(counter, m) == picture) expected.push_back({counter, m});
    const MatchResult result = AnyCatalog().MatchArea(Screenshot(picture, 2, 11, 12), 11, 12, 2);
    EXPECT_EQ(result.matches, expected);
  }
  // Keeps the table honest: spin 16 is repeated (by stretch 16), so repeats are really tested.
  EXPECT_EQ(AnyCatalog().Match(Draw(16, Motion::kSpin)).matches.size(), 2u);
}

TEST_F(FrameMatchTest, RefusesWhatIsNotAnExactEnlargementOfAFrame) {
  const int x0 = 30, y0 = 20;
  struct Case {
    const char* name;
    Motion shown;
    int block;                              // as drawn
    std::function<void(RgbImage&)> damage;  // applied to the screenshot
    Motion asked;
    int readBlock;
    const char* reason;  // must appear in the error
  };
  const auto none = [](RgbImage&) {};
  const Case cases[] = {
      {"one pixel of a block flipped", Motion::kSpin, 2,
       [](RgbImage& s) { Fill(s, x0 + 81, y0 + 101, s.At(x0 + 81, y0 + 101)[0] ^ 255); },
       Motion::kSpin, 2, "not plain 2x2 blocks at (111,121)"},
      {"one whole block flipped", Motion::kSpin, 2,
       [](RgbImage& s) {
         const std::uint8_t flipped = s.At(x0 + 80, y0 + 100)[0] ^ 255;
         for (int d = 0; d < 4; ++d) Fill(s, x0 + 80 + d % 2, y0 + 100 + d / 2, flipped);
       },
       Motion::kSpin, 2,
       "no spin frame matches (nearest: frame 17 spin, 1 of 16384 pixels differ)"},
      {"an almost black pixel", Motion::kSpin, 2,
       [](RgbImage& s) {
         int x = x0;
         while (s.At(x, y0 + 60)[0] != 0) x += 2;
         s.At(x, y0 + 60)[2] = 1;
       },
       Motion::kSpin, 2, "colour (0,0,1) at"},
      {"an almost white pixel", Motion::kSpin, 2, [](RgbImage& s) { s.At(x0 + 2, y0)[0] = 254; },
       Motion::kSpin, 2, "at (32,20) is neither black nor white"},
      {"edges smoothed by a scaler", Motion::kSpin, 2,
       [](RgbImage& s) {
         const RgbImage sharp = s;
         for (int y = 0; y < s.height; ++y)
           for (int x = 1; x + 1 < s.width; ++x)
             for (int c = 0; c < 3; ++c)
               s.At(x, y)[c] = static_cast<std::uint8_t>(
                   (sharp.At(x - 1, y)[c] + 2 * sharp.At(x, y)[c] + sharp.At(x + 1, y)[c]) / 4);
       },
       Motion::kSpin, 2, "is neither black nor white"},
      {"a zoomer frame asked as spin", Motion::kZoomer, 2, none, Motion::kSpin, 2,
       "no spin frame matches"},
      {"a spin frame asked as stretch", Motion::kSpin, 2, none, Motion::kStretch, 2,
       "no stretch frame matches"},
      {"4x4 blocks read as 2x2", Motion::kSpin, 4, none, Motion::kSpin, 2, "no spin frame matches"},
      {"2x2 blocks read as 4x4", Motion::kSpin, 2, none, Motion::kSpin, 4, "not plain 4x4 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbImage shot = Screenshot(Draw(17, c.shown), c.block, x0, y0, 600, 560);
    c.damage(shot);
    const MatchResult result = Catalog(c.asked).MatchArea(shot, x0, y0, c.readBlock);
    EXPECT_TRUE(result.matches.empty());
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    EXPECT_TRUE(Catalog(c.asked).Find(shot, c.readBlock).empty());
  }

  const MatchResult outside =
      AnyCatalog().MatchArea(Screenshot(Draw(17, Motion::kSpin), 2, 0, 0), 145, 64, 2);
  EXPECT_TRUE(outside.matches.empty());
  EXPECT_NE(outside.error.find("(145,64) to (400,319) does not fit in the 400x320 screenshot"),
            std::string::npos)
      << outside.error;
}

// A bare X server's root is black and other windows are often white: neither may be taken for
// the image area, except that an all-white frame does look like any white square.
TEST_F(FrameMatchTest, FindSkipsBlackAndWhiteSurroundings) {
  RgbImage shot = Screenshot(Draw(29, Motion::kSpin), 2, 333, 101, 1024, 768, {0, 0, 0});
  for (int y = 400; y < 720; ++y)
    for (int x = 20; x < 400; ++x) Fill(shot, x, y, 255);

  const auto spin = Catalog(Motion::kSpin).Find(shot, 2);
  ASSERT_EQ(spin.size(), 1u);
  EXPECT_EQ(spin[0].x, 333);
  EXPECT_EQ(spin[0].y, 101);

  const auto any = AnyCatalog().Find(shot, 2, 5);
  ASSERT_EQ(any.size(), 5u);  // the frame, then the first white squares, up to the limit
  EXPECT_EQ(any[0].x, 333);
  EXPECT_EQ(any[1].y, 400);
  EXPECT_EQ(any[1].matches.front(), (FrameId{15, Motion::kZoomer}));
}

TEST_F(FrameMatchTest, ReadsOnlyEightBitBinaryPpm) {
  RgbImage original(3, 2, 0, 0, 0);
  for (std::size_t i = 0; i < original.rgb.size(); ++i)
    original.rgb[i] = static_cast<std::uint8_t>(i * 13);
  std::ostringstream written;
  WritePpm(written, original);

  struct Case {
    std::string text;
    const char* error;  // nullptr: must read back as `original`
  };
  const std::string pixels = written.str().substr(written.str().size() - original.rgb.size());
  const Case cases[] = {
      {written.str(), nullptr},
      {"P6\n# from a screenshot\n3 2\n# maxval next\n255\n" + pixels, nullptr},
      {"P6 3 2 255\n" + pixels, nullptr},
      {"P6\n3 2\n65535\n" + pixels + pixels, "maxval 65535 is not 255"},
      {"P6\n3 2\n255\n" + pixels.substr(1), "ends early"},
      {"P3\n3 2\n255\n0 0 0\n", "not a binary PPM"},
      {"P6\n3 x\n255\n", "broken PPM header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    std::istringstream in(c.text);
    RgbImage read;
    std::string error;
    const bool ok = ReadPpm(in, read, error);
    if (c.error == nullptr) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(read.width, 3);
      EXPECT_EQ(read.height, 2);
      EXPECT_EQ(read.rgb, original.rgb);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
