// What the program relies on of the classes: check-box clicks, picture copies, the error box and
// the end of the message loop.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "application.h"
#include "check_box.h"
#include "headless_driver.h"
#include "image.h"
#include "with_application.h"

namespace {

// Checks the check box, the picture and the program's outer error handling against a headless
// backend, which stands in for the user's clicks and records error boxes and live bitmaps. The
// form here loads a small layout with a box and an image, and the box's click handler leads back
// to a counter and an optional callback. Tests that need the form create it inside WithApplication
// and hand it to Application, then compare the form's state with what the backend recorded.
class TBoxForm : public TForm {
 public:
  TCheckBox* Box = nullptr;
  TImage* Picture = nullptr;
  int clicks = 0;
  std::function<void()> onClick;
  // Counts before calling onClick, so a click whose callback throws is still counted.
  void BoxClick(TObject*) {
    ++clicks;
    if (onClick) onClick();
  }
  // The names are published before LoadLayout because the layout text refers to them: Box and
  // Picture for the members, BoxClick for the handler.
  explicit TBoxForm(TComponent* owner) : TForm(owner, "TBoxForm") {
    Publish("Box", Box);
    Publish("Picture", Picture);
    Publish("BoxClick", &TBoxForm::BoxClick);
    LoadLayout(
        "object F: TBoxForm\n"
        "  object Box: TCheckBox\n    OnClick = BoxClick\n  end\n"
        "  object Picture: TImage\n  end\n"
        "end\n");
  }
};

TEST(CheckBox, ClickFollowsEveryChangeAndOnlyChanges) {
  WithApplication([] {
    auto& form = *Application->InsertComponent(std::make_unique<TBoxForm>(Application));
    form.Box->SetChecked(false);  // already unchecked
    EXPECT_EQ(form.clicks, 0);
    form.Box->SetChecked(true);
    EXPECT_EQ(form.clicks, 1);
    form.Box->SetChecked(true);
    EXPECT_EQ(form.clicks, 1);
    form.Box->SetChecked(false);
    EXPECT_EQ(form.clicks, 2);
    // The user's click toggles the state once and raises one click.
    headless_backend::Click("Box")();
    EXPECT_EQ(form.clicks, 3);
    EXPECT_TRUE(form.Box->Checked());
  });
}

// Whatever a handler throws stops at the layer: the backend that reported the click never sees it.
TEST(CheckBox, AnExceptionFromTheUsersClickShowsTheErrorBoxAndGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    const char* message;
  };
  // Only the first case derives from std::exception and so has a text to show; an int and a Case
  // carry none that a general handler could read, hence the fixed message.
  const Case cases[] = {
      {"a std::exception", [] { throw std::runtime_error("handler failed"); }, "handler failed"},
      {"an int", [] { throw 42; }, "Unknown error"},
      {"a class of its own", [] { throw Case{}; }, "Unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithApplication([&] {
      Application->SetTitle("Title");
      auto& form = *Application->InsertComponent(std::make_unique<TBoxForm>(Application));
      form.onClick = c.fail;
      headless_backend::Click("Box")();
      // Stops before the element access below if no box was recorded. ASSERT_EQ returns from the
      // lambda only, so the loop still goes on to the next case.
      ASSERT_EQ(headless_backend::ErrorBoxes().size(), 1u);
      EXPECT_EQ(headless_backend::ErrorBoxes()[0].title, "Title");
      EXPECT_EQ(headless_backend::ErrorBoxes()[0].message, c.message);
      EXPECT_TRUE(form.Box->Checked());  // the change happened; the handler failed after it
      // And the next click works as ever.
      form.onClick = nullptr;
      // The box goes from checked back to unchecked and the count from 1 to 2, while the error
      // boxes stay at one.
      headless_backend::Click("Box")();
      EXPECT_FALSE(form.Box->Checked());
      EXPECT_EQ(form.clicks, 2);
      EXPECT_EQ(headless_backend::ErrorBoxes().size(), 1u);
    });
  }
}

TEST(Picture, KeepsItsOwnCopyAndReleasesTheOldOne) {
  WithApplication([] {
    auto& form = *Application->InsertComponent(std::make_unique<TBoxForm>(Application));
    TBitmap source;
    source.SetWidth(4);
    source.SetHeight(3);
    source.Canvas()->SetPixel(1, 2, clWhite);
    form.Picture->Picture()->Assign(&source);
    // Two bitmaps: the source's own and the picture's copy.
    EXPECT_EQ(headless_backend::LiveBitmaps(), 2);
    // Changes the source after the copy was taken; the white pixel read back below shows that the
    // two share no pixels.
    source.Canvas()->SetPixel(1, 2, clBlack);
    const TBitmap* shown = form.Picture->Picture()->Bitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, &source);
    EXPECT_EQ(shown->Width(), 4);
    EXPECT_EQ(shown->Height(), 3);
    EXPECT_EQ(const_cast<TBitmap*>(shown)->Canvas()->GetPixel(1, 2), clWhite);

    form.Picture->Picture()->Assign(&source);
    EXPECT_EQ(headless_backend::LiveBitmaps(), 2);  // the earlier copy is gone
    // A copy that cannot be made leaves the picture as it was.
    headless_backend::FailOnce(headless_backend::Op::CopyBitmap, 1);
    // The same pointer after the failed Assign shows that the old copy was kept, and the count of
    // two that no partly made bitmap stayed behind.
    const TBitmap* before = form.Picture->Picture()->Bitmap();
    EXPECT_THROW(form.Picture->Picture()->Assign(&source), std::runtime_error);
    EXPECT_EQ(form.Picture->Picture()->Bitmap(), before);
    EXPECT_EQ(headless_backend::LiveBitmaps(), 2);
  });
  // By now both the form and the local source are destroyed, so a bitmap still alive would be a
  // leak.
  EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
}

TEST(Application, AnErrorEscapingTheProgramIsReportedAndEndsItWithStatusOne) {
  struct Case {
    void (*body)();
    const char* message;
  };
  const Case cases[] = {{[] { throw std::runtime_error("no way on"); }, "no way on"},
                        {[] { throw 7; }, "Unknown error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // RunProgram is called here without WithApplication, and each round expects exactly one error
    // box, so the backend's record has to start afresh.
    headless_backend::Reset();
    EXPECT_EQ(RunProgram(c.body), 1);
    ASSERT_EQ(headless_backend::ErrorBoxes().size(), 1u);
    EXPECT_EQ(headless_backend::ErrorBoxes()[0].message, c.message);
  }
}

TEST(Application, RunWithoutAMainFormReturnsAtOnce) {
  WithApplication([] {
    Application->Run();
    // Run came back because there was nothing to run, not because the application was told to
    // terminate.
    EXPECT_FALSE(Application->Terminated());
  });
}

}  // namespace
