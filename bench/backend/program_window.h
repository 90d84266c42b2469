// The program's own start-up up to where its message loop would begin, with the window shown and
// its first paints done: for the harnesses, which then drive the real form themselves.
#pragma once

#include "Unit1.h"

inline void StartProgramWindow() {
  Application->Initialize();
  Application->SetTitle("Quorvel");
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  Form1->Show();
  for (int i = 0; i < 30; ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
}
