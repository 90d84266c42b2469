"""The screenshots in docs/, each of the running program caught showing spin frame 12, so that the
same commit always gives the same picture:

    python3 -m harness.screenshot linux OUT.png            build/linux/quorvel on a private Xvfb
    python3 -m harness.screenshot wine OUT.png EXE         quorvel.exe under Wine, its own frame
    python3 -m harness.screenshot web OUT.png PHONE.png    the page in headless Chromium

from the repository's top folder, through scripts/screenshot*.sh, which build what is missing.
"""

import subprocess
import sys
import time
from pathlib import Path

from harness.frames import Screenshot, framematch
from harness.x11 import Session

FRAME = 12


def catch(shoot, match):
    """Screenshots (shoot()) until one shows the frame as match(shot) finds it; a frame lasts about
    25 ms and a screenshot takes longer, so this takes a few rounds of the animation."""
    deadline = time.monotonic() + 60
    while True:
        shot = shoot()
        found = match(shot)
        if found.shows(FRAME, "spin"):
            return shot, found
        if time.monotonic() > deadline:
            sys.exit(f"never caught spin frame {FRAME}: " + found.line)


def save(shot: Screenshot, out: str, crop=()):
    """The shot, or the part crop (x, y, width, height) of it, as a PNG that holds no time."""
    cut = ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"] if crop else []
    subprocess.run(["convert", "ppm:-", *cut, "-strip", "-define", "png:exclude-chunks=date,time",
                    out], input=shot.ppm(), check=True)


def linux(out: str):
    # No window manager runs there, so the picture is the window's client area, without a frame.
    with Session("640x480x24") as s:
        app = s.launch(["build/linux/quorvel"])
        app.wait_window("Quorvel")
        app.key("space")  # START has the focus when the window shows
        where = []

        def shoot():
            where[:] = [app.geometry()]  # with each shot, as the shot is matched where it was
            return s.screenshot()

        shot, m = catch(shoot, lambda shot: framematch(shot, (where[0].x, where[0].y), setting="spin"))
        g = where[0]
        save(shot, out, (g.x, g.y, g.width, g.height))
        print(f"{out}: {g.width}x{g.height}, {m.line}")


def wine(out: str, exe: str):
    from harness.wine_prefix import private_prefix

    with Session("800x600x24") as s:
        # Wine draws the caption and frame itself in this prefix: no window manager runs on Xvfb.
        prefix = private_prefix(s)
        prefix.draw_own_frame()
        app = prefix.launch(s, exe)
        app.wait_window("Quorvel", timeout=60)
        app.key("space")  # START has the focus when the window shows
        shot, m = catch(s.screenshot, lambda shot: framematch(shot, find=True, setting="spin"))
        g = app.geometry()  # the whole window, frame included: Wine draws it inside its X window
        save(shot, out, (g.x, g.y, g.width, g.height))
        print(f"{out}: {g.width}x{g.height}, image area at {m.at[0] - g.x},{m.at[1] - g.y} in the window")


def web(out: str, phone_out: str):
    from harness.browser import Browser, FileServer

    server = FileServer(Path("build/web"))
    for out, scale, width, height, phone in ((out, 1, 420, 420, False), (phone_out, 2, 360, 780, True)):
        with Browser(scale=scale, width=width, height=height, phone=phone) as b:
            b.open(server.url)
            x, y, w, h = b.client_rect()
            # The page from its top-left corner to the end of its line of help, and its padding.
            page = b.evaluate("(() => { const a = document.getElementById('quorvel-about').getBoundingClientRect();"
                              " const f = document.querySelector('.quorvel-form').getBoundingClientRect();"
                              " const pad = f.x; return [0, 0, Math.max(a.right, f.right) + pad, a.bottom + pad]; })()")
            if phone:
                page[2] = width
                b.tap(x + 299, y + 20)
            else:
                b.key("Space")  # START has the focus when the page shows
            origin = (round(x * scale), round(y * scale))
            shot, m = catch(lambda: b.screenshot(tuple(page)),
                            lambda shot: framematch(shot, origin, 2 * scale, setting="spin"))
            save(shot, out)
            print(f"{out}: {shot.width}x{shot.height}, {m.line}")
    server.close()


if __name__ == "__main__":
    {"linux": linux, "wine": wine, "web": web}[sys.argv[1]](*sys.argv[2:])
