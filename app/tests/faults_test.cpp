// A window-system operation failing during a run: the error box, nothing leaked, and the program
// still works.
#include "program_fixture.h"

namespace {

using headless_backend::AfterRepaint;
using headless_backend::At;
using headless_backend::Click;
using headless_backend::Op;

class FailingRun : public ProgramTest {
 protected:
  // The START that came at repaint restartFrom works, and begins at frame 0.
  static void ExpectAFreshRunFrom(int restartFrom) {
    const auto& repaints = headless_backend::Repaints();
    ASSERT_GT(repaints.size(), static_cast<std::size_t>(restartFrom) + 2);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Shows(repaints[restartFrom + i], i, false, false))
          << Identify(repaints[restartFrom + i]);
  }
};

struct Fault {
  const char* what;
  Op op;
  int nth;        // counted from the moment the fault is armed, when the innermost run starts
  int shownOfIt;  // frames the failing run shows before it fails
};

// Each operation a run uses, at the first point it is used and at a later one where there is one:
// pictures are made at the start and for every frame's copy, sized only at the start (width, then
// height), and copied for every frame.
const Fault kFaults[] = {
    {"making the work picture", Op::CreateBitmap, 1, 0},
    {"setting the work picture's width", Op::SetBitmapSize, 1, 0},
    {"sizing the work picture", Op::SetBitmapSize, 2, 0},
    {"making the copy of the first frame", Op::CreateBitmap, 2, 0},
    {"making the copy of a later frame", Op::CreateBitmap, 6, 4},
    {"copying the pixels of the first frame", Op::CopyBitmap, 1, 0},
    {"copying a later frame", Op::CopyBitmap, 5, 4},
};

TEST_F(FailingRun, ReportsReleasesAndStartsAgain) {
  for (const Fault& fault : kFaults) {
    for (int depth : {1, 3}) {
      SCOPED_TRACE(std::string(fault.what) + " at depth " + std::to_string(depth));
      SetUp();
      // Runs 1..depth-1 each show two frames, then the next START arms the fault and nests.
      for (int level = 1; level <= depth; ++level) {
        auto start = [fault, last = level == depth] {
          if (last) headless_backend::FailOnce(fault.op, fault.nth);
          Click("Button1")();
        };
        if (level == 1) At(0, start);
        else AfterRepaint(2 * (level - 1), start);
      }
      int liveAfterFailure = -1;
      At(5000, headless_backend::Type(27));  // ends the outer runs, if any
      At(5500, [&] { liveAfterFailure = headless_backend::LiveBitmaps(); });
      At(6000, Click("Button1"));
      const int before = 2 * (depth - 1) + fault.shownOfIt;
      int restartFrom = -1;
      At(6000, [&] { restartFrom = headless_backend::RepaintCount(); });
      At(7000, headless_backend::Type(27));
      At(7001, headless_backend::RequestClose());
      EXPECT_EQ(RunToEnd(), 0);

      ASSERT_EQ(headless_backend::ErrorBoxes().size(), 1u);
      EXPECT_EQ(headless_backend::ErrorBoxes()[0].title, "Quorvel");
      EXPECT_EQ(headless_backend::ErrorBoxes()[0].message, "Out of system resources");
      // The failing run released its work picture; outer runs went on until Esc; only the copy
      // on display is left.
      EXPECT_EQ(liveAfterFailure, before > 0 ? 1 : 0);
      ExpectAFreshRunFrom(restartFrom);
      EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
    }
  }
}

// The error box cannot be shown either, for want of memory: the message goes to standard error
// instead, and the program goes on as it does after a box.
TEST_F(FailingRun, AnErrorBoxThatCannotBeShownGoesToStandardError) {
  struct Case {
    const char* what;
    bool runOutOfMemory;  // the run's failure; else a failure of the window system
    const char* message;
  };
  const Case cases[] = {
      {"out of memory copying a frame", true, "std::bad_alloc"},
      {"a copy the window system refused", false, "Out of system resources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    At(0, [&] {
      if (c.runOutOfMemory) headless_backend::RunOutOfMemoryOnce(Op::CopyBitmap, 3);
      else headless_backend::FailOnce(Op::CopyBitmap, 3);
      headless_backend::RunOutOfMemoryOnce(Op::ShowError, 1);
      Click("Button1")();
    });
    int liveAfterFailure = -1, restartFrom = -1;
    At(1000, [&] { liveAfterFailure = headless_backend::LiveBitmaps(); });
    At(2000, [&] { restartFrom = headless_backend::RepaintCount(); });
    At(2000, Click("Button1"));
    At(3000, headless_backend::Type(27));
    At(3001, headless_backend::RequestClose());
    testing::internal::CaptureStderr();
    const int status = RunToEnd();
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
    EXPECT_EQ(stderrText, std::string("Quorvel: ") + c.message + "\n");
    EXPECT_EQ(liveAfterFailure, 1);  // the copy of the last frame shown
    EXPECT_EQ(restartFrom, 2);
    ExpectAFreshRunFrom(restartFrom);
    EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
  }
}

// A form whose layout is missing, or does not fit the class: start-up ends with the error box and
// the same message on standard error, and the program exits with status 1 instead of crashing.
template <class Form>
void StartWith() {
  Application->SetTitle("Quorvel");
  Form* form = nullptr;
  Application->CreateForm(form);
  Application->Run();
}

// Built into the tests is only the main window's layout, TFORM1.
struct TOrphan : TForm {
  explicit TOrphan(TComponent* owner) : TForm(owner, "TOrphan") {}
};
// Reads TFORM1 but publishes nothing, so the first handler the layout names is not there.
struct TImpostor : TForm {
  explicit TImpostor(TComponent* owner) : TForm(owner, "TForm1") {}
};

TEST_F(FailingRun, MissingLayoutEndsTheProgramWithAMessage) {
  struct Case {
    const char* what;
    void (*body)();
    const char* message;
  };
  const Case cases[] = {
      {"no layout resource", StartWith<TOrphan>, "the program has no layout resource TORPHAN"},
      {"a layout that does not fit the class", StartWith<TImpostor>,
       "line 17: TForm1 has no notify handler named FormCreate for property OnCreate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    testing::internal::CaptureStderr();
    const int status = RunProgram(c.body);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    ASSERT_EQ(headless_backend::ErrorBoxes().size(), 1u);
    EXPECT_EQ(headless_backend::ErrorBoxes()[0].title, "Quorvel");
    EXPECT_EQ(headless_backend::ErrorBoxes()[0].message, c.message);
    EXPECT_EQ(stderrText, std::string("Quorvel: ") + c.message + "\n");
    EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
  }
}

// Start-up fails and there is no memory left for the box either: the message still reaches
// standard error, once, and the status is 1.
TEST_F(FailingRun, StartUpFailureWithNoMemoryForTheBox) {
  headless_backend::RunOutOfMemoryOnce(Op::ShowError, 1);
  testing::internal::CaptureStderr();
  const int status = RunProgram(StartWith<TOrphan>);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
  EXPECT_EQ(stderrText, "Quorvel: the program has no layout resource TORPHAN\n");
}

}  // namespace
