// What the program relies on of the classes: check-box clicks, picture copies, the error box and
// the end of the message loop.
#include <gtest/gtest.h>

#include <stdexcept>

#include "application.h"
#include "check_box.h"
#include "driver.h"
#include "image.h"
#include "with_application.h"

namespace {

class TBoxForm : public TForm {
 public:
  TCheckBox* Box = nullptr;
  TImage* Picture = nullptr;
  int clicks = 0;
  bool throwOnClick = false;
  void BoxClick(TObject*) {
    ++clicks;
    if (throwOnClick) throw std::runtime_error("handler failed");
  }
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
    headless::Click("Box")();
    EXPECT_EQ(form.clicks, 0 + 3);
    EXPECT_TRUE(form.Box->Checked());
  });
}

TEST(CheckBox, AnExceptionFromTheUsersClickShowsTheErrorBoxAndGoesOn) {
  WithApplication([] {
    Application->SetTitle("Title");
    auto& form = *Application->InsertComponent(std::make_unique<TBoxForm>(Application));
    form.throwOnClick = true;
    headless::Click("Box")();
    ASSERT_EQ(headless::ErrorBoxes().size(), 1u);
    EXPECT_EQ(headless::ErrorBoxes()[0].title, "Title");
    EXPECT_EQ(headless::ErrorBoxes()[0].message, "handler failed");
    EXPECT_TRUE(form.Box->Checked());  // the change happened; the handler failed after it
  });
}

TEST(Picture, KeepsItsOwnCopyAndReleasesTheOldOne) {
  WithApplication([] {
    auto& form = *Application->InsertComponent(std::make_unique<TBoxForm>(Application));
    TBitmap source;
    source.SetWidth(4);
    source.SetHeight(3);
    source.Canvas()->SetPixel(1, 2, clWhite);
    form.Picture->Picture()->Assign(&source);
    EXPECT_EQ(headless::LiveBitmaps(), 2);
    source.Canvas()->SetPixel(1, 2, clBlack);
    const TBitmap* shown = form.Picture->Picture()->Bitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, &source);
    EXPECT_EQ(shown->Width(), 4);
    EXPECT_EQ(shown->Height(), 3);
    EXPECT_EQ(const_cast<TBitmap*>(shown)->Canvas()->GetPixel(1, 2), clWhite);

    form.Picture->Picture()->Assign(&source);
    EXPECT_EQ(headless::LiveBitmaps(), 2);  // the earlier copy is gone
    // A copy that cannot be made leaves the picture as it was.
    headless::FailOnce(headless::Op::CopyBitmap, 1);
    const TBitmap* before = form.Picture->Picture()->Bitmap();
    EXPECT_THROW(form.Picture->Picture()->Assign(&source), std::runtime_error);
    EXPECT_EQ(form.Picture->Picture()->Bitmap(), before);
    EXPECT_EQ(headless::LiveBitmaps(), 2);
  });
  EXPECT_EQ(headless::LiveBitmaps(), 0);
}

TEST(Application, RunWithoutAMainFormReturnsAtOnce) {
  WithApplication([] {
    Application->Run();
    EXPECT_FALSE(Application->Terminated());
  });
}

}  // namespace
