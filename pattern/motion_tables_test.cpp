#include "motion_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The tables written out in closed form: the amplitude as an explicit triangle wave and the angle
// as a product instead of a running sum. Any slip in the sign flip, the pass-2 start angle or the
// rounding shows up as a mismatch against this.
double SpinAmplitude(int i) {
  const int k = i % 64;
  return 0.275 + 0.025 * (k <= 32 ? k : 64 - k);
}
double Angle(int n) { return 9.426 + n * 0.0981875; }
std::int16_t Round(double v) { return static_cast<std::int16_t>(std::nearbyint(v)); }

class MotionTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildMotionTables(); }
};

TEST_F(MotionTablesTest, EveryEntryMatchesTheClosedForm) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SpinSinTable[i], Round(-SpinAmplitude(i) * std::sin(Angle(i)) * 256));
    EXPECT_EQ(SpinCosTable[i], Round(-SpinAmplitude(i) * std::cos(Angle(i)) * 256));
    EXPECT_EQ(ZoomSinTable[i], Round(-0.6 * std::sin(Angle(256 + i)) * 256));
    EXPECT_EQ(ZoomCosTable[i], Round(-0.6 * std::cos(Angle(256 + i)) * 256));
  }
}

TEST_F(MotionTablesTest, PublishedCheckValues) {
  struct Row {
    int i, spinSin, spinCos, zoomSin, zoomCos;
  };
  const Row rows[] = {
      {0, 0, 70, 1, 154},         {1, 8, 76, 16, 153},      {2, 16, 82, 31, 151},
      {16, 173, 0, 154, -1},      {31, 26, -268, 14, -153}, {32, 0, -275, -1, -154},
      {33, -27, -267, -16, -153}, {48, -173, 0, -154, 1},   {63, -7, 76, -14, 153},
      {64, 0, 70, 1, 154},        {255, -7, 76, -14, 153},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.i);
    EXPECT_EQ(SpinSinTable[r.i], r.spinSin);
    EXPECT_EQ(SpinCosTable[r.i], r.spinCos);
    EXPECT_EQ(ZoomSinTable[r.i], r.zoomSin);
    EXPECT_EQ(ZoomCosTable[r.i], r.zoomCos);
  }
}

TEST_F(MotionTablesTest, RangesAndPeriodicity) {
  struct Range {
    const MotionTable* table;
    int lo, hi;
  };
  const Range ranges[] = {{&SpinSinTable, -184, 184},
                          {&SpinCosTable, -275, 91},
                          {&ZoomSinTable, -154, 154},
                          {&ZoomCosTable, -154, 154}};
  for (const Range& r : ranges) {
    const MotionTable& t = *r.table;
    EXPECT_EQ(*std::min_element(t.begin(), t.end()), r.lo);
    EXPECT_EQ(*std::max_element(t.begin(), t.end()), r.hi);
    EXPECT_EQ(t[64], t[0]);
    EXPECT_EQ(t[255], t[63]);
    for (int i = 64; i < 256; ++i) EXPECT_LE(std::abs(t[i] - t[i - 64]), 1) << i;
  }
}

// All 1,024 entries, folded into one FNV-1a digest of their 16-bit values, as the first 32-bit
// Windows build made them with x87 maths (80-bit intermediates) and the x86-64 build with SSE2:
// both agree, and any build whose maths round one entry differently fails here.
TEST_F(MotionTablesTest, EveryBuildMakesTheSameEntries) {
  std::uint32_t digest = 0x811C9DC5u;
  for (const MotionTable* table : {&SpinSinTable, &SpinCosTable, &ZoomSinTable, &ZoomCosTable})
    for (const std::int16_t entry : *table) {
      const unsigned value = static_cast<std::uint16_t>(entry);
      for (const unsigned byte : {value & 0xFFu, value >> 8})
        digest = (digest ^ byte) * 0x01000193u;
    }
  EXPECT_EQ(digest, 0x0C041EACu);
}

TEST(MotionTablesRefill, ASecondFillChangesNothing) {
  BuildMotionTables();
  const MotionTable before[] = {SpinSinTable, SpinCosTable, ZoomSinTable, ZoomCosTable};
  BuildMotionTables();
  EXPECT_EQ(before[0], SpinSinTable);
  EXPECT_EQ(before[1], SpinCosTable);
  EXPECT_EQ(before[2], ZoomSinTable);
  EXPECT_EQ(before[3], ZoomCosTable);
}

}  // namespace
