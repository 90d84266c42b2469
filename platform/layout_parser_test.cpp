/*
 * Checks the parser on one layout that holds each kind of value, on a table of malformed texts and
 * on extreme nesting. The table compares whole messages, so the wording and the line number are
 * both part of what callers can rely on.
 */
#include "layout_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutParser, ReadsNestedObjectsAndEveryKindOfValue) {
  const LayoutObject root = ParseLayout(
      "object Form1: TForm1\n"
      "  Caption = 'It''s'\n"
      "  Font.Height = -11\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "  Empty = []\n"
      "  // a comment\n"
      "  KeyPreview = True\n"
      "  object Button1: TButton\n"
      "    Left = 262\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  ASSERT_EQ(root.properties.size(), 5u);
  EXPECT_EQ(root.properties[0].value.text, "It's");
  EXPECT_EQ(root.properties[1].name, "Font.Height");
  EXPECT_EQ(root.properties[1].value.integer, -11);
  EXPECT_EQ(root.properties[2].value.items, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(root.properties[3].value.items.empty());
  EXPECT_EQ(root.properties[4].value.kind, LayoutValue::Kind::Identifier);
  EXPECT_EQ(root.properties[4].value.line, 7);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].line, 8);
  EXPECT_EQ(root.children[0].properties[0].value.integer, 262);
}

TEST(LayoutParser, MalformedTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The reported line is where the mistake can be found: an object without its end gives its
  // opening line, 1, and an open string gives the line it starts on, 2. The long run of nines is
  // too big even for a 64-bit long.
  const Case cases[] = {
      {"", "line 1: the layout is empty"},
      {"object Form1: TForm1\n  Caption = 'x'\n", "line 1: object Form1 is not closed by 'end'"},
      {"object Form1: TForm1\n  Caption = 'x\nend\n", "line 2: string is not closed by a quote"},
      {"object Form1: TForm1\n  Left = 12x\nend\n", "line 2: '12x' is not a number"},
      {"object Form1: TForm1\n  Left = 99999999999999999999\nend\n",
       "line 2: number 99999999999999999999 is out of range"},
      {"object Form1 TForm1\nend\n", "line 1: expected ':' after the object's name"},
      {"object Form1: TForm1\n  Left 1\nend\n", "line 2: expected '=' after Left"},
      {"object Form1: TForm1\n  Left = \nend\n", "line 2: expected a value"},
      {"object Form1: TForm1\n  Left = 1 2\nend\n",
       "line 2: unexpected text at the end of the line"},
      {"object Form1: TForm1\nend\nend\n", "line 3: unexpected text after the final 'end'"},
      {"thing Form1: TForm1\nend\n", "line 1: expected 'object'"},
      {"object A: T\n object B: T\n  object C: T\n  end\n end\nend\n",
       "line 3: objects nested deeper than 2 levels"},
  };
  for (const Case& c : cases) {
    try {
      ParseLayout(c.text, 2);
      // Without this, a text that parses would pass unnoticed; the loop still goes on to the other
      // cases.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ELayoutError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

// With the default limit of 8 the parse ends at the ninth object, long before the missing ends
// could matter.
TEST(LayoutParser, DeepNestingIsRefusedNotRecursedInto) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "object A: T\n";
  EXPECT_THROW(ParseLayout(text), ELayoutError);
}

}  // namespace
