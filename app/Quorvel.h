#pragma once

// The program's start-up and message loop, run through RunProgram.
void QuorvelMain();
