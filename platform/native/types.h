// Value types shared by the class layer and the backends beneath it.
#pragma once

#include <cstdint>
#include <string>

// 0x00BBGGRR for a plain colour; the high byte set marks one of the system's colours, which only
// the backend can resolve.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr bool IsSystemColor(TColor c) {
  return (static_cast<std::uint32_t>(c) >> 24) == 0xFF;
}

enum class TPixelFormat { pf24bit };

inline constexpr int DEFAULT_CHARSET = 1;

// Always of normal weight, upright, neither underlined nor struck out.
struct TFontSpec {
  std::string name = "Tahoma";
  int height = -11;  // negative: character height in pixels, as designed at 96 dpi
  int charset = DEFAULT_CHARSET;
  TColor color = clWindowText;
  bool operator==(const TFontSpec&) const = default;
};

struct TBounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TBounds&) const = default;
};
