// For tests of the class layer: runs a body with the application object alive, as the program's
// own code runs, on a fresh in-memory window system.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <gtest/gtest.h>

#include "application.h"
#include "headless_driver.h"

template <class Body>
void WithApplication(Body body) {
  headless_backend::Reset();
  static Body* current;
  current = &body;
  ASSERT_EQ(RunProgram([] { (*current)(); }), 0);
  EXPECT_EQ(headless_backend::Stalled(), "");
}
