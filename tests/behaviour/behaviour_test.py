"""What the program does, the same on every build: one case a method, run through a driver
(tests/harness/driver.py) that starts the build, clicks, types and reads its picture through the
frame matcher. CTest runs every case on every driver tests/behaviour/drivers.txt lists for the
preset, each as a test of its own; a case a build cannot do is skipped there with its reason.

    QUORVEL_DRIVER=qt_x11 python3 tests/behaviour/behaviour_test.py -v Behaviour.test_close_while_idle

Nothing here asserts on wall-clock time: what the program did is counted in frames, and "still"
is judged against the frame period measured in the same case (harness.frames).
"""

import signal
import sys
import unittest

from harness.driver import CLOSE, CONTROLS, FAIL, POINTER, READER, ROLES, Unavailable, load
from harness.form_layout import CLIENT
from harness.frames import FrameMatch, Frames, until

# Frames a run shows; only the low six bits of its counter choose the picture.
CYCLE = 64
# Frames that a run goes on for at most once a click has reached it: it takes every waiting click
# between two frames, so counted in frames this holds however slow the machine.
TAKEN_WITHIN = 12


# The bitmap operations of a run, as the fault hook counts them: its work picture made and sized
# (width, then height) before the first frame, then for each frame its copy made and filled.
RUN_OPERATIONS = 3
FRAME_OPERATIONS = 2


def frames_before_failure(nth: int) -> int:
    """Frames a run shows when its nth bitmap operation fails."""
    return max(0, (nth - 1 - RUN_OPERATIONS) // FRAME_OPERATIONS)


def counters(m: FrameMatch) -> set:
    """The counters whose frames draw this picture in its motion (a few pictures repeat)."""
    return {c for c, s in ((m.counter, m.setting), *m.also) if s == m.setting}


def ahead(later: FrameMatch, earlier: FrameMatch) -> int:
    """How many frames ``later`` is past ``earlier`` in one run, modulo the cycle, at the least."""
    return min((b - a) % CYCLE for a in counters(earlier) for b in counters(later))


class Behaviour(unittest.TestCase):
    def setUp(self):
        self.program = load()
        self.addCleanup(self.program.close)
        self.frames = Frames(self.program.frame)

    def needs(self, capability):
        if capability in self.program.cannot:
            self.skipTest(f"{self.program.name}: {self.program.cannot[capability]}")

    def start(self, **how):
        try:
            self.program.start(**how)
        except Unavailable as e:
            self.skipTest(f"{self.program.name}: {e}")

    def run_spin(self) -> FrameMatch:
        """START, with the focus on it, and the spin frames it shows."""
        self.program.key("space")
        return self.frames.wait_setting("spin")

    def assert_begins_again(self, since: FrameMatch) -> FrameMatch:
        """After a START: the frames begin again before ``since``, rather than go on from it.
        The frames the program may draw before it is counted from the first picture seen once the
        click is in, not from ``since``: how long a driver takes to deliver a click is no business of
        the program's."""
        clicked = self.frames.wait(lambda m: m.ok, "a frame once START was clicked")
        m = self.frames.wait(lambda m: m.ok and (min(counters(m)) < since.counter or ahead(m, clicked) >= TAKEN_WITHIN),
                             "the first frames again, or frames going on")
        self.assertLess(min(counters(m)), since.counter, f"went on from {since.line} to {m.line}")
        return m

    def at_counter(self, low, high) -> FrameMatch:
        """Waits for a frame whose counter is in [low, high)."""
        return self.frames.wait(lambda m: m.ok and low <= m.counter < high, f"a frame {low} to {high - 1}")

    # --- the window ---------------------------------------------------------------------------

    def test_window_as_laid_out(self):
        self.start()
        self.assertEqual(self.program.client_size(), CLIENT)
        # Before START the image area shows no frame, and nothing changes in it.
        self.frames.assert_still(shown=False)

    def test_each_control_is_where_the_layout_has_it(self):
        # A click at each control's place does what that control does; clicks that are keys
        # reach a control by its tab order (test_tab_and_space), not by its place.
        self.needs(POINTER)
        self.start()
        self.program.click("START")
        self.frames.wait_setting("spin")
        self.program.click("Zoomer")
        self.frames.wait_setting("zoomer")
        self.program.click("Zoomer")
        self.program.click("Stretch")
        self.frames.wait_setting("stretch")

    def test_screen_reader_finds_window_picture_and_controls(self):
        self.needs(READER)
        self.start(reader=True)
        wanted = [("window", "Quorvel"), ("image", "Checkerboard, not animating"), ("button", "START"),
                  ("checkbox", "Zoomer"), ("checkbox", "Stretch")]
        roles = {role for role, _ in wanted}
        # Where the reader cannot tell the controls' roles as the system's readers would, they are
        # found by their names alone, and the log says why.
        by_name = ROLES in self.program.cannot
        if by_name:
            print(f"{self.program.name}: the controls' roles not checked: {self.program.cannot[ROLES]}",
                  file=sys.stderr)
            wanted = [("control", name) if name in CONTROLS else (role, name) for role, name in wanted]

        def found():
            return [("control", n.name) if by_name and n.name in CONTROLS else (n.role, n.name)
                    for n in self.program.reader() if n.role in roles or (by_name and n.name in CONTROLS)]

        self.assertEqual(found(), wanted)
        # The picture's name says whether it animates; a reader hears of a change a moment later.
        self.run_spin()
        animating = [("image", "Checkerboard, animating") if role == "image" else (role, name)
                     for role, name in wanted]
        until(lambda: found() == animating, f"the reader to find {animating}")
        self.program.key("Escape")
        self.frames.assert_still()
        until(lambda: found() == wanted, f"the reader to find {wanted} again")

    # --- START and Esc ------------------------------------------------------------------------

    def test_start_shows_exact_spin_frames_that_change(self):
        self.start()
        self.program.click("START")
        self.frames.wait_setting("spin", frames=8)

    def test_escape_stops_whichever_control_has_the_focus(self):
        # Tabs from START to the control, and back; the focus moves by keys alone, so no box
        # changes on the way. Started outside the subtests: a driver that cannot start skips the
        # whole case, where a skip inside the first would leave the others to run on nothing.
        self.start()
        for control, tabs in (("START", 0), ("Zoomer", 1), ("Stretch", 2)):
            with self.subTest(focus=control):
                self.run_spin()
                self.program.key(*["Tab"] * tabs, "Escape")
                self.frames.assert_still()
                self.program.key(*["shift+Tab"] * tabs)
        # Esc while idle changes nothing; START runs again.
        self.program.key("Escape")
        self.frames.assert_still()
        self.run_spin()

    def test_escape_before_any_start_changes_nothing(self):
        self.start()
        self.program.key("Escape")
        self.frames.assert_still(shown=False)
        self.run_spin()

    def test_stop_and_start_again_begins_at_the_first_frame(self):
        self.start()
        self.run_spin()
        self.at_counter(28, 36)
        self.program.key("Escape")
        stopped = self.frames.assert_still()
        self.program.click("START")
        # Going on would show frames past the one it stopped at; starting again, frames before it.
        self.assert_begins_again(stopped)

    def test_start_twice_then_one_escape_ends_both(self):
        self.start()
        self.run_spin()
        # Far from wrapping round, so the first frames after the second START can only be the
        # inner run's first ones.
        outer = self.at_counter(16, 32)
        self.program.click("START")
        inner = self.assert_begins_again(outer)
        self.frames.follow("spin", inner, 4)
        self.program.key("Escape")
        self.frames.assert_still()
        self.run_spin()

    def test_a_burst_of_starts_keeps_running_and_one_escape_ends_it(self):
        self.start(small_stack=True)
        self.run_spin()
        self.program.click("START", times=self.program.burst)
        # Runs nest one a frame up to the program's limit; past it a START begins again at once.
        self.assertTrue(self.program.running(), self.program.output())
        self.frames.wait_setting("spin", frames=8)
        self.assertTrue(self.program.running(), self.program.output())
        outer = self.at_counter(28, 36)
        self.program.click("START")
        self.assert_begins_again(outer)
        self.program.key("Escape")
        self.frames.assert_still()
        self.assertTrue(self.program.running(), self.program.output())

    # --- keys ---------------------------------------------------------------------------------

    def test_other_keys_do_nothing(self):
        self.start()
        keys = ("a", "q", "x", "1", "BackSpace", "Delete")
        # Idle: nothing starts.
        self.program.key(*keys)
        self.frames.assert_still(shown=False)
        # Running: it goes on with the same motion.
        last = self.run_spin()
        self.program.key(*keys)
        self.program.type("aqz")
        self.frames.follow("spin", self.frames.changed(last), 6)
        self.program.key("Escape")
        self.frames.assert_still()

    def test_tab_and_space(self):
        self.start()
        # (keys, the motion the boxes select afterwards); START has the focus at first.
        steps = [
            (["space"], "spin"),              # START
            (["Tab", "space"], "zoomer"),     # Zoomer
            (["Tab", "space"], "spin"),       # Stretch while Zoomer is checked: both unchecked
            (["shift+Tab", "space"], "zoomer"),  # back to Zoomer
            (["shift+Tab"], "zoomer"),        # to START: a Tab alone changes nothing
            (["space"], "zoomer"),            # START again, the box as it was
        ]
        for i, (keys, motion) in enumerate(steps):
            with self.subTest(step=i, keys=" ".join(keys)):
                self.program.key(*keys)
                self.frames.wait_setting(motion)
        self.program.key("Escape")
        self.frames.assert_still()

    # --- the boxes ----------------------------------------------------------------------------

    def test_boxes_switch_the_motion_and_both_unchecked_chain(self):
        self.start()
        self.program.click("START")
        self.frames.wait_setting("spin")
        # Each click, then the motion the two boxes select. Checking one box while the other is
        # checked leaves both unchecked; a second click then checks it.
        steps = [
            ("Zoomer", "zoomer"),   # Zoomer on, Stretch stays off
            ("Zoomer", "spin"),     # Zoomer off
            ("Stretch", "stretch"),
            ("Zoomer", "spin"),     # Zoomer while Stretch is on: both off
            ("Zoomer", "zoomer"),
            ("Stretch", "spin"),    # Stretch while Zoomer is on: both off
            ("Stretch", "stretch"),
        ]
        for i, (box, motion) in enumerate(steps):
            with self.subTest(step=i, box=box, motion=motion):
                self.program.click(box)
                self.frames.wait_setting(motion)

    def test_a_switch_mid_run_takes_effect_from_the_next_frame(self):
        self.start()
        self.run_spin()
        for box, motion in (("Zoomer", "zoomer"), ("Zoomer", "spin"), ("Stretch", "stretch")):
            with self.subTest(box=box, motion=motion):
                self.at_counter(16, 32)
                self.program.click(box)
                # Counted from the first picture once the click is in: no picture of the old
                # motion may come TAKEN_WITHIN frames or more after it. Pictures are read as fast
                # as the driver can, which on a loaded machine is not every frame, so the first
                # one seen of the new motion may be later than the first drawn: only the old
                # motion seen counts against the program.
                clicked = self.frames.wait(lambda m: m.ok, "a frame once the box was clicked")
                last_old = clicked

                def new_motion(m: FrameMatch) -> bool:
                    nonlocal last_old
                    if m.ok and motion not in m.settings():
                        last_old = m
                    return m.settings() == {motion}

                first = self.frames.wait(new_motion, f"a {motion} frame")
                self.assertLess(ahead(last_old, clicked), TAKEN_WITHIN,
                                f"{clicked.line}, then still {last_old.line}, then {first.line}")
                # And every frame from then on is of the new motion, the same run going on.
                self.frames.follow(motion, first, 6)

    # --- closing ------------------------------------------------------------------------------

    def test_close_request_during_a_run_waits_for_escape(self):
        self.needs(CLOSE)
        self.start()
        last = self.run_spin()
        self.program.request_close()
        # Twenty frames later it still runs; a close would have ended it by now.
        self.frames.follow("spin", last, 20)
        self.assertTrue(self.program.running(), "the program ended while the animation ran")
        self.program.key("Escape")
        self.assertEqual(self.program.wait_exit(30), 0, self.program.output())

    def test_close_while_idle(self):
        self.needs(CLOSE)
        self.start()
        self.program.request_close()
        self.assertEqual(self.program.wait_exit(30), 0, self.program.output())

    # --- failure ------------------------------------------------------------------------------

    def test_injected_failure_shows_the_error_box_and_it_goes_on(self):
        self.needs(FAIL)
        self.start()
        # (the bitmap operation that fails, counted from START; runs already going when it starts)
        cases = [(1, 0), (3, 0), (9, 0), (1, 2), (9, 2)]
        for nth, outer in cases:
            with self.subTest(nth=nth, outer=outer):
                for _ in range(outer):
                    self.program.click("START")
                    self.frames.wait(lambda m: m.ok and m.counter >= 2, "frames of an outer run")
                before = self.frames.read()  # still: nothing ran yet, or the last subtest stopped it
                self.program.click_start_failing(nth)
                box = until(self.program.error_box, "the error box")
                self.assertEqual(box, "Out of system resources")
                self.program.dismiss_error()
                until(lambda: self.program.error_box() is None, "the error box to close")
                if outer:
                    # The outer runs go on after the failed one, until Esc.
                    self.frames.follow("spin", self.frames.changed(self.frames.read()), 4)
                    self.program.key("Escape")
                    self.frames.assert_still()
                else:
                    # Judged by the picture since the click: the failed run showed the frames whose
                    # copies it made before the failure, the last of them still on show; none, and
                    # the picture is as it was before the click.
                    shown = frames_before_failure(nth)
                    after = self.frames.assert_still(shown=bool(shown) or before.ok)
                    if shown:
                        self.assertTrue(after.shows(shown - 1, "spin"),
                                        f"{shown} frame(s) before the failure, the last on show; saw {after.line}")
                    else:
                        self.assertEqual(after.line, before.line, "a frame of the failed run")
                self.program.click("START")
                self.frames.wait_setting("spin")
                self.program.key("Escape")
                self.frames.assert_still()


if __name__ == "__main__":
    # A case stopped from outside (CTest's timeout) still ends what its driver started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main()
