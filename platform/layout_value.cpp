/*
 * Converts parsed layout values to the types that properties need, or refuses them with an
 * ELayoutError. Each conversion tests the kind first, because the parser fills only the member
 * that belongs to it: integer, text or items. Refusals, including those from Lookup, go through
 * LayoutValue::Fail, which adds the line, the value and the property.
 */
#include "layout_value.h"

#include <climits>
#include <utility>

namespace {

// Compares names exactly, so true does not match True. A quoted 'True' is refused as well, since
// it is a String and not an Identifier.
template <class Enum, std::size_t N>
Enum Lookup(const LayoutValue& v, const std::string& property,
            const std::pair<const char*, Enum> (&names)[N]) {
  if (v.kind == LayoutValue::Kind::Identifier)
    for (const auto& [name, value] : names)
      if (v.text == name) return value;
  // Fail throws, so the function does not run off its end without a value.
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
  // The parser has only checked the range of long, which is wider than int on some platforms.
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

// The allowed name is appended to the property, because Fail puts the property last: "for property
// Position, which takes poDefaultPosOnly only".
void LayoutValue::ExpectIdentifier(const std::string& property, const std::string& only) const {
  if (kind != Kind::Identifier || text != only)
    Fail(property + ", which takes " + only + " only", "unknown value");
}

void LayoutValue::ExpectEmptySet(const std::string& property) const {
  if (kind != Kind::Set || !items.empty()) Fail(property, "expected the empty set [], not");
}

// Returns a reference into this value, so it must not outlive it. Whether such a handler exists is
// not checked here.
const std::string& LayoutValue::AsHandlerName(const std::string& property) const {
  if (kind != Kind::Identifier) Fail(property, "expected the name of a handler, not");
  return text;
}
