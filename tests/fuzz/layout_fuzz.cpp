// The layout reader under libFuzzer: any text, parsed and applied to a form on the in-memory window
// system. Refusing the text with an ELayoutError is the expected answer to garbage; a crash, a
// leak, undefined behaviour or any other exception is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "application.h"
#include "button.h"
#include "check_box.h"
#include "driver.h"
#include "form.h"
#include "image.h"
#include "layout_value.h"

namespace {

// Shaped like the program's main window, so the real layout in the corpus applies cleanly and
// mutations of it reach every property setter and handler lookup.
class TFuzzForm : public TForm {
 public:
  TImage* Image1 = nullptr;
  TButton* Button1 = nullptr;
  TCheckBox* Zoom1 = nullptr;
  TCheckBox* Stretch1 = nullptr;
  void FormCreate(TObject*) {}
  void FormKeyPress(TObject*, char&) {}
  void Button1Click(TObject*) {}
  void Zoom1Click(TObject*) {}
  void Stretch1Click(TObject*) {}

  explicit TFuzzForm(TComponent* owner) : TForm(owner, "TForm1") {
    Publish("Image1", Image1);
    Publish("Button1", Button1);
    Publish("Zoom1", Zoom1);
    Publish("Stretch1", Stretch1);
    Publish("FormCreate", &TFuzzForm::FormCreate);
    Publish("FormKeyPress", &TFuzzForm::FormKeyPress);
    Publish("Button1Click", &TFuzzForm::Button1Click);
    Publish("Zoom1Click", &TFuzzForm::Zoom1Click);
    Publish("Stretch1Click", &TFuzzForm::Stretch1Click);
  }
};

std::string_view input;

void LoadInput() {
  TFuzzForm form(Application);
  try {
    form.LoadLayout(input);
  } catch (const ELayoutError&) {
    // The answer to a broken layout; the partly made form goes with this scope.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  headless::Reset();
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  // Any other exception reaches RunProgram, which reports it and returns 1.
  if (RunProgram(LoadInput) != 0) {
    std::fprintf(stderr, "layout_fuzz: the reader threw something other than ELayoutError\n");
    std::abort();
  }
  if (headless::LiveBitmaps() != 0) {
    std::fprintf(stderr, "layout_fuzz: %d bitmaps outlived the form\n", headless::LiveBitmaps());
    std::abort();
  }
  return 0;
}
