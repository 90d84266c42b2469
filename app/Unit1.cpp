#include "Unit1.h"

#include <cstdint>
#include <memory>

#include "render_clones.h"
#include "render_frame.h"

TForm1* Form1 = nullptr;
bool StopRequested = false;
void (*FrameCounterWatch)(unsigned frameCounter) = nullptr;

namespace {
// Runs now active, and a START at the nesting limit asking the innermost one to begin again.
int RunDepth = 0;
bool RestartRequested = false;

struct RunLevel {
  RunLevel() {
    ++RunDepth;
    RestartRequested = false;
  }
  // A restart asked of this run goes with it, however it ends.
  ~RunLevel() {
    --RunDepth;
    RestartRequested = false;
  }
};
}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, "TForm1") {
  Publish("Image1", Image1);
  Publish("Button1", Button1);
  Publish("Zoom1", Zoom1);
  Publish("Stretch1", Stretch1);
  Publish("FormCreate", &TForm1::FormCreate);
  Publish("FormKeyPress", &TForm1::FormKeyPress);
  Publish("Button1Click", &TForm1::Button1Click);
  Publish("Zoom1Click", &TForm1::Zoom1Click);
  Publish("Stretch1Click", &TForm1::Stretch1Click);
}

void TForm1::FormCreate(TObject*) { SetDoubleBuffered(true); }

void TForm1::FormKeyPress(TObject*, char& Key) {
  if (Key == 27) StopRequested = true;
}

// Does not return while the animation runs: the whole run happens inside this click. At the
// nesting limit it has the innermost run begin again instead, and returns at once.
void TForm1::Button1Click(TObject*) {
  StopRequested = false;
  if (RunDepth >= kMaxNestedRuns) {
    RestartRequested = true;
    return;
  }
  RunAnimation();
}

// Unchecking the other box raises its click in turn, so checking one box while the other is
// checked ends with both unchecked.
void TForm1::Zoom1Click(TObject*) { Stretch1->SetChecked(false); }
void TForm1::Stretch1Click(TObject*) { Zoom1->SetChecked(false); }

void RunAnimation() {
  // Owned here, so it goes with the run however the run ends, an error included.
  auto WorkBitmap = std::make_unique<TBitmap>();
  WorkBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  WorkBitmap->SetWidth(kFrameSize);
  WorkBitmap->SetHeight(kFrameSize);
  const RunLevel level;
  BuildMotionTables();
  std::uint8_t FrameCounter = 0;
  for (;;) {
    Sleep(25);
    // Every handler, a second START included, runs in here; so the flag and the boxes are read
    // after it, fresh each frame.
    Application->ProcessMessages();
    if (StopRequested) return;
    // A START at the nesting limit: from the first frame, as a new run would. The tables need no
    // rebuilding: every fill gives the same values, and this run has filled them.
    if (RestartRequested) {
      RestartRequested = false;
      FrameCounter = 0;
    }
    if (FrameCounterWatch) FrameCounterWatch(FrameCounter);
    RenderFrame(FrameCounter, Form1->Zoom1->Checked(), Form1->Stretch1->Checked(),
                *WorkBitmap->Canvas());
    Form1->Image1->Picture()->Assign(WorkBitmap.get());
    ++FrameCounter;
  }
}
