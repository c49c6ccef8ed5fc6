#!/usr/bin/env python3
"""Another program stays in reach while a take runs in "Use apps": a window of xev (which writes down every
press it gets) lies under the recorded region, below the drawing layer and the selection frames, which lie
under the bar. Under openbox, whose frames round those windows would take the press, a real click there
reaches xev. With "Annotate" chosen on the bar, the same place belongs to the overlay, which takes the
keyboard too: a drag draws a stroke and xev hears nothing; Escape, typed into the overlay, gives the screen
back, and xev hears the next click again.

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


def window_under_pointer(world, point):
    """The top-level window that the pointer's presses go to at `point`, found by moving there (a step
    aside first, so the server looks again). The pointer stays there: a move to where it already is would
    keep `xdotool mousemove --sync` waiting."""
    x_tool(world, "xdotool", "mousemove", "--sync", point[0] + 1, point[1])
    x_tool(world, "xdotool", "mousemove", "--sync", *point)
    return re.search(r"WINDOW=(\d+)", x_tool(world, "xdotool", "getmouselocation", "--shell")).group(1)


class Beneath:
    """xev's window and what it wrote down."""

    def __init__(self, world):
        self.world = world
        self.log = os.path.join(world.env["HOME"], "xev.log")
        with open(self.log, "w") as out:
            self.proc = subprocess.Popen(["xev", "-name", BENEATH, "-geometry", BENEATH_GEOMETRY, "-event", "button"],
                                         env=world.env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        x, y, w, h = wait_until(lambda: viewable_at(world, BENEATH), "xev's window")
        self.middle = (x + w // 2, y + h // 2)
        left, top = REGION["x"], REGION["y"]
        check(left < x and x + w < left + REGION["w"] and top < y and y + h < top + REGION["h"],
              f"xev's window {x, y, w, h} is not inside the region {REGION}")
        self.window = window_under_pointer(world, self.middle)

    def presses(self):
        with open(self.log) as log:
            return log.read().count("ButtonPress event")

    def end(self):
        end_process_group(self.proc)


def overlays_over_region(world):
    region = (REGION["x"], REGION["y"], REGION["w"], REGION["h"])
    return all(viewable_at(world, title) == region for title in ("Drawing", "Selection"))


def stacking(world):
    """The program's windows from bottom to top, as the window manager stacks them."""
    listed = x_tool(world, "xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1].replace(",", " ").split()
    titles = [x_tool(world, "xdotool", "getwindowname", window).strip() for window in listed]
    return [title for title in titles if title in ("Drawing", "Selection", "Recording")]


def active_window(world):
    return subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=world.env, capture_output=True,
                          text=True, timeout=lv_e2e.DEADLINE_S).stdout.strip()


def mode_button(which):
    """The bar's "Annotate" (first) or "Use apps" (last) button."""
    return f".lv-rec-modes button:{which}-child"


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
        check(bar.run(f"return document.querySelector('{mode_button('last')}').getAttribute('aria-pressed');")
              == "true", "the take did not begin in \"Use apps\"")

        # Use apps: the press goes through both overlays and their frames to xev.
        order = ["Drawing", "Selection", "Recording"]
        check(stacking(world) == order, f"the take's windows are stacked {stacking(world)!r}")
        try:
            wait_until(lambda: window_under_pointer(world, beneath.middle) == beneath.window,
                       "the pointer to reach xev's window", deadline_s=5)
        except lv_e2e.Failure as failure:
            raise lv_e2e.Failure(f"{failure}: the overlays keep it")
        x_tool(world, "xdotool", "click", 1)
        wait_until(lambda: beneath.presses() == 1, "xev to hear the click", deadline_s=5)
        keep_screen(world, "use apps")

        # Annotate: the overlay takes the pointer and the keyboard, under the selection frames and the bar,
        # and the drag draws.
        click_at(world, bar.point(mode_button("first")))
        wait_until(lambda: window_under_pointer(world, beneath.middle) != beneath.window,
                   "the overlay to take the pointer", deadline_s=5)
        wait_until(lambda: active_window(world) == "Drawing", "the overlay to take the keyboard")
        check(stacking(world) == order, f"drawing stacked the take's windows {stacking(world)!r}")
        x, y = beneath.middle
        press_to(world, (x - 60, y - 40), (x + 60, y + 40))
        check(beneath.presses() == 1, f"xev heard {beneath.presses()} presses while the overlay drew")
        keep_screen(world, "annotate")

        # Escape, typed into the overlay, gives the screen back to the programs beneath; the stroke stays.
        x_tool(world, "xdotool", "key", "Escape")
        wait_until(lambda: bar.run(f"return document.querySelector('{mode_button('last')}').getAttribute('aria-pressed');")
                   == "true", "Escape in the overlay to bring back \"Use apps\"")
        wait_until(lambda: window_under_pointer(world, beneath.middle) == beneath.window,
                   "the pointer to reach xev's window again", deadline_s=5)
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


if __name__ == "__main__":
    sys.exit(run_scenarios({"use_apps": scenario_use_apps}, program_flag="--program", make_world=record_e2e.World))
