// Step tables that drive the animation: per frame, how far the texture coordinates advance per
// pixel along a row and per row down the picture. Filling them is the only trigonometry the
// animation does.
#pragma once

#include <array>
#include <cstdint>

using MotionTable = std::array<std::int16_t, 256>;

// Zero until the first BuildMotionTables(); every fill produces the same values.
extern MotionTable SpinSinTable;
extern MotionTable SpinCosTable;
extern MotionTable ZoomSinTable;
extern MotionTable ZoomCosTable;

void BuildMotionTables();
