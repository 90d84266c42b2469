#include "layout_value.h"

#include <climits>
#include <utility>

namespace {

template <class Enum, std::size_t N>
Enum Lookup(const LayoutValue& v, const std::string& property,
            const std::pair<const char*, Enum> (&names)[N]) {
  if (v.kind == LayoutValue::Kind::Identifier)
    for (const auto& [name, value] : names)
      if (v.text == name) return value;
  v.Fail(property, "unknown value");
}

std::string Describe(const LayoutValue& v) {
  switch (v.kind) {
    case LayoutValue::Kind::Integer:
      return std::to_string(v.integer);
    case LayoutValue::Kind::String:
      return "'" + v.text + "'";
    case LayoutValue::Kind::Identifier:
      return v.text;
    case LayoutValue::Kind::Set:
      break;
  }
  std::string out = "[";
  for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? ", " : "") + v.items[i];
  return out + "]";
}

}  // namespace

void LayoutValue::Fail(const std::string& property, const std::string& why) const {
  throw ELayoutError("line " + std::to_string(line) + ": " + why + " " + Describe(*this) +
                     " for property " + property);
}

int LayoutValue::AsInt(const std::string& property) const {
  if (kind != Kind::Integer) Fail(property, "expected a number, not");
  if (integer < INT_MIN || integer > INT_MAX) Fail(property, "number out of range:");
  return static_cast<int>(integer);
}

std::string LayoutValue::AsString(const std::string& property) const {
  if (kind != Kind::String) Fail(property, "expected a quoted string, not");
  return text;
}

bool LayoutValue::AsBool(const std::string& property) const {
  static const std::pair<const char*, bool> names[] = {{"True", true}, {"False", false}};
  return Lookup(*this, property, names);
}

TColor LayoutValue::AsColor(const std::string& property) const {
  if (kind == Kind::Integer) return static_cast<TColor>(AsInt(property));
  static const std::pair<const char*, TColor> names[] = {{"clBtnFace", clBtnFace},
                                                         {"clWindowText", clWindowText},
                                                         {"clBlack", clBlack},
                                                         {"clWhite", clWhite}};
  return Lookup(*this, property, names);
}

int LayoutValue::AsCharset(const std::string& property) const {
  if (kind == Kind::Integer) return AsInt(property);
  static const std::pair<const char*, int> names[] = {{"DEFAULT_CHARSET", DEFAULT_CHARSET}};
  return Lookup(*this, property, names);
}

TFontStyles LayoutValue::AsFontStyles(const std::string& property) const {
  if (kind != Kind::Set) Fail(property, "expected a set such as [fsBold], not");
  TFontStyles styles;
  for (const std::string& item : items) {
    if (item == "fsBold") styles.bold = true;
    else if (item == "fsItalic") styles.italic = true;
    else if (item == "fsUnderline") styles.underline = true;
    else if (item == "fsStrikeOut") styles.strikeOut = true;
    else Fail(property, "unknown font style " + item + " in");
  }
  return styles;
}

TFormBorderStyle LayoutValue::AsBorderStyle(const std::string& property) const {
  static const std::pair<const char*, TFormBorderStyle> names[] = {
      {"bsNone", TFormBorderStyle::bsNone},
      {"bsSingle", TFormBorderStyle::bsSingle},
      {"bsSizeable", TFormBorderStyle::bsSizeable},
      {"bsDialog", TFormBorderStyle::bsDialog}};
  return Lookup(*this, property, names);
}

TPosition LayoutValue::AsPosition(const std::string& property) const {
  static const std::pair<const char*, TPosition> names[] = {
      {"poDesigned", TPosition::poDesigned},
      {"poDefault", TPosition::poDefault},
      {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
      {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
      {"poScreenCenter", TPosition::poScreenCenter}};
  return Lookup(*this, property, names);
}

const std::string& LayoutValue::AsHandlerName(const std::string& property) const {
  if (kind != Kind::Identifier) Fail(property, "expected the name of a handler, not");
  return text;
}
