// How the layer runs the program's code for an event of the window system: whatever the handler
// throws ends the handler and is shown in the standard error box, and the backend that reported
// the event carries on as if the handler had returned. No exception ever crosses into a backend.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

// Shows the exception being handled in the standard error box; only for use inside a catch block.
// One that is not a std::exception is shown as an unknown error.
void ShowCurrentException() noexcept;

template <class F>
void DispatchEvent(F&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowCurrentException();
  }
}
