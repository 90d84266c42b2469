#pragma once

// The program's start-up: the application made ready and Form1 created from its layout, not yet
// shown. Harnesses that drive the window themselves start the program with this alone.
void StartQuorvel();
// The whole program, run through RunProgram: StartQuorvel, then the message loop until the
// application is asked to end.
void QuorvelMain();
