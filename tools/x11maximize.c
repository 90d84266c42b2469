/* x11maximize: asks the window manager to maximise a top-level window or to restore it, the way a
 * task bar or pager does: the EWMH ClientMessage _NET_WM_STATE to the root window, adding or
 * removing both _NET_WM_STATE_MAXIMIZED_HORZ and _VERT. The window manager decides; one that does
 * not allow the window to be maximised leaves it as it is.
 *
 *   x11maximize WINDOW on|off   (decimal or 0x-prefixed id; the display comes from $DISPLAY)
 *
 * Exit status: 0 sent, 2 usage or X error. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

#include "x11_client_lib.h"

int main(int argc, char** argv) {
  Display* display;
  Window window;
  XEvent event;
  int on;

  if (argc != 3 || (strcmp(argv[2], "on") != 0 && strcmp(argv[2], "off") != 0)) {
    fprintf(stderr, "usage: x11maximize WINDOW on|off\n");
    return 2;
  }
  on = strcmp(argv[2], "on") == 0;
  display = OpenClient("x11maximize", argv[1], &window);
  if (display == NULL) return 2;

  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.send_event = True;
  event.xclient.display = display;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0; /* _NET_WM_STATE_ADD or _REMOVE */
  event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  event.xclient.data.l[2] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  event.xclient.data.l[3] = 2; /* from a pager: the user asked for it */
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return xError ? 2 : 0;
}
