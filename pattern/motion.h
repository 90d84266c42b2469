// The four motions the two switches choose between, by the names the tools print and read. Tests
// and tools speak of a motion rather than of a pair of switches, so the pairing is written once.
#pragma once

enum class Motion { kSpin, kZoomer, kStretch, kBoth };

// All four, in the order they are listed and searched.
inline constexpr Motion kMotions[] = {Motion::kSpin, Motion::kZoomer, Motion::kStretch,
                                      Motion::kBoth};

constexpr bool MotionZoomer(Motion motion) {
  return motion == Motion::kZoomer || motion == Motion::kBoth;
}
constexpr bool MotionStretch(Motion motion) {
  return motion == Motion::kStretch || motion == Motion::kBoth;
}
constexpr Motion MotionOf(bool zoomer, bool stretch) {
  return zoomer ? (stretch ? Motion::kBoth : Motion::kZoomer)
                : (stretch ? Motion::kStretch : Motion::kSpin);
}

constexpr const char* MotionName(Motion motion) {
  switch (motion) {
    case Motion::kSpin:
      return "spin";
    case Motion::kZoomer:
      return "zoomer";
    case Motion::kStretch:
      return "stretch";
    case Motion::kBoth:
      return "both";
  }
  return "?";
}
