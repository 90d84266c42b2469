// The text form of a window layout:
//
//   object Form1: TForm1
//     Caption = 'Quorvel'
//     Font.Style = []
//     object Button1: TButton
//       Left = 262
//     end
//   end
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <string>
#include <string_view>
#include <vector>

#include "layout_value.h"

struct LayoutProperty {
  std::string name;
  LayoutValue value;
};

struct LayoutObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
};

// Throws ELayoutError naming the line for anything malformed. Nesting deeper than maxDepth
// objects (the form counts as 1) is refused rather than recursed into.
LayoutObject ParseLayout(std::string_view text, int maxDepth = 8);
