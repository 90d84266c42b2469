/*
 * Loads layouts into a small form and checks what reaches its fields, its controls and the
 * headless window system. The refusal cases each change one piece of a good layout, so the
 * expected message follows from that change alone. Layout and form have to agree both ways: the
 * layout may only name what the form publishes, and a published field without a component is an
 * error too.
 */
#include "layout_reader.h"

#include <gtest/gtest.h>

#include "application.h"
#include "button.h"
#include "check_box.h"
#include "headless_driver.h"
#include "image.h"
#include "with_application.h"

namespace {

// Publishes two fields and two handlers under the names kGood uses. The handlers differ in
// signature, which lets a case below pair an existing name with the wrong kind of event.
class TTestForm : public TForm {
 public:
  TButton* Go = nullptr;
  TCheckBox* Box = nullptr;
  int clicks = 0;
  void GoClick(TObject*) { ++clicks; }
  void Keys(TObject*, char&) {}
  explicit TTestForm(TComponent* owner) : TForm(owner, "TTestForm") {
    Publish("Go", Go);
    Publish("Box", Box);
    Publish("GoClick", &TTestForm::GoClick);
    Publish("Keys", &TTestForm::Keys);
  }
};

const char* const kGood =
    "object F: TTestForm\n"
    "  Caption = 'Test'\n"
    "  OnKeyPress = Keys\n"
    "  Font.Name = 'Arial'\n"
    "  object Go: TButton\n"
    "    Left = 1\n"
    "    Top = 2\n"
    "    Width = 3\n"
    "    Height = 4\n"
    "    Caption = 'Go'\n"
    "    TabOrder = 1\n"
    "    OnClick = GoClick\n"
    "  end\n"
    "  object Box: TCheckBox\n"
    "    TabOrder = 0\n"
    "  end\n"
    "end\n";

TEST(LayoutReader, BindsFieldsPropertiesAndHandlers) {
  WithApplication([] {
    TTestForm form(Application);
    form.LoadLayout(kGood);
    // An assertion rather than an expectation, since the fields are dereferenced further down.
    ASSERT_NE(form.Go, nullptr);
    ASSERT_NE(form.Box, nullptr);
    EXPECT_EQ(form.Caption(), "Test");
    EXPECT_EQ(form.Go->Bounds(), (TBounds{1, 2, 3, 4}));
    EXPECT_EQ(form.Go->Caption(), "Go");
    EXPECT_EQ(form.Go->Name(), "Go");
    EXPECT_EQ(form.Font().name, "Arial");
    ASSERT_TRUE(form.Go->OnClick);
    // Calls the event directly, without a simulated click; the counter then shows that the handler
    // was bound to this very form.
    form.Go->OnClick(form.Go);
    EXPECT_EQ(form.clicks, 1);
    EXPECT_TRUE(form.OnKeyPress);
    EXPECT_EQ(form.Box->TabOrder(), 0);
  });
}

TEST(LayoutReader, HandsTheFontAndTheTabOrderToTheWindowSystem) {
  // Every part of this font differs from the default one, so a part the reader dropped shows.
  const TFontSpec font{"Courier New", -13, 0, clBlack};
  const TFontSpec standard;
  ASSERT_TRUE(font.name != standard.name && font.height != standard.height &&
              font.charset != standard.charset && font.color != standard.color);
  // Neither control sets a font of its own, so the font they report can only have come from the
  // form.
  const char* const layout =
      "object F: TTestForm\n"
      "  Font.Charset = 0\n"
      "  Font.Color = clBlack\n"
      "  Font.Height = -13\n"
      "  Font.Name = 'Courier New'\n"
      "  object Go: TButton\n    TabOrder = 1\n  end\n"
      "  object Box: TCheckBox\n    TabOrder = 0\n  end\n"
      "end\n";
  WithApplication([&] {
    TTestForm form(Application);
    form.LoadLayout(layout);
    const headless_backend::FormState shown = headless_backend::NewestForm();
    EXPECT_EQ(shown.font, font);
    EXPECT_EQ(headless_backend::Control("Go").font, font);  // controls take the form's font
    EXPECT_EQ(headless_backend::Control("Box").font, font);
    // Tab follows TabOrder, not the order in the file.
    EXPECT_EQ(shown.tabOrder, (std::vector<std::string>{"Box", "Go"}));
  });
}

TEST(LayoutReader, RefusesWhatItCannotMakeWithTheLineAndTheName) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the good layout
    const char* error;
  };
  // Some cases depend on the order of the reader's checks. A second Go is refused as a duplicate
  // before any field is looked up, while Box as a TButton is a known class and a new name, and
  // fails only at the field. GoClick does exist, so refusing it for OnKeyPress shows that the kind
  // of handler counts as well as the name. For a control holding objects, the line is that of the
  // inner object, 15, and not that of Box, 14.
  const Case cases[] = {
      {"unknown class", "Box: TCheckBox", "Box: TRadioButton",
       "line 14: unknown class TRadioButton"},
      {"unknown form property", "Caption = 'Test'", "Colour = 1",
       "line 2: unknown property Colour of TTestForm F"},
      {"unknown control property", "Left = 1", "Lft = 1",
       "line 6: unknown property Lft of TButton Go"},
      {"unknown value", "Caption = 'Test'", "Color = clPurple",
       "line 2: unknown value clPurple for property Color"},
      // The program's window has one frame, one placement and plain text; a layout asking for
      // another is refused rather than shown otherwise than it says.
      {"another border style", "Caption = 'Test'", "BorderStyle = bsSizeable",
       "line 2: unknown value bsSizeable for property BorderStyle, which takes bsSingle only"},
      {"another position", "Caption = 'Test'", "Position = poScreenCenter",
       "line 2: unknown value poScreenCenter for property Position, which takes poDefaultPosOnly "
       "only"},
      {"a font style", "Caption = 'Test'", "Font.Style = [fsBold]",
       "line 2: expected the empty set [], not [fsBold] for property Font.Style"},
      {"number expected", "Left = 1", "Left = 'one'",
       "line 6: expected a number, not 'one' for property Left"},
      {"string expected", "Caption = 'Go'", "Caption = Go",
       "line 10: expected a quoted string, not Go for property Caption"},
      {"duplicate name", "Box: TCheckBox", "Go: TCheckBox", "line 14: duplicate name Go"},
      {"missing handler", "OnClick = GoClick", "OnClick = GoAway",
       "line 12: TTestForm has no notify handler named GoAway for property OnClick"},
      {"handler of the wrong kind", "OnKeyPress = Keys", "OnKeyPress = GoClick",
       "line 3: TTestForm has no key-press handler named GoClick for property OnKeyPress"},
      {"not a published member", "Box: TCheckBox", "Other: TCheckBox",
       "line 14: TTestForm has no published TCheckBox Other"},
      {"member of another class", "Box: TCheckBox", "Box: TButton",
       "line 14: TTestForm has no published TButton Box"},
      {"another form's layout", "F: TTestForm", "F: TForm2",
       "line 1: the layout is for class TForm2, not TTestForm"},
      {"control holding objects", "    TabOrder = 0\n", "    object X: TButton\n    end\n",
       "line 15: TCheckBox Box cannot hold objects"},
  };
  for (const Case& c : cases) {
    std::string text = kGood;
    // Finds the first match only, so a case must pick text whose first occurrence is the one it
    // means to change.
    const auto at = text.find(c.from);
    // Text that is not in kGood has to stop the test here, because replace at npos would throw
    // std::out_of_range.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    WithApplication([&] {
      // Each case gets a new form, since a refused load keeps what was set before the error.
      TTestForm form(Application);
      try {
        form.LoadLayout(text);
        ADD_FAILURE() << c.what << " accepted";
      } catch (const ELayoutError& e) {
        EXPECT_STREQ(e.what(), c.error) << c.what;
      }
    });
  }
}

TEST(LayoutReader, APublishedMemberMissingFromTheLayoutIsAnError) {
  std::string text = kGood;
  // The length is taken from a copy of Box's three lines, so the erase stops right before the
  // form's own end.
  text.erase(text.find("  object Box"),
             std::string("  object Box: TCheckBox\n    TabOrder = 0\n  end\n").size());
  WithApplication([&] {
    TTestForm form(Application);
    EXPECT_THROW(
        {
          try {
            form.LoadLayout(text);
          } catch (const ELayoutError& e) {
            // Something absent has no line of its own, so the message gives the line of the form.
            EXPECT_STREQ(e.what(), "line 1: the layout has no component for Box");
            // Passes the exception on to EXPECT_THROW, which would otherwise report that nothing
            // was thrown. The outer check in turn catches a load that succeeds, where the message
            // is never compared.
            throw;
          }
        },
        ELayoutError);
  });
}

}  // namespace
