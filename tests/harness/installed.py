"""The installed program seen from outside, as a user meets it: its window on a display, START,
a frame of the spin exactly as the closed-form frames give it, Esc, then a close that ends it
with status 0. The release tests run it on the release's .deb wherever they install it, and the
source package's autopkgtest (debian/tests) on the .deb it is given."""

import time

from harness.form_layout import START


def see_it_animate(test, session, argv):
    """Starts argv on session's display and checks it as above; test is the unittest.TestCase."""
    app = session.launch(argv)
    app.wait_window("Quorvel")
    app.focus()
    time.sleep(0.3)
    app.click(*START)
    match = app.wait_frame(block=2, accept=lambda m: m.ok and m.setting == "spin")
    test.assertTrue(match.ok, match.line)
    app.key("Escape")
    time.sleep(0.3)
    app.request_close()
    test.assertEqual(app.wait_exit(), 0, app.output())
