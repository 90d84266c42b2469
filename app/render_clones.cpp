#include "render_clones.h"

#include "render_frame.h"

namespace {

void RenderPortable(std::uint8_t frameCounter, bool zoomer, bool stretch, TCanvas& canvas) {
  ::RenderFrame<TCanvas>(frameCounter, zoomer, stretch, canvas);
}
bool Always() { return true; }

// Clones by hand rather than by the compiler's target_clones, which PE executables do not have:
// one way for both builds, and each clone stays a function a test can call. `flatten` inlines
// RenderFrame and SetPixel into the clone, so their code is compiled for its instruction set; the
// out-of-line copies of those inline functions stay portable, whichever one the linker keeps.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUORVEL_RENDER_CLONE(function, isa)                                                   \
  __attribute__((target(isa), flatten)) void function(std::uint8_t frameCounter, bool zoomer, \
                                                      bool stretch, TCanvas& canvas) {        \
    ::RenderFrame<TCanvas>(frameCounter, zoomer, stretch, canvas);                            \
  }
QUORVEL_RENDER_CLONE(RenderSsse3, "ssse3")
QUORVEL_RENDER_CLONE(RenderAvx2, "avx2")
#undef QUORVEL_RENDER_CLONE

// The CPU's features, read once: the clone is chosen by a static initialiser, which may run
// before the compiler's own start-up code has read them. avx2 is reported only where the system
// also saves the wide registers.
bool Ssse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
bool Avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

constexpr RenderClone kClones[] = {
    {"portable", Always, RenderPortable},
    {"ssse3", Ssse3, RenderSsse3},
    {"avx2", Avx2, RenderAvx2},
};
#else
constexpr RenderClone kClones[] = {{"portable", Always, RenderPortable}};
#endif

const RenderClone& Choose() {
  const RenderClone* widest = &kClones[0];
  for (const RenderClone& clone : kClones)
    if (clone.supported()) widest = &clone;
  return *widest;
}

const RenderClone& chosen = Choose();

}  // namespace

std::span<const RenderClone> RenderClones() { return kClones; }
const RenderClone& ChosenRenderClone() { return chosen; }

void RenderFrame(std::uint8_t frameCounter, bool zoomer, bool stretch, TCanvas& canvas) {
  chosen.render(frameCounter, zoomer, stretch, canvas);
}
