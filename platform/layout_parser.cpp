/*
 * Turns layout text into a tree of LayoutObject in one forward pass, by recursive descent.
 * Document reads the single root, Object reads a header line and then properties and nested
 * objects up to its end, and Value picks the kind from the first character. They share one
 * position and one line counter. Only SkipBlank moves past line breaks, so a property has to fit
 * on one line and the count stays right for error messages.
 */
#include "layout_parser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

class Parser {
 public:
  Parser(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  LayoutObject Document() {
    SkipBlank();
    if (AtEnd()) Fail("the layout is empty");
    LayoutObject root = Object(1);
    SkipBlank();
    if (!AtEnd()) Fail("unexpected text after the final 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw ELayoutError("line " + std::to_string(line_) + ": " + why);
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Gives '\0' at the end of the text, which none of the scanning loops accept, so they stop there
  // without a check of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Spaces and line breaks, counting lines; // comments run to the end of the line.
  void SkipBlank() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '\n') ++line_;
      // The comment is skipped up to its line break but not past it, so that the next round counts
      // the break.
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (!AtEnd() && Peek() != '\n') ++pos_;
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) return;
      ++pos_;
    }
  }
  void SkipSpaces() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') ++pos_;
  }
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  std::string Identifier(const char* what) {
    SkipSpaces();
    if (!IdentStart(Peek())) Fail(std::string("expected ") + what);
    const std::size_t start = pos_;
    while (IdentChar(Peek())) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  // Font.Name and the like.
  std::string DottedName() {
    std::string name = Identifier("a property name");
    while (Peek() == '.') {
      ++pos_;
      name += "." + Identifier("a property name after '.'");
    }
    return name;
  }
  void Expect(char c, const std::string& what) {
    SkipSpaces();
    if (Peek() != c) Fail("expected " + what);
    ++pos_;
  }
  // A trailing // comment is left where it is, for the next SkipBlank to pass over.
  void EndOfLine() {
    SkipSpaces();
    if (Peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') return;
    if (!AtEnd() && Peek() != '\n') Fail("unexpected text at the end of the line");
  }

  LayoutObject Object(int depth) {
    // Tested before the header is read, so endless nesting stops one level past the limit instead
    // of using up the stack.
    if (depth > maxDepth_)
      Fail("objects nested deeper than " + std::to_string(maxDepth_) + " levels");
    LayoutObject object;
    object.line = line_;
    if (Identifier("'object'") != "object") Fail("expected 'object'");
    object.name = Identifier("the object's name");
    Expect(':', "':' after the object's name");
    object.className = Identifier("the object's class");
    EndOfLine();
    for (;;) {
      SkipBlank();
      if (AtEnd()) {
        // Names the line where the object opens; the line where the text ran out would not show
        // which object lacks its end.
        line_ = object.line;
        Fail("object " + object.name + " is not closed by 'end'");
      }
      // The first word decides what follows, so neither end nor object can name a property. A
      // nested object reads its own header, which is why the position goes back to the start of
      // the word.
      const std::size_t save = pos_;
      const int saveLine = line_;
      const std::string word = DottedName();
      if (word == "end") {
        EndOfLine();
        return object;
      }
      if (word == "object") {
        pos_ = save;
        line_ = saveLine;
        object.children.push_back(Object(depth + 1));
        continue;
      }
      LayoutProperty property{word, {}};
      Expect('=', "'=' after " + word);
      property.value = Value();
      EndOfLine();
      object.properties.push_back(std::move(property));
    }
  }

  LayoutValue Value() {
    SkipSpaces();
    LayoutValue v;
    v.line = line_;
    const char c = Peek();
    if (c == '\'') {
      v.kind = LayoutValue::Kind::String;
      v.text = QuotedString();
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      v.kind = LayoutValue::Kind::Integer;
      v.integer = Number();
    } else if (c == '[') {
      v.kind = LayoutValue::Kind::Set;
      ++pos_;
      SkipSpaces();
      // An empty set is fine, but a comma needs a member after it: [fsBold,] is refused.
      if (Peek() != ']') {
        for (;;) {
          v.items.push_back(Identifier("a set member"));
          SkipSpaces();
          if (Peek() == ']') break;
          Expect(',', "',' or ']' in a set");
        }
      }
      ++pos_;
    } else if (IdentStart(c)) {
      v.kind = LayoutValue::Kind::Identifier;
      v.text = Identifier("a value");
    } else {
      Fail("expected a value");
    }
    return v;
  }

  std::string QuotedString() {
    std::string out;
    ++pos_;
    for (;;) {
      if (AtEnd() || Peek() == '\n') Fail("string is not closed by a quote");
      const char c = text_[pos_++];
      // In 'It''s' the quote after It is followed by another, so one quote is added and reading
      // goes on; the quote after s has none behind it and ends the string.
      if (c != '\'') {
        out += c;
      } else if (Peek() == '\'') {  // '' stands for one quote
        out += '\'';
        ++pos_;
      } else {
        return out;
      }
    }
  }

  // Takes letters along with the digits, so that 12x is reported whole and not as 12 with stray
  // text behind it.
  long Number() {
    const std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    while (IdentChar(Peek())) ++pos_;
    const std::string token(text_.substr(start, pos_ - start));
    // strtol leaves errno alone on success, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    if (token == "-" || *end != '\0') Fail("'" + token + "' is not a number");
    if (errno == ERANGE) Fail("number " + token + " is out of range");
    return value;
  }

  std::string_view text_;
  int maxDepth_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

LayoutObject ParseLayout(std::string_view text, int maxDepth) {
  return Parser(text, maxDepth).Document();
}
