// The main window and the animation it runs.
#pragma once

#include "application.h"
#include "button.h"
#include "check_box.h"
#include "form.h"
#include "image.h"

class TForm1 : public TForm {
 public:  // published: the layout binds these by name
  TImage* Image1 = nullptr;
  TButton* Button1 = nullptr;
  TCheckBox* Zoom1 = nullptr;
  TCheckBox* Stretch1 = nullptr;
  void FormCreate(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);
  void Button1Click(TObject* Sender);
  void Zoom1Click(TObject* Sender);
  void Stretch1Click(TObject* Sender);

 public:
  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;

// Set by Esc, cleared by START; the animation reads it once per frame.
extern bool StopRequested;

// The animation loop: returns only once StopRequested has been seen set.
void RunAnimation();

// Told each frame's counter as it is about to be drawn, where set (the tests set it): the pictures
// repeat every 64 counters, so they cannot show where the counter wraps.
extern void (*FrameCounterWatch)(unsigned frameCounter);

// Each START during a run nests a whole run, message pump and all, on the one thread's stack:
// measured at 3.7 KB a level on Qt, 1 KB on the Windows build and 0.2 KB in memory. Past this
// depth a START has the innermost run begin again at its first frame instead, which looks the
// same; so no click rate, however long, comes near the end of even a 1 MiB stack.
constexpr int kMaxNestedRuns = 32;
