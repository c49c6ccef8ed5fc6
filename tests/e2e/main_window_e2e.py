#!/usr/bin/env python3
"""Lorvane as a new user meets it: started with a photo, which the main window shows; a second launch
with another photo shows that one in the same window; closing the window quits the program.

Run under a display and a private session bus (CTest does):
    main_window_e2e.py --program build/app/lorvane --scenario photos
"""

import base64
import os
import shutil
import subprocess
import sys
import zlib

import lv_e2e
from lv_e2e import DEADLINE_S, Failure, check, close_window_as_user, run_scenarios, wait_for_page, wait_until

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "jpeg-exif")
FIRST, SECOND = "Landscape_1.jpg", "tokyo.jpg"


class World(lv_e2e.World):
    """A pictures folder holding two photos; the program starts with the first."""

    def __init__(self, root):
        super().__init__(root)
        self.pictures = os.path.join(root, "pictures")
        os.makedirs(self.pictures)
        for name in (FIRST, SECOND):
            shutil.copy(os.path.join(FIXTURES, name), self.pictures)
        self.cwd = self.pictures
        self.launch_args = (FIRST,)
        self.window_manager = True


def rgb_rows(png):
    """The rows of an 8-bit RGB or RGBA PNG without interlacing, each a list of (r, g, b)."""
    check(png[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    at, idat, header = 8, b"", None
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        kind, body = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    check(depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG kind {header!r}")
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def stage_colours(driver):
    """The distinct colours of a coarse grid over the stage, as the page shows it on screen."""
    box = driver.run("const r = document.querySelector('.lv-stage').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height];")
    shot = driver.call("GET", f"/session/{driver.session}/screenshot")
    rows = rgb_rows(base64.b64decode(shot))
    scale = len(rows[0]) / driver.run("return window.innerWidth;")
    left, top, width, height = (v * scale for v in box)
    return {rows[int(top + height * (j + 0.5) / 24)][int(left + width * (i + 0.5) / 24)]
            for j in range(24) for i in range(24)}


def shown_name(driver):
    return driver.run("return document.querySelector('.lv-docname')?.textContent ?? null;")


def picture_drawn(driver, name):
    """The colours of the stage once `name` is the shown document and more than a flat fill is drawn."""
    if shown_name(driver) != name:
        return None
    colours = stage_colours(driver)
    return colours if len(colours) > 40 else None


def scenario_photos(driver, args, world):
    wait_for_page(driver)
    first = wait_until(lambda: picture_drawn(driver, FIRST), "the launch photo drawn in the main window")
    opened = driver.run("return await window.__LORVANE__.invoke('engine_stats');")
    check(opened["openImages"] == 1, f"the launch photo was opened {opened['openImages']} times")

    second = subprocess.run([args.program, SECOND], cwd=world.pictures, env=world.env, timeout=DEADLINE_S,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout!r}")
    shown = wait_until(lambda: picture_drawn(driver, SECOND), "the second photo drawn in the same window")
    check(len(shown & first) < len(shown) / 2, "the stage still shows the first photo")
    stats = driver.run("return await window.__LORVANE__.invoke('engine_stats');")
    check(stats["openImages"] == 1, f"the first photo was not closed: {stats!r}")

    close_window_as_user(world.env)

    def gone():
        try:
            driver.run("return 1;")
            return False
        except (Failure, OSError):
            return True
    wait_until(gone, "the program to quit with its last window")


if __name__ == "__main__":
    sys.exit(run_scenarios({"photos": scenario_photos}, program_flag="--program", make_world=World))
