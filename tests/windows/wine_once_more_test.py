"""tests/harness/wine_once_more.py, fed a stand-in for Wine: a program that writes a GoogleTest
report of its choosing and then ends as told, a Unix signal's death included, run after run."""

import json
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

from harness import wine_once_more

PASSING = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="0" disabled="0" errors="0" name="AllTests">
  <testsuite name="MotionTablesTest" tests="1" failures="0" disabled="0" skipped="0" errors="0">
    <testcase name="EveryEntryMatchesTheClosedForm" status="run" result="completed" classname="MotionTablesTest" />
  </testsuite>
</testsuites>
"""
FAILING = PASSING.replace('failures="0" disabled', 'failures="1" disabled', 2).replace(
    'classname="MotionTablesTest" />',
    'classname="MotionTablesTest"><failure message="entry 3" type="" /></testcase>')
# Cut off where a crash in the middle of writing it would leave it.
TRUNCATED = PASSING[:PASSING.index("<testcase")]

# Each run takes the next of the plan's steps: [report or None, how it ends]; an end is an exit
# status or "SIGSEGV" / "SIGBUS".
STAND_IN = textwrap.dedent("""\
    import json, os, resource, signal, sys
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a crash on purpose leaves no core file
    plan_file, report = sys.argv[1], sys.argv[2].split("xml:Z:", 1)[1]
    plan = json.loads(open(plan_file).read())
    text, end = plan.pop(0)
    open(plan_file, "w").write(json.dumps(plan))
    print("[  PASSED  ] 1 test.\\r")
    sys.stdout.flush()
    if text is not None:
        open(report, "w").write(text)
    if isinstance(end, str):
        signal.signal(getattr(signal, end), signal.SIG_DFL)
        os.kill(os.getpid(), getattr(signal, end))
    sys.exit(end)
""")


class WineOnceMore(unittest.TestCase):
    def judge(self, plan):
        """Runs the judge on the stand-in; its status, its output, its messages, and the runs."""
        with tempfile.TemporaryDirectory() as work:
            work = Path(work)
            (work / "stand_in.py").write_text(STAND_IN)
            (work / "plan.json").write_text(json.dumps(plan))
            report = work / "reports" / "case.xml"
            done = subprocess.run(
                [sys.executable, wine_once_more.__file__, str(report), sys.executable,
                 str(work / "stand_in.py"), str(work / "plan.json"), f"--gtest_output=xml:{report}"],
                capture_output=True, timeout=120, cwd=work)
            runs = len(plan) - len(json.loads((work / "plan.json").read_text()))
            return done.returncode, done.stdout, done.stderr.decode(), runs

    def test_crash_after_a_complete_passing_report_runs_once_more_and_says_so(self):
        status, out, err, runs = self.judge([[PASSING, "SIGSEGV"], [PASSING, 0]])
        self.assertEqual((status, runs), (0, 2), err)
        self.assertIn("SIGSEGV (signal 11) of Wine's Unix process", err)
        self.assertIn("after the program's complete report (1 test, all passed)", err)
        self.assertIn("running it once more", err)
        self.assertEqual(out, b"[  PASSED  ] 1 test.\n" * 2)

    def test_a_run_that_ends_by_itself_is_run_once(self):
        for step, expected in ([PASSING, 0], 0), ([FAILING, 1], 1):
            with self.subTest(end=step[1]):
                status, _, err, runs = self.judge([step, [PASSING, 0]])
                self.assertEqual((status, runs, err), (expected, 1, ""))

    def test_a_second_crash_fails(self):
        status, _, err, runs = self.judge([[PASSING, "SIGSEGV"], [PASSING, "SIGBUS"], [PASSING, 0]])
        self.assertEqual((status, runs), (128 + 7, 2), err)
        self.assertIn("SIGBUS (signal 7)", err)
        self.assertIn("a second crash fails", err)

    def test_every_other_failure_fails_on_its_first_run(self):
        cases = [
            ("a crash after a failing report", [FAILING, "SIGSEGV"], 128 + 11),
            ("a crash with no report", [None, "SIGSEGV"], 128 + 11),
            ("a crash while the report was being written", [TRUNCATED, "SIGSEGV"], 128 + 11),
            # An exit status that a signal's death would give in a shell, from the program itself.
            ("the program's own status 139 after a passing report", [PASSING, 139], 139),
        ]
        for what, step, expected in cases:
            with self.subTest(what):
                status, _, err, runs = self.judge([step, [PASSING, 0]])
                self.assertEqual((status, runs), (expected, 1), err)
                self.assertNotIn("once more", err)

    def test_a_report_left_by_an_earlier_run_proves_nothing(self):
        with tempfile.TemporaryDirectory() as work:
            report = Path(work) / "case.xml"
            report.write_text(PASSING)
            crash = [sys.executable, "-c", "import os, resource, signal; resource.setrlimit(resource.RLIMIT_CORE,"
                     " (0, 0)); os.kill(os.getpid(), signal.SIGSEGV)"]
            status = subprocess.run([sys.executable, wine_once_more.__file__, str(report), *crash,
                                     f"--gtest_output=xml:{report}"], capture_output=True, text=True,
                                    timeout=120, cwd=work)
            self.assertEqual(status.returncode, 128 + 11, status.stderr)
            self.assertNotIn("once more", status.stderr)


if __name__ == "__main__":
    unittest.main()
