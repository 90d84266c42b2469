// What a form's picture is called to assistive technology, as every build names it: the picture's
// name and whether it is animating, "Checkerboard, animating" or "Checkerboard, not animating".
// Pictures coming less than half a second apart are an animation; it has stopped once none came
// for half a second. The name changes only when that starts or stops, never with each picture, so
// a screen reader is not told of a change 40 times a second. Free of any clock and any window
// system: a backend passes in the time of its own steady clock and runs its own timer for Due.
#pragma once

#include <cstdint>
#include <string>

class PictureName {
 public:
  // The gap between two pictures of one animation, in milliseconds.
  static constexpr int kStillMs = 500;
  // What the picture shows, whatever it is doing.
  static constexpr const char* kWhat = "Checkerboard";

  // A picture was shown at now (milliseconds). True when the name changed.
  bool Shown(std::int64_t now) {
    const bool follows = seen_ && now - last_ < kStillMs;
    seen_ = true;
    last_ = now;
    return follows && Set(true);
  }

  // Asked again at now, as Due said: true when the name changed (the animation stopped).
  bool Check(std::int64_t now) { return animating_ && now - last_ >= kStillMs && Set(false); }

  // Milliseconds from now until Check may change the name (0: it may now); -1 while nothing but a
  // new picture can change it.
  int Due(std::int64_t now) const {
    if (!animating_) return -1;
    const std::int64_t left = last_ + kStillMs - now;
    return left > 0 ? static_cast<int>(left) : 0;
  }

  bool Animating() const { return animating_; }
  std::string Text() const {
    return std::string(kWhat) + (animating_ ? ", animating" : ", not animating");
  }

 private:
  bool Set(bool animating) {
    if (animating == animating_) return false;
    animating_ = animating;
    return true;
  }

  bool seen_ = false;
  std::int64_t last_ = 0;
  bool animating_ = false;
};
