#!/usr/bin/env python3
"""A screen recording in WebKit with the browser stand-in for the core: started from the main window's
capture menu, the stand-in opens the recording bar and the two overlays as frames over the page, as the
core opens them as windows; an arrow is drawn live with the real pointer, the take is paused and resumed,
the camera bubble shows a test pattern and fills the area, the take is stopped from the bar, and the
finished take opens in the main window.

Run under a display and a private session bus, with LV_WEB_MOCK_DIST naming the development build:
    record_mock_e2e.py --browser /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --scenario region_take
"""

import sys

from lv_e2e import check, run_scenarios, wait_until
from web_mock_e2e import ServedWorld, drag_mouse, start_page

# A recording window's document, reached from the page that holds its frame.
FRAME = "const frame = (label) => document.querySelector(`iframe[data-window='${label}']`)?.contentDocument;"


def click(driver, x, y):
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                    {"type": "pointerUp", "button": 0}]}]})


def click_in_bar(driver, name):
    """A real click on the bar's button of that accessible name, at its place on the page once the bar's
    window holds still (it follows its content's size and its place beside the recorded area)."""
    where = lambda: driver.run(FRAME + f"""
        const host = document.querySelector("iframe[data-window='rec-bar']");
        const button = frame('rec-bar')?.querySelector('button[aria-label="{name}"]');
        if (!host || !button) return null;
        const outer = host.getBoundingClientRect();
        const inner = button.getBoundingClientRect();
        if (inner.right > outer.width || inner.bottom > outer.height) return null;
        return {{x: Math.round(outer.left + inner.left + inner.width / 2), y: Math.round(outer.top + inner.top + inner.height / 2)}};""")
    last = [None]

    def still():
        now = where()
        steady = now is not None and now == last[0]
        last[0] = now
        if not steady:
            driver.run("await new Promise((done) => setTimeout(done, 150));")
        return now if steady else None
    at = wait_until(still, f"the bar's button {name!r} in view and still")
    click(driver, at["x"], at["y"])


def bar_time(driver):
    return driver.run(FRAME + "return frame('rec-bar')?.querySelector('.lv-rec-time')?.textContent ?? null;")


def scenario_region_take(driver, args, world):
    check(start_page(driver, world, "window=main") == "App", "the main window does not show the editor")
    driver.run("document.querySelector('button[aria-label=\"More capture options\"]').click();")
    item = wait_until(lambda: driver.run(
        "return [...document.querySelectorAll('[role=menuitem]')].some((m) => m.textContent.startsWith('Record region'));"),
        "the capture menu's recordings")
    check(item, "no recording in the capture menu")
    driver.run("[...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.startsWith('Record region')).click();")

    wait_until(lambda: driver.run("return document.querySelector('.lv-capture-pill')?.textContent.startsWith('Recording region…');"),
               "the main window's recording pill")
    wait_until(lambda: driver.run(FRAME + "return !!frame('rec-bar')?.querySelector('[role=toolbar]');"), "the recording bar")
    wait_until(lambda: driver.run(FRAME + "return ['rec-draw', 'rec-ui'].every((l) => frame(l)?.querySelector('[data-view]'));"),
               "the drawing and selection overlays")
    # The bar grows its window to its two rows.
    size = wait_until(lambda: driver.run("""
        const r = document.querySelector("iframe[data-window='rec-bar']").getBoundingClientRect();
        return r.height > 60 ? [r.width, r.height] : null;"""), "the bar's window to fit its rows")
    check(size[0] > 400, f"the bar's window is {size}")

    click_in_bar(driver, "Arrow (A)")
    wait_until(lambda: driver.run("return document.querySelector(\"iframe[data-window='rec-draw']\").style.pointerEvents === 'auto';"),
               "the drawing overlay to take the pointer")
    drag_mouse(driver, 200, 400, 420, 520)
    kinds = wait_until(lambda: driver.run(FRAME + """
        const kinds = [...frame('rec-draw').querySelectorAll('.lv-annotation-layer g[data-kind]')].map((g) => g.dataset.kind);
        return kinds.length ? kinds : null;"""), "the live arrow")
    check(kinds == ["arrow"], f"the live drawing holds {kinds}")

    # "Use apps" gives the screen back: the overlay lets the pointer through again.
    click_in_bar(driver, "Arrow (A)")
    wait_until(lambda: driver.run("return document.querySelector(\"iframe[data-window='rec-draw']\").style.pointerEvents === 'none';"),
               "the drawing overlay to let the pointer through")

    click_in_bar(driver, "Pause")
    wait_until(lambda: driver.run(FRAME + "return frame('rec-draw').querySelector('.lv-rec-paused-frame')?.textContent === 'Paused';"),
               "the paused frame over the recorded area")
    wait_until(lambda: driver.run("return document.querySelector('.lv-capture-pill')?.textContent.startsWith('Paused');"),
               "the main window's pill to say paused")
    held = bar_time(driver)
    driver.run("await new Promise((done) => setTimeout(done, 1500));")
    check(bar_time(driver) == held, f"the time ran on while paused: {held} then {bar_time(driver)}")

    click_in_bar(driver, "Resume")
    wait_until(lambda: driver.run(FRAME + "return !frame('rec-draw').querySelector('.lv-rec-paused-frame');"),
               "the paused frame to go")
    wait_until(lambda: bar_time(driver) != held, "the time to run on")

    # The camera bubble opens over the recorded area with the stand-in's test pattern, fills the area on the
    # bar's full-screen button and goes back to its place when asked again.
    click_in_bar(driver, "Camera")
    shown = wait_until(lambda: driver.run(FRAME + """
        const bubble = frame('rec-camera')?.querySelector('[data-view=CameraBubble]');
        if (!bubble) return null;
        const video = bubble.querySelector('video');
        if (video && video.videoWidth > 0) return 'video';
        return bubble.textContent.includes('Camera unavailable') ? 'unavailable' : null;"""), "the camera bubble")
    check(shown == "video", f"the bubble shows {shown}")
    side = lambda: driver.run("return document.querySelector(\"iframe[data-window='rec-camera']\").getBoundingClientRect().width;")
    check(side() == 212, f"the bubble's window is {side()} wide")
    click_in_bar(driver, "Fullscreen")
    wait_until(lambda: driver.run(FRAME + "return !!frame('rec-bar').querySelector('button[aria-label=\"Exit fullscreen\"]');"),
               "the bar to offer leaving full screen")
    area = driver.run("return window.screen.width;")
    check(side() == area, f"the full-screen bubble is {side()} wide, the area {area}")
    click_in_bar(driver, "Exit fullscreen")
    wait_until(lambda: side() == 212, "the bubble back at its size")

    click_in_bar(driver, "Stop")
    wait_until(lambda: driver.run("return !document.querySelector('iframe[data-window]');"), "the recording windows to close")
    wait_until(lambda: driver.run("return document.querySelector('.lv-docname')?.textContent === 'Recording 1.mp4';"),
               "the finished take in the main window")
    check(driver.run("return !document.querySelector('.lv-capture-pill');"), "the recording pill stayed")


if __name__ == "__main__":
    sys.exit(run_scenarios({"region_take": scenario_region_take}, program_flag="--browser", make_world=ServedWorld))
