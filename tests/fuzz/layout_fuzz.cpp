// The layout reader under libFuzzer: any text, parsed and applied to a form on the in-memory window
// system. Refusing the text with an ELayoutError is the expected answer to garbage; a crash, a
// leak, undefined behaviour or any other exception is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Unit1.h"
#include "headless_driver.h"
#include "layout_value.h"

namespace {

std::string_view input;

void LoadInput() {
  // The program's own main window, so the real layout in the corpus applies cleanly and mutations
  // of it reach every property setter and handler lookup. Loading a layout binds the handlers
  // without running any of them.
  TForm1 form(Application);
  try {
    form.LoadLayout(input);
  } catch (const ELayoutError&) {
    // The answer to a broken layout; the partly made form goes with this scope.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  headless_backend::Reset();
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  // Any other exception reaches RunProgram, which reports it and returns 1.
  if (RunProgram(LoadInput) != 0) {
    std::fprintf(stderr, "layout_fuzz: the reader threw something other than ELayoutError\n");
    std::abort();
  }
  if (headless_backend::LiveBitmaps() != 0) {
    std::fprintf(stderr, "layout_fuzz: %d bitmaps outlived the form\n",
                 headless_backend::LiveBitmaps());
    std::abort();
  }
  return 0;
}
