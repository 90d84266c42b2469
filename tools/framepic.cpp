// framepic: writes one animation frame as a binary PPM, each frame pixel a block x block square
// (2 x 2 by default, as the window shows it), for the README's pictures, the program icon and
// test input.
//
//   framepic [--block N] [--setting spin|zoomer|stretch|both] COUNTER [FILE]
//
// COUNTER is the run's 8-bit frame counter (0..255); FILE defaults to stdout.
#include <fstream>
#include <iostream>
#include <string>

#include "frame_match_lib.h"

namespace {

constexpr const char* kUsage =
    "usage: framepic [--block N] [--setting spin|zoomer|stretch|both] COUNTER [FILE]\n";

int UsageError(const std::string& message) {
  std::cerr << "framepic: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int block = 2;
  Motion motion = Motion::kSpin;
  int counter = -1;
  std::string file = "-";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--block") {
      if (i + 1 >= argc || !ParseInt(argv[++i], block) || block < 1 || block > 64)
        return UsageError("--block needs 1..64");
    } else if (arg == "--setting") {
      const auto m = i + 1 < argc ? ParseMotions(argv[++i]) : std::vector<Motion>{};
      if (m.size() != 1) return UsageError("--setting needs spin, zoomer, stretch or both");
      motion = m[0];
    } else if (counter < 0 && arg[0] != '-') {
      if (!ParseInt(arg, counter) || counter < 0 || counter > 255)
        return UsageError("COUNTER must be 0..255");
    } else if (counter >= 0 && file == "-" && (arg == "-" || arg[0] != '-')) {
      file = arg;
    } else {
      return UsageError("unexpected argument " + arg);
    }
  }
  if (counter < 0) return UsageError("COUNTER missing");

  BuildMotionTables();
  const RgbImage image = Enlarge(DrawFrame(static_cast<std::uint8_t>(counter), motion), block);
  if (file == "-") {
    WritePpm(std::cout, image);
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream out(file, std::ios::binary);
  WritePpm(out, image);
  out.close();
  if (!out) {
    std::cerr << "framepic: cannot write " << file << "\n";
    return 1;
  }
  return 0;
}
