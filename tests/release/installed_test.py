"""The installed program (QUORVEL_PROGRAM, /usr/bin/quorvel by default) on a private Xvfb: the
source package's autopkgtest (debian/tests/animates) runs it against the .deb it installed.

    QUORVEL_TOOLS_DIR=TOOLS python3 -m unittest -v installed_test
"""

import os
import unittest

from harness.installed import see_it_animate
from harness.x11 import Session


class Installed(unittest.TestCase):
    def test_opens_its_window_animates_stops_and_closes(self):
        with Session() as session:
            see_it_animate(self, session, [os.environ.get("QUORVEL_PROGRAM", "/usr/bin/quorvel")])


if __name__ == "__main__":
    unittest.main()
