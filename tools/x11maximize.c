/* x11maximize: asks the window manager to maximise a top-level window or to restore it, the way a
 * task bar or pager does: the EWMH ClientMessage _NET_WM_STATE to the root window, adding or
 * removing both _NET_WM_STATE_MAXIMIZED_HORZ and _VERT. The window manager decides; one that does
 * not allow the window to be maximised leaves it as it is.
 *
 *   x11maximize WINDOW on|off   (decimal or 0x-prefixed id; the display comes from $DISPLAY)
 *
 * Exit status: 0 sent, 2 usage or X error. */
#include <X11/Xlib.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int xError = 0;

static int OnXError(Display* display, XErrorEvent* event) {
  char text[256];
  XGetErrorText(display, event->error_code, text, sizeof text);
  fprintf(stderr, "x11maximize: X error: %s\n", text);
  xError = 1;
  return 0;
}

int main(int argc, char** argv) {
  Display* display;
  Window window;
  char* end;
  XEvent event;
  int on;

  if (argc != 3 || (strcmp(argv[2], "on") != 0 && strcmp(argv[2], "off") != 0)) {
    fprintf(stderr, "usage: x11maximize WINDOW on|off\n");
    return 2;
  }
  on = strcmp(argv[2], "on") == 0;
  errno = 0;
  window = (Window)strtoul(argv[1], &end, 0);
  if (errno != 0 || *end != '\0' || window == 0) {
    fprintf(stderr, "x11maximize: bad window id %s\n", argv[1]);
    return 2;
  }
  display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11maximize: cannot open display %s\n", XDisplayName(NULL));
    return 2;
  }
  XSetErrorHandler(OnXError);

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
