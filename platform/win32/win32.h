// What the two halves of the Win32 backend share.
//  [x] windows.h behind our own headers, with the names it would break put right
//  [x] UTF-8 to UTF-16 for every string handed to a wide API
//  [x] colours and fonts of the class layer as GDI sees them
//  [x] the form window class and the key routing the message loop asks for
#pragma once

#include <string>

#include "native.h"
#include "types.h"

// After our headers: wingdi.h makes DEFAULT_CHARSET a macro, which types.h uses as a name.
#include <windows.h>

// windows.h spells FindResource as FindResourceW, which would rename native::FindResource.
#undef FindResource

namespace win32 {

std::wstring Widen(const std::string& text);

// A plain 0x00BBGGRR colour is a COLORREF already; a system colour carries its COLOR_* index.
COLORREF Resolve(TColor color);
// Never null: when the font cannot be made, the stock GUI font stands in.
HFONT MakeFont(const TFontSpec& font);

void RegisterFormClass();
void UnregisterFormClass();
// The main form's window, or null before there is one.
HWND MainWindow();

// Keyboard handling done before a message is translated and dispatched: the form sees every
// character first, and Tab walks the tab order. Returns true when msg was used up here.
bool PreTranslate(MSG& msg);

}  // namespace win32
