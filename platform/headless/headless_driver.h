// Drives the in-memory window system from a test: scripted input on a virtual clock, and a record
// of what the program showed. Nothing here waits: Sleep only moves the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types.h"

namespace headless_backend {

using Action = std::function<void()>;

// Back to an empty world: clock at 0, no script, no records, no faults, the default time limit.
void Reset();

// Runs action as a message once the clock has reached ms (it waits in the queue like real input).
void At(std::int64_t ms, Action action);
// Runs action as a message straight after the n-th repaint of an image (n counts from 1).
void AfterRepaint(int n, Action action);

// Input, as actions for At/AfterRepaint. Controls are named as in the layout.
Action Click(const std::string& control);  // the mouse: focuses the control and presses it
// A character typed to whatever has the focus: the focused control, or the main form when no
// control has it. The form hears a key for its control first only when it previews keys.
Action Type(char key);
Action Tab(bool backwards = false);
Action Focus(const std::string& control);
Action RequestClose();  // the window manager's close request for the main window

std::int64_t Now();
// Beyond this virtual time the script has stalled (default: 10 minutes).
void SetTimeLimit(std::int64_t ms);
// Why the script stalled, or empty while it has not. A script stalls when it names a control or
// form that does not exist, passes its time limit, or leaves the message loop waiting with
// nothing more to come. The rest of the script is then dropped and the in-memory window system
// ends the program itself, the way a user would: Esc to the main form until the runs have
// unwound, and a request to end to the application.
const std::string& Stalled();

// ---- Records
struct Repaint {
  std::int64_t ms = 0;
  int width = 0, height = 0;  // of the picture, not the control
  bool stretch = false;
  TBounds bounds;
  std::vector<std::uint8_t> bgr;  // rows top-down, 3 bytes a pixel, no padding
};
// Repaints kept in full; after the limit only the count and the hook see them.
void KeepRepaints(std::size_t limit);
const std::vector<Repaint>& Repaints();
int RepaintCount();
void OnRepaint(std::function<void(const Repaint&)> hook);

struct ErrorBox {
  std::string title, message;
  std::int64_t ms = 0;
};
const std::vector<ErrorBox>& ErrorBoxes();

int LiveBitmaps();
int BitmapsCreated();

// What a control's native side was last told.
struct ControlState {
  TBounds bounds;
  std::string caption;
  TFontSpec font;
  bool checked = false;
  bool focused = false;
  std::string typed;  // the characters the form passed on while it had the focus
};
ControlState Control(const std::string& name);

struct FormState {
  std::string caption;
  int clientWidth = 0, clientHeight = 0;
  TColor color = 0;
  TFontSpec font;
  bool doubleBuffered = false;
  bool keyPreview = false;
  bool mainForm = false, taskbarButton = false, shown = false;
  std::vector<std::string> tabOrder;  // control names
};
// The main form's native side; valid while the program runs.
FormState MainForm();
// The native side of the form made last, main or not; valid while it lives.
FormState NewestForm();

// ---- Injected faults
enum class Op { CreateBitmap, SetBitmapSize, CopyBitmap, ShowError };
// The nth call of op from now on (1 = the next one) throws std::runtime_error(message), once.
void FailOnce(Op op, int nth, const std::string& message = "Out of system resources");
// The same with std::bad_alloc: the memory it needed was not to be had.
void RunOutOfMemoryOnce(Op op, int nth);

}  // namespace headless_backend
