// The main window: how it is made, its check boxes, its keys and how it closes.
#include "program_fixture.h"

namespace {

using headless_backend::AfterRepaint;
using headless_backend::At;
using headless_backend::Click;

using MainWindow = ProgramTest;

TEST_F(MainWindow, IsMadeFromTheLayout) {
  headless_backend::FormState form;
  std::map<std::string, headless_backend::ControlState> controls;
  bool keyPreview = false;
  At(0, [&] {
    form = headless_backend::MainForm();
    for (const char* name : {"Image1", "Button1", "Zoom1", "Stretch1"})
      controls[name] = headless_backend::Control(name);
    keyPreview = Form1->KeyPreview();
  });
  At(1, headless_backend::RequestClose());
  EXPECT_EQ(RunToEnd(), 0);

  EXPECT_EQ(form.caption, "Quorvel");
  EXPECT_EQ(form.clientWidth, 343);
  EXPECT_EQ(form.clientHeight, 259);
  EXPECT_EQ(form.color, clBtnFace);
  const TFontSpec tahoma{"Tahoma", -11, DEFAULT_CHARSET, clWindowText};
  EXPECT_EQ(form.font, tahoma);
  EXPECT_TRUE(keyPreview);
  EXPECT_TRUE(form.keyPreview);      // and the window system was told
  EXPECT_TRUE(form.doubleBuffered);  // switched on when the form is created
  EXPECT_TRUE(form.mainForm);
  EXPECT_TRUE(form.taskbarButton);
  EXPECT_TRUE(form.shown);
  EXPECT_EQ(form.tabOrder, (std::vector<std::string>{"Button1", "Zoom1", "Stretch1"}));

  struct Expected {
    const char* name;
    TBounds bounds;
    const char* caption;
  };
  for (const Expected& e :
       {Expected{"Image1", {0, 0, 256, 256}, ""}, Expected{"Button1", {262, 8, 75, 25}, "START"},
        Expected{"Zoom1", {271, 64, 64, 17}, "Zoomer"},
        Expected{"Stretch1", {271, 104, 64, 17}, "Stretch"}}) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(controls[e.name].bounds, e.bounds);
    EXPECT_EQ(controls[e.name].caption, e.caption);
    EXPECT_EQ(controls[e.name].font, tahoma);
    EXPECT_FALSE(controls[e.name].checked);
  }
  EXPECT_TRUE(controls["Button1"].focused);           // first in the Tab order
  EXPECT_TRUE(headless_backend::Repaints().empty());  // nothing shown before the first run
}

TEST_F(MainWindow, CheckBoxesNeverEndBothChecked) {
  struct Case {
    bool zoom, stretch;  // before the click
    const char* clicked;
    bool zoomAfter, stretchAfter;
  };
  const Case cases[] = {
      {false, false, "Zoom1", true, false},    {false, false, "Stretch1", false, true},
      {true, false, "Stretch1", false, false}, {false, true, "Zoom1", false, false},
      {true, false, "Zoom1", false, false},    {false, true, "Stretch1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clicked) + " from " + std::to_string(c.zoom) +
                 std::to_string(c.stretch));
    SetUp();
    if (c.zoom) At(0, Click("Zoom1"));
    if (c.stretch) At(0, Click("Stretch1"));
    At(10, Click(c.clicked));
    bool zoom = true, stretch = true, shownZoom = true, shownStretch = true;
    At(20, [&] {
      zoom = Form1->Zoom1->Checked();
      stretch = Form1->Stretch1->Checked();
      shownZoom = headless_backend::Control("Zoom1").checked;
      shownStretch = headless_backend::Control("Stretch1").checked;
    });
    At(30, headless_backend::RequestClose());
    EXPECT_EQ(RunToEnd(), 0);
    EXPECT_EQ(zoom, c.zoomAfter);
    EXPECT_EQ(stretch, c.stretchAfter);
    EXPECT_EQ(shownZoom, zoom);  // what the window shows follows the state
    EXPECT_EQ(shownStretch, stretch);
  }
}

// A key goes to the control that has the focus; the form hears it first only because it previews
// keys.
TEST_F(MainWindow, EscStopsTheRunWhateverHasTheFocus) {
  for (const char* focus : {"Button1", "Zoom1", "Stretch1"}) {
    SCOPED_TRACE(focus);
    SetUp();
    At(0, Click("Button1"));
    AfterRepaint(2, headless_backend::Focus(focus));
    EscAndClose(3);
    EXPECT_EQ(RunToEnd(), 0);
    EXPECT_EQ(headless_backend::RepaintCount(), 3);
  }
}

TEST_F(MainWindow, OtherKeysLeaveTheAnimationAlone) {
  At(0, Click("Button1"));
  for (char key : {'a', 'Q', '1', 'x', '\r'}) AfterRepaint(2, headless_backend::Type(key));
  EscAndClose(6);
  EXPECT_EQ(RunToEnd(), 0);
  const auto& repaints = headless_backend::Repaints();
  ASSERT_EQ(repaints.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Shows(repaints[i], i, false, false)) << i;
}

// FormKeyPress sees every key first and hands it on as it came: the focused control gets each
// one unchanged, Esc included, during a run and while idle.
TEST_F(MainWindow, EveryKeyReachesTheFocusedControlUnchanged) {
  const std::string keys = "aQ1\x1b\r \x1b";
  At(0, Click("Button1"));
  AfterRepaint(1, headless_backend::Focus("Stretch1"));
  for (char key : keys.substr(0, 4)) AfterRepaint(2, headless_backend::Type(key));
  for (std::size_t i = 4; i < keys.size(); ++i) At(1000, headless_backend::Type(keys[i]));
  std::string typed;
  bool stopped = false;
  At(1001, [&] {
    typed = headless_backend::Control("Stretch1").typed;
    stopped = StopRequested;
  });
  At(1002, headless_backend::RequestClose());
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(typed, keys);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(headless_backend::RepaintCount(), 2);  // the first Esc stopped the run
}

TEST_F(MainWindow, WorksFromTheKeyboardAlone) {
  // Tab walks Button1 -> Zoom1 -> Stretch1 -> Button1; Space presses what has the focus.
  At(0, headless_backend::Tab());
  At(1, headless_backend::Type(' '));  // Zoomer on
  At(2, headless_backend::Tab());
  At(3, headless_backend::Tab());
  At(4, headless_backend::Type(' '));  // START
  EscAndClose(3);
  bool stretchFocused = false;
  At(2, [&] { stretchFocused = headless_backend::Control("Stretch1").focused; });
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_TRUE(stretchFocused);
  ASSERT_EQ(headless_backend::RepaintCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Shows(headless_backend::Repaints()[i], i, true, false)) << i;
}

TEST_F(MainWindow, CloseWhileIdleEndsTheProgram) {
  At(0, headless_backend::RequestClose());
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(headless_backend::Now(), 0);
  EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
}

// The close request is recorded but acted on only back in the main loop, after Esc.
TEST_F(MainWindow, CloseDuringARunWaitsForEsc) {
  At(0, Click("Button1"));
  AfterRepaint(3, headless_backend::RequestClose());
  Esc(20);
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(headless_backend::RepaintCount(), 20);
  EXPECT_EQ(headless_backend::Now(),
            25 * 21);  // ended in the pass that saw Esc, with no further wait
}

}  // namespace
