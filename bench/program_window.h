// The program's own start-up (app/Quorvel.cpp) up to where its message loop would begin, with the
// window shown and its first paints done: for the harnesses, which then drive the real form
// themselves.
#pragma once

#include "Quorvel.h"
#include "Unit1.h"

inline void StartProgramWindow() {
  StartQuorvel();
  Form1->Show();
  for (int i = 0; i < 30; ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
}
