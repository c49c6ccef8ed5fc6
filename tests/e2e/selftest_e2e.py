#!/usr/bin/env python3
"""The program's self-test as an outside harness runs it: the real program started with LV_SELFTEST naming a
report file, left alone until it ends, and judged by its exit status and the report it wrote.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    selftest_e2e.py --program build/app/lorvane --scenario report
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import json
import os
import subprocess
import sys

import lv_e2e
from lv_e2e import check, end_process_group, png_file, run_scenarios

WIDTH, HEIGHT = 1100, 700
# The core's own watchdog gives up after 90 s; the harness waits a little longer for its report.
RUN_DEADLINE_S = 110


class World(lv_e2e.World):
    """A private home with a picture to launch with, a window manager for full screen, and the report's path."""

    def __init__(self, root):
        super().__init__(root)
        self.log = os.path.join(root, "program.log")
        self.picture = os.path.join(root, "pictures", "self test.png")
        os.makedirs(os.path.dirname(self.picture))
        with open(self.picture, "wb") as f:
            f.write(png_file(WIDTH, HEIGHT, lambda x, y: bytes((x % 256, y % 256, 90, 255))))
        self.report = os.path.join(root, "reports", "selftest.json")
        self.env["LV_SELFTEST"] = self.report
        self.window_manager = True


def run_program(args, world, launch_args):
    """Starts the program, waits for it to end by itself and answers its status and its report."""
    with open(world.log, "w") as log:
        proc = subprocess.Popen([args.program, *launch_args], env=world.env, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
        try:
            status = proc.wait(timeout=RUN_DEADLINE_S)
        finally:
            end_process_group(proc)
    check(os.path.exists(world.report), f"the program ended with {status} and wrote no report")
    with open(world.report) as f:
        return status, json.load(f)


def scenario_report(args, world):
    """Launched with a picture, the window measures it end to end, writes the report and ends with the status
    the report's ok calls for."""
    status, report = run_program(args, world, [world.picture])
    shown = json.dumps(report, indent=1)[:3000]
    check(status == (0 if report["ok"] is True else 1), f"the self-test ended with {status}: {shown}")
    check(report["image"] == {"width": WIDTH, "height": HEIGHT, "format": "png",
                              "fileSize": os.path.getsize(world.picture)}, f"the image was {report['image']!r}")
    check(report["openMs"] > 0 and isinstance(report["engineTimings"], dict), f"no open times in {shown}")
    # A step that failed as a whole is null in the report, and its error stands in the errors.
    # 1100 x 700 in tiles of 512: its 3 x 2 tiles whole, and the one tile of its smallest level.
    transport = report["transport"] or {}
    check([transport.get("tiles"), transport.get("failures")] == [7, 0] and transport["bytes"] > WIDTH * HEIGHT * 4,
          f"the transport was {report['transport']!r}: {report['errors']!r}")
    edit = report["edit"] or {}
    check([edit.get("width"), edit.get("height"), edit.get("derived")] == [HEIGHT, WIDTH, True]
          and edit["tileBytes"] > 0, f"the edit was {report['edit']!r}: {report['errors']!r}")
    # The viewer draws with WebGL2 (software rendering under Xvfb): the drawing is measured.
    check(report["webgl2"] and report["render"] is not None and report["render"]["nonBackgroundRatio"] >= 0.9,
          f"the drawing was {report['render']!r} (WebGL2: {report['webgl2']!r})")
    stats = report["engineStats"] or {}
    check(stats.get("openImages", 0) >= 1, f"the engine's counters were {report['engineStats']!r}")

    # The window fills the monitor, the page fills the window (the menu bar steps aside), and the window
    # comes back to its size.
    full = report["fullscreen"]
    check(full is not None and full["full"] == full["monitor"] and full["after"] == full["before"],
          f"full screen was {full!r}: {report['errors']!r}")
    check(full["problems"] == [], f"full screen found {full['problems']!r}")
    check(report["errors"] == [] and report["ok"] is True, f"the self-test found {report['errors']!r}")


def scenario_no_path(args, world):
    """Launched without a picture, the self-test fails at once and the program ends with status 1."""
    status, report = run_program(args, world, [])
    check(status == 1 and report == {"ok": False, "error": "no initial path", "errors": ["no initial path"]},
          f"the self-test ended with {status}: {report!r}")


if __name__ == "__main__":
    sys.exit(run_scenarios({}, {"report": scenario_report, "no_path": scenario_no_path}, program_flag="--program",
                           make_world=World))
