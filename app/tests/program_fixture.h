// Runs the whole program on the in-memory window system and compares what it showed with frames
// drawn independently by the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Quorvel.h"
#include "Unit1.h"
#include "frame_grid.h"
#include "headless_driver.h"
#include "motion.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_backend::Reset();
    StopRequested = false;
    FrameCounterWatch = nullptr;
    // Empty tables, as at program start: a run that forgot to build them would show it.
    for (MotionTable* t : {&SpinSinTable, &SpinCosTable, &ZoomSinTable, &ZoomCosTable}) t->fill(0);
  }

  // Runs the program to its end; the script must make it end.
  int RunToEnd() {
    const int status = RunProgram(QuorvelMain);
    if (headless_backend::Stalled().empty()) return status;
    ADD_FAILURE() << "program stalled: " << headless_backend::Stalled();
    return -1;
  }

  static void Esc(int afterRepaint) {
    headless_backend::AfterRepaint(afterRepaint, headless_backend::Type(27));
  }
  // Esc, then the window's close box: the usual way the program ends in these scripts.
  static void EscAndClose(int afterRepaint) {
    Esc(afterRepaint);
    headless_backend::AfterRepaint(afterRepaint, headless_backend::RequestClose());
  }

  // Whether the repaint shows, pixel for pixel, the frame the engine draws for these inputs.
  static bool Shows(const headless_backend::Repaint& r, int counter, bool zoomer, bool stretch) {
    if (r.width != kFrameSize || r.height != kFrameSize) return false;
    BuildMotionTables();
    const FrameGrid expected = DrawFrame(static_cast<std::uint8_t>(counter), zoomer, stretch);
    for (int y = 0; y < kFrameSize; ++y)
      for (int x = 0; x < kFrameSize; ++x) {
        const std::uint8_t* p = &r.bgr[static_cast<std::size_t>((y * kFrameSize + x) * 3)];
        const std::uint8_t want = expected.At(x, y) ? 0 : 255;
        if (p[0] != want || p[1] != want || p[2] != want) return false;
      }
    return true;
  }

  // "spin 3" for the first frame the repaint matches, or "?" when it shows none of them.
  static std::string Identify(const headless_backend::Repaint& r) {
    for (Motion motion : kMotions)
      for (int counter = 0; counter < 64; ++counter)
        if (Shows(r, counter, MotionZoomer(motion), MotionStretch(motion)))
          return std::string(MotionName(motion)) + " " + std::to_string(counter);
    return "?";
  }
};
