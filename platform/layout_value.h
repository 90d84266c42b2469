// One property value as written in a form layout, and the conversions the classes accept.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <stdexcept>
#include <string>
#include <vector>

#include "types.h"

// A layout that cannot be turned into a form. The message names the line and what is wrong.
class ELayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LayoutValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  long integer = 0;
  std::string text;                // string contents or the identifier
  std::vector<std::string> items;  // members of a set
  int line = 0;

  [[noreturn]] void Fail(const std::string& property, const std::string& why) const;
  int AsInt(const std::string& property) const;
  std::string AsString(const std::string& property) const;
  bool AsBool(const std::string& property) const;
  TColor AsColor(const std::string& property) const;
  int AsCharset(const std::string& property) const;
  // For a property whose one value the program supports (a border style, say): anything else
  // is refused.
  void ExpectIdentifier(const std::string& property, const std::string& only) const;
  // For a set of which the program supports no member (font styles): anything but [] is refused.
  void ExpectEmptySet(const std::string& property) const;
  // The name of a handler, for an On... property.
  const std::string& AsHandlerName(const std::string& property) const;
};
