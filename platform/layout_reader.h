// Turns a parsed layout into the components of a form.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include "layout_parser.h"

class TForm;

class LayoutReader {
 public:
  // Everything the layout names must exist: classes, published fields, properties, values and
  // handlers. The first that does not ends the read with an ELayoutError naming line and name.
  static void Apply(TForm& form, const LayoutObject& root);
};
