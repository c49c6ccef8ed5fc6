#!/usr/bin/env python3
"""A screen recording as a new user makes it in the real program, with the real pointer (xdotool): "Record
region…" from the main window's capture menu, a region dragged on the picker's overlay, the computer's sound
switched on in the bar while the take waits, the take started from the bar, an arrow drawn live on the drawing
overlay, a pause and a resume, the bar left off the bottom of the screen (it comes back), and the stop. The
saved movie opens in the main window's media view; ffprobe reads its picture size, its one sound track and its
length against the time the take recorded.

Run under a display and a private session bus (CTest does):
    record_use_e2e.py --program build/app/lorvane --scenario region_take
LV_E2E_SCREENSHOTS=dir keeps pictures of the picker, the bar and the live arrow.
"""

import os
import subprocess
import sys
import time

import lv_e2e
from lv_e2e import check, run_scenarios, wait_for_page, wait_until
from document_flows_e2e import Screen, keep_screenshot
from main_window_e2e import x_tool
import record_e2e
from record_e2e import phase_is, probe, status, window_labelled

# The region, on the screen: left, top, right, bottom. Even sides: the movie's pictures keep them.
REGION = (200, 240, 520, 480)
STRETCH_S = 1.5
SCREEN_W, SCREEN_H = 1600, 1000


def press_to(world, start, end, steps=12, between=None):
    """Presses the primary button at `start`, moves to `end` in steps as a hand would, calls `between` while
    still pressed, releases."""
    x_tool(world, "xdotool", "mousemove", "--sync", *start)
    x_tool(world, "xdotool", "mousedown", 1)
    for step in range(1, steps + 1):
        time.sleep(0.04)
        x_tool(world, "xdotool", "mousemove", start[0] + (end[0] - start[0]) * step // steps,
               start[1] + (end[1] - start[1]) * step // steps)
    time.sleep(0.2)
    if between:
        between()
    x_tool(world, "xdotool", "mouseup", 1)


def click_at(world, point):
    x_tool(world, "xdotool", "mousemove", "--sync", *point)
    x_tool(world, "xdotool", "click", 1)


class Bar:
    """The recording bar's window: its buttons found on its page, clicked with the real pointer where they
    show on the screen once the bar holds still (it follows its content's size and its place)."""

    def __init__(self, driver, world):
        self.driver, self.world = driver, world
        self.handle = wait_until(lambda: window_labelled(driver, "rec-bar"), "the recording bar")
        wait_until(lambda: self.run("return !!document.querySelector('[role=toolbar] .lv-rec-stop');"),
                   "the bar's buttons")

    def run(self, script):
        self.driver.call("POST", f"/session/{self.driver.session}/window", {"handle": self.handle})
        return self.driver.run(script)

    def frame(self):
        """The bar's window on the screen: x, y, width, height."""
        f = self.run("return await window.__LORVANE__.invoke('window_frame');")
        return round(f["x"]), round(f["y"]), round(f["width"]), round(f["height"])

    def point(self, selector):
        """Where the middle of `selector` shows on the screen, once the bar and its window hold still."""
        where = (f"const r = document.querySelector({selector!r})?.getBoundingClientRect();"
                 "const f = await window.__LORVANE__.invoke('window_frame');"
                 "return r ? [f.x + r.left + r.width / 2, f.y + r.top + r.height / 2] : null;")
        seen = [None]

        def still():
            time.sleep(0.15)
            now = self.run(where)
            steady = now is not None and now == seen[0]
            seen[0] = now
            return now if steady else None
        x, y = wait_until(still, f"{selector!r} in the bar, keeping its place")
        return round(x), round(y)

    def click(self, label):
        click_at(self.world, self.point(f'button[aria-label="{label}"]'))

    def pressed(self, label):
        return self.run(f"return document.querySelector('button[aria-label=\"{label}\"]')?.getAttribute('aria-pressed');")


def start_from_capture_menu(driver, screen):
    """"Record region…" from the capture menu, both clicked with the real pointer."""
    screen.click('button[aria-label="More capture options"]')
    item = wait_until(lambda: driver.run(
        "const m = [...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.startsWith('Record region'));"
        "if (!m) return null; const r = m.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"),
        "the capture menu's recording entry")
    click_at(screen.world, screen.of(item))
    # The pill follows the take, which waits paused from the pick on.
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-capture-pill');"), "the main window's recording pill")


def pick_region(driver, world):
    """Drags the region on the first screen's picker, its screenshot kept while the rectangle is drawn."""
    wait_until(lambda: window_labelled(driver, "rec-region-0"), "the region picker's overlay")
    hint = "Drag to choose the area to record. Esc cancels."
    wait_until(lambda: driver.run(f"return document.body.textContent.includes({hint!r});"), "the picker's hint")
    left, top, right, bottom = REGION

    def size_shown():
        label = f"{right - left} × {bottom - top}"
        wait_until(lambda: driver.run(f"return document.body.textContent.includes({label!r});"), "the region's size label")
        keep_screenshot(driver, "picker")
    press_to(world, (left, top), (right, bottom), between=size_shown)


def draw_live_arrow(driver, bar, world):
    """The arrow tool from the bar, then a drag across the region on the drawing overlay."""
    bar.click("Arrow (A)")
    wait_until(lambda: bar.pressed("Arrow (A)") == "true", "the arrow tool to be on")
    drawing = wait_until(lambda: window_labelled(driver, "rec-draw"), "the drawing overlay")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-rec-live-on');"), "the overlay to draw")
    # The core gives the overlay the pointer, then the keyboard.
    active = lambda: subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=world.env, capture_output=True,
                                    text=True, timeout=lv_e2e.DEADLINE_S).stdout.strip()
    wait_until(lambda: active() == "Drawing", "the drawing overlay to take the keyboard")
    left, top, right, bottom = REGION
    press_to(world, (left + 60, bottom - 60), (right - 60, top + 60))
    kinds = "return [...document.querySelectorAll('.lv-annotation-layer g[data-kind]')].map((g) => g.dataset.kind);"
    try:
        wait_until(lambda: driver.run(kinds), "the live arrow")
    except lv_e2e.Failure as failure:
        raise lv_e2e.Failure(f"{failure}: the drag did not reach the drawing overlay")
    check(driver.run(kinds) == ["arrow"], f"the overlay holds {driver.run(kinds)!r}")
    keep_screenshot(driver, "live arrow")
    return drawing


def bar_left_off_screen(bar, world):
    """Holds the bar by its empty middle and leaves it all but 10 points below the screen's bottom edge, as a
    drag on a desktop that lets windows past the screen's edges ends (openbox's own drag stops at them, so
    the window tool moves it while the button is held). The bar stays there while the button is down, and
    comes back whole once it is up."""
    grip = bar.point(".lv-rec-spacer")
    x, _, _, height = bar.frame()
    x_tool(world, "xdotool", "mousemove", "--sync", *grip)
    x_tool(world, "xdotool", "mousedown", 1)
    try:
        window = x_tool(world, "xdotool", "search", "--name", "^Recording$").split()[0]
        x_tool(world, "xdotool", "windowmove", window, x, SCREEN_H - 10)
        wait_until(lambda: bar.frame()[1] == SCREEN_H - 10, "the bar to go off the screen")
        # Long enough for the bar to have come back were the held button not waited for.
        time.sleep(1)
        check(bar.frame()[1] == SCREEN_H - 10, f"the bar came back while the button was held: {bar.frame()}")
    finally:
        x_tool(world, "xdotool", "mouseup", 1)
    try:
        wait_until(lambda: bar.frame()[:2] == (x, SCREEN_H - 12 - height), "the bar back on the screen")
    except lv_e2e.Failure as failure:
        raise lv_e2e.Failure(f"{failure}: it is at {bar.frame()}")


def scenario_region_take(driver, args, world):
    wait_for_page(driver)
    main = driver.call("GET", f"/session/{driver.session}/window")
    # Every window hears "record-state": the last one before the take is saved tells the time recorded.
    driver.run("window.__states = [];"
               "window.__LORVANE__.listen('record-state', (event) => window.__states.push(event.payload));")
    screen = Screen(driver, world)
    start_from_capture_menu(driver, screen)
    pick_region(driver, world)

    bar = Bar(driver, world)
    wait_until(lambda: phase_is(driver, "paused"), "the take to be ready")
    check(bar.run("return document.querySelector('.lv-rec-pause')?.getAttribute('aria-label');") == "Record",
          "the bar does not offer to start the take")
    bar.click("Sounds")
    wait_until(lambda: bar.pressed("Sounds") == "true", "the computer's sound to be on")
    keep_screenshot(driver, "bar")

    player = subprocess.Popen(["paplay", "--device=lvsink", world.tone], env=world.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        bar.click("Record")
        wait_until(lambda: phase_is(driver, "recording"), "the take to record")
        draw_live_arrow(driver, bar, world)
        time.sleep(STRETCH_S)
        bar.click("Pause")
        wait_until(lambda: phase_is(driver, "paused"), "the take to pause")
        bar_left_off_screen(bar, world)
        check(phase_is(driver, "paused"), f"the dragged bar changed the take: {status(driver)!r}")
        bar.click("Resume")
        wait_until(lambda: phase_is(driver, "recording"), "the take to record again")
        time.sleep(STRETCH_S)
        bar.click("Stop")
    finally:
        lv_e2e.end_process_group(player)

    driver.call("POST", f"/session/{driver.session}/window", {"handle": main})
    movies = os.path.join(world.movies, "Lorvane")
    shown = wait_until(lambda: driver.run(
        "const v = document.querySelector('.lv-media-underlay video');"
        "return v && v.readyState >= 2 ? document.querySelector('.lv-docname')?.textContent : null;"),
        "the take in the main window's media view", deadline_s=90)
    check(os.listdir(movies) == [shown], f"the main window shows {shown!r}; the Movies folder holds {os.listdir(movies)!r}")
    check(driver.run("return !document.querySelector('.lv-capture-pill');"), "the recording pill stayed")
    states = driver.run("return window.__states;")
    phases = [state["phase"] for state in states]
    check(phases[-1] == "stopping" and phases.count("recording") == 2 and "paused" in phases, f"the take went through {phases!r}")
    recorded_s = states[-1]["recordedMs"] / 1000
    check(recorded_s >= 2 * STRETCH_S, f"only {recorded_s} s were recorded")

    facts = probe(os.path.join(movies, shown))
    video = [s for s in facts["streams"] if s["codec_type"] == "video"]
    audio = [s for s in facts["streams"] if s["codec_type"] == "audio"]
    left, top, right, bottom = REGION
    check(len(video) == 1 and [video[0]["width"], video[0]["height"]] == [right - left, bottom - top],
          f"the movie's pictures are {video!r}")
    check(len(audio) == 1, f"the movie's sound tracks are {audio!r}")
    duration = float(facts["format"]["duration"])
    check(abs(duration - recorded_s) <= 0.3,
          f"the movie lasts {duration:.3f} s for {recorded_s:.3f} s recorded (streams {facts['streams']!r})")


if __name__ == "__main__":
    sys.exit(run_scenarios({"region_take": scenario_region_take}, program_flag="--program", make_world=record_e2e.World))
