// RenderFrame into the program's canvas, compiled once for each instruction set this build knows
// and chosen once, when the program starts, for the CPU it runs on. Every clone is the same source
// (pattern/render_frame.h) with the same per-pixel work; a wider instruction set only lets the
// compiler vectorise the loop further.
#pragma once

#include <cstdint>
#include <span>

#include "bitmap.h"

struct RenderClone {
  const char* name;
  bool (*supported)();  // whether this CPU and its system can run it
  void (*render)(std::uint8_t frameCounter, bool zoomer, bool stretch, TCanvas& canvas);
};

// Every clone compiled into this build, the portable one first, then each wider one.
std::span<const RenderClone> RenderClones();
// The widest clone the CPU runs, picked before main().
const RenderClone& ChosenRenderClone();

// The program's RenderFrame for its canvas: the chosen clone. As a plain function it is what a call
// with a TCanvas picks over the template of render_frame.h.
void RenderFrame(std::uint8_t frameCounter, bool zoomer, bool stretch, TCanvas& canvas);
