"""What the Python tests and the scripts that look at the real program share, one module each:

    harness.frames       the screenshot, the frame matcher and the waits on what it reads
    harness.driver       what the behaviour suite (tests/behaviour) sees of a build; its drivers,
                         one module each, in harness.drivers
    harness.x11          the program on a private X server (Xvfb), with eyes and hands for it
    harness.form_layout  places in the window, read from the layout every build embeds
    harness.wine_prefix  a Wine prefix of its own for each Windows program under test
    harness.browser      headless Chromium driven over the DevTools protocol, a file server
    harness.screenshot   the screenshots in docs/, taken of the running program
    harness.release      the release's files, as the release tests find them
    harness.cases        a suite's cases as CTest registers them, and the check that it did

The build puts tests/ (this package) and tools/ on PYTHONPATH for every test it runs;
scripts/python.sh does the same for a command run by hand.
"""
