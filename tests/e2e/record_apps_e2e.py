#!/usr/bin/env python3
"""Another program stays in reach while a take runs in "Use apps": a window of xev (which writes down every
press and move it gets) lies under the recorded region, below the drawing layer and the selection frames, which lie
under the bar. Under openbox, whose frames round those windows would take the press, a real click there
reaches xev. With "Annotate" chosen on the bar, the same place belongs to the overlay, which takes the
keyboard too: a drag draws a stroke and xev hears nothing; Escape, typed into the overlay, gives the screen
back, and xev hears the next click again.

The same with no window manager at all: --scenario use_apps_bare.

Run under a display and a private session bus (CTest does):
    record_apps_e2e.py --program build/app/lorvane --scenario use_apps
LV_E2E_SCREENSHOTS=dir keeps pictures of the whole screen in both modes.
"""

import json
import os
import re
import subprocess
import sys

import lv_e2e
from lv_e2e import check, end_process_group, run_scenarios, wait_for_page, wait_until
from main_window_e2e import x_tool
import record_e2e
from record_e2e import phase_is, window_labelled
from record_use_e2e import Bar, click_at, press_to

# The recorded region (overlay CSS pixels at scale 1, so screen pixels), and xev's window inside it.
REGION = {"x": 200, "y": 240, "w": 400, "h": 300}
BENEATH = "Beneath the take"
BENEATH_GEOMETRY = "240x160+260+300"


def keep_screen(world, name):
    folder = os.environ.get("LV_E2E_SCREENSHOTS")
    if folder:
        x_tool(world, "import", "-window", "root", os.path.join(folder, f"{name}.png"))


def viewable_at(world, title):
    """The top-left corner and size of the viewable window named `title`, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"], env=world.env,
                           capture_output=True, text=True, timeout=lv_e2e.DEADLINE_S).stdout.split()
    if len(found) != 1:
        return None
    info = x_tool(world, "xwininfo", "-id", found[0])
    if "IsViewable" not in info:
        return None
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


class Beneath:
    """xev's window and what it wrote down."""

    def __init__(self, world):
        self.world = world
        self.log = os.path.join(world.env["HOME"], "xev.log")
        with open(self.log, "w") as out:
            self.proc = subprocess.Popen(["xev", "-name", BENEATH, "-geometry", BENEATH_GEOMETRY, "-event", "button",
                                          "-event", "mouse"],
                                         env=world.env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        x, y, w, h = wait_until(lambda: viewable_at(world, BENEATH), "xev's window")
        self.middle = (x + w // 2, y + h // 2)
        left, top = REGION["x"], REGION["y"]
        check(left < x and x + w < left + REGION["w"] and top < y and y + h < top + REGION["h"],
              f"xev's window {x, y, w, h} is not inside the region {REGION}")

    def heard(self, kind):
        with open(self.log) as log:
            return log.read().count(f"{kind} event")

    def presses(self):
        return self.heard("ButtonPress")

    def hears_pointer(self):
        """Whether the pointer, moved a step aside and back to the window's middle, reaches xev. The pointer
        stays there, so that a click needs no move (a move to where it already is would keep
        `xdotool mousemove --sync` waiting)."""
        before = self.heard("MotionNotify")
        x_tool(self.world, "xdotool", "mousemove", "--sync", self.middle[0] + 1, self.middle[1])
        x_tool(self.world, "xdotool", "mousemove", "--sync", *self.middle)
        # xev writes an event down as it comes: a moment for the last one.
        return wait_or_none(lambda: self.heard("MotionNotify") > before, 0.5)

    def end(self):
        end_process_group(self.proc)


def wait_or_none(probe, seconds):
    try:
        return wait_until(probe, "", deadline_s=seconds)
    except lv_e2e.Failure:
        return None


def overlays_over_region(world):
    region = (REGION["x"], REGION["y"], REGION["w"], REGION["h"])
    return all(viewable_at(world, title) == region for title in ("Drawing", "Selection"))


def stacking(world):
    """The take's windows from bottom to top, as the server stacks the screen's top-level windows (under a
    window manager, the frames round them). xwininfo lists the top one first."""
    titles = ("Drawing", "Selection", "Recording")
    top_down = []
    for line in x_tool(world, "xwininfo", "-root", "-tree").splitlines():
        entry = re.match(r'( +)0x[0-9a-f]+ (?:"([^"]*)")?', line)
        if not entry:
            continue
        if len(entry.group(1)) == 5:
            top_down.append(None)
        if top_down and top_down[-1] is None and entry.group(2) in titles:
            top_down[-1] = entry.group(2)
    return [title for title in reversed(top_down) if title]


def focused_window(world):
    """The title of the window that has the keyboard."""
    return subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=world.env, capture_output=True,
                          text=True, timeout=lv_e2e.DEADLINE_S).stdout.strip()


def mode_button(which):
    """The bar's "Annotate" (first) or "Use apps" (last) button."""
    return f".lv-rec-modes button:{which}-child"


def using_apps(bar):
    return bar.run(f"return document.querySelector('{mode_button('last')}').getAttribute('aria-pressed');") == "true"


def scenario_use_apps(driver, args, world):
    wait_for_page(driver)
    main = driver.call("GET", f"/session/{driver.session}/window")
    beneath = Beneath(world)
    try:
        driver.call("POST", f"/session/{driver.session}/window", {"handle": main})
        driver.run("window.__LORVANE__.invoke('record_screen', {mode: 'region', hideWindow: false, options: {}})"
                   ".catch(() => {});")
        wait_until(lambda: window_labelled(driver, "rec-region-0"), "the region picker's overlay")
        try:
            driver.run(f"window.__LORVANE__.invoke('record_region_picked', {{rect: {json.dumps(REGION)}}}).catch(() => {{}});")
        except lv_e2e.Failure:
            pass  # the picker's window went before WebKit handed the script's end back
        driver.call("POST", f"/session/{driver.session}/window", {"handle": main})
        wait_until(lambda: phase_is(driver, "paused"), "the take to be ready")
        driver.run("await window.__LORVANE__.invoke('pause_recording', {paused: false});")
        wait_until(lambda: phase_is(driver, "recording"), "the take to record")
        wait_until(lambda: overlays_over_region(world), "the drawing layer and the selection frames over the region")
        bar = Bar(driver, world)
        check(using_apps(bar), "the take did not begin in \"Use apps\"")

        # Use apps: the press goes through both overlays and their frames to xev.
        order = ["Drawing", "Selection", "Recording"]
        check(stacking(world) == order, f"the take's windows are stacked {stacking(world)!r}")
        try:
            wait_until(beneath.hears_pointer, "the pointer to reach xev's window", deadline_s=5)
        except lv_e2e.Failure as failure:
            raise lv_e2e.Failure(f"{failure}: the overlays keep it")
        x_tool(world, "xdotool", "click", 1)
        wait_until(lambda: beneath.presses() == 1, "xev to hear the click", deadline_s=5)
        keep_screen(world, "use apps")

        # Annotate: the overlay takes the pointer and the keyboard, under the selection frames and the bar,
        # and the drag draws.
        click_at(world, bar.point(mode_button("first")))
        wait_until(lambda: focused_window(world) == "Drawing", "the overlay to take the keyboard")
        check(not beneath.hears_pointer(), "xev still hears the pointer over the drawing overlay")
        check(stacking(world) == order, f"drawing stacked the take's windows {stacking(world)!r}")
        x, y = beneath.middle
        press_to(world, (x - 60, y - 40), (x + 60, y + 40))
        check(beneath.presses() == 1, f"xev heard {beneath.presses()} presses while the overlay drew")
        # openbox raises the window clicked: the drawing layer still lies under the frames and the bar.
        check(stacking(world) == order, f"the stroke stacked the take's windows {stacking(world)!r}")
        keep_screen(world, "annotate")

        # Escape, typed into the overlay, gives the screen back to the programs beneath; the stroke stays.
        x_tool(world, "xdotool", "key", "Escape")
        wait_until(lambda: using_apps(bar), "Escape in the overlay to bring back \"Use apps\"")
        wait_until(beneath.hears_pointer, "the pointer to reach xev's window again", deadline_s=5)
        x_tool(world, "xdotool", "click", 1)
        wait_until(lambda: beneath.presses() == 2, "xev to hear the click after Escape", deadline_s=5)
        wait_until(lambda: window_labelled(driver, "rec-draw"), "the drawing overlay")
        kinds = driver.run("return [...document.querySelectorAll('.lv-annotation-layer g[data-kind]')]"
                           ".map((g) => g.dataset.kind);")
        check(len(kinds) == 1, f"the overlay holds {kinds!r} after a drag while drawing and a click after it")

        driver.call("POST", f"/session/{driver.session}/window", {"handle": main})
        driver.run("await window.__LORVANE__.invoke('stop_recording');")
        wait_until(lambda: not window_labelled(driver, "rec-draw"), "the take's windows to go", deadline_s=30)
    finally:
        beneath.end()


class BareWorld(record_e2e.World):
    """No window manager: the overlays' own windows lie on the screen, frameless, and the program gives the
    drawing layer the keyboard itself."""

    def __init__(self, root):
        super().__init__(root)
        self.window_manager = False


if __name__ == "__main__":
    sys.exit(run_scenarios({"use_apps": scenario_use_apps, "use_apps_bare": scenario_use_apps}, program_flag="--program",
                           make_world=BareWorld if "use_apps_bare" in sys.argv else record_e2e.World))
