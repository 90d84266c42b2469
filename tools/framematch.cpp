// framematch: which frame does a screenshot show?
//
//   framematch [--block N] [--setting spin|zoomer|stretch|both|any] [--origin X,Y | --find] [FILE]
//
// Reads a binary PPM from FILE or stdin. Prints one line and exits 0 when the block * 128 square at
// the origin is an exact enlargement of a frame ("frame 17 spin", with " at X,Y" after --find);
// exits 1 with the reason on that line when it is not; exits 2 on a usage or input error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "frame_match_lib.h"

namespace {

constexpr const char* kUsage =
    "usage: framematch [--block N] [--setting spin|zoomer|stretch|both|any] [--origin X,Y | "
    "--find] [FILE]\n";

int UsageError(const std::string& message) {
  std::cerr << "framematch: " << message << "\n" << kUsage;
  return 2;
}

std::string Describe(const FrameId& id) {
  return "frame " + std::to_string(id.counter) + " " + MotionName(id.motion);
}

// Identical pictures from different counters or motions cannot be told apart on screen; the
// caller gets the first and is told the rest.
std::string DescribeMatches(const std::vector<FrameId>& matches) {
  std::string line = Describe(matches[0]);
  if (matches.size() > 1) {
    line += "; ambiguous, also";
    for (std::size_t i = 1; i < matches.size(); ++i)
      line += (i == 1 ? " " : ", ") + Describe(matches[i]);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  int block = 2;
  int originX = 0, originY = 0;
  bool find = false;
  std::string settingName = "any";
  std::string file = "-";
  bool haveFile = false;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--block") {
      if (!value(v) || !ParseInt(v, block) || block < 1 || block > 64)
        return UsageError("--block needs 1..64");
    } else if (arg == "--setting") {
      if (!value(settingName) || ParseMotions(settingName).empty())
        return UsageError("--setting needs spin, zoomer, stretch, both or any");
    } else if (arg == "--origin") {
      const std::size_t comma = value(v) ? v.find(',') : std::string::npos;
      if (comma == std::string::npos || !ParseInt(v.substr(0, comma), originX) ||
          !ParseInt(v.substr(comma + 1), originY))
        return UsageError("--origin needs X,Y");
    } else if (arg == "--find") {
      find = true;
    } else if (!haveFile && (arg == "-" || arg[0] != '-')) {
      file = arg;
      haveFile = true;
    } else {
      return UsageError("unexpected argument " + arg);
    }
  }

  RgbImage image;
  std::string error;
  bool read = false;
  if (file == "-") {
    read = ReadPpm(std::cin, image, error);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "framematch: cannot open " << file << "\n";
      return 2;
    }
    read = ReadPpm(in, image, error);
  }
  if (!read) {
    std::cerr << "framematch: " << (file == "-" ? "stdin" : file) << ": " << error << "\n";
    return 2;
  }

  const FrameCatalog catalog(ParseMotions(settingName));
  if (find) {
    constexpr std::size_t kLimit = 16;
    const auto found = catalog.Find(image, block, kLimit);
    if (found.empty()) {
      std::cout << "no " << (settingName == "any" ? "" : settingName + " ") << "frame in " << block
                << "x" << block << " blocks anywhere in the " << image.width << "x" << image.height
                << " screenshot\n";
      return 1;
    }
    std::string line = DescribeMatches(found[0].matches);
    line.insert(Describe(found[0].matches[0]).size(),
                " at " + std::to_string(found[0].x) + "," + std::to_string(found[0].y));
    if (found.size() > 1)
      line += std::string("; ") + (found.size() == kLimit ? "at least " : "") +
              std::to_string(found.size() - 1) + " more matching area(s), next at " +
              std::to_string(found[1].x) + "," + std::to_string(found[1].y);
    std::cout << line << "\n";
    return 0;
  }

  const MatchResult result = catalog.MatchArea(image, originX, originY, block);
  if (result.matches.empty()) {
    std::cout << result.error << "\n";
    return 1;
  }
  std::cout << DescribeMatches(result.matches) << "\n";
  return 0;
}
