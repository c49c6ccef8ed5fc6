#!/usr/bin/env python3
"""Whole-program check of the front end: lv_shell_demo serving the embedded build, driven through
WebKitWebDriver.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    web_e2e.py --demo build/platform/shell/lv_shell_demo --scenario routing
"""

import json
import sys

from lv_e2e import check, run_scenarios, wait_until


def banner(driver):
    """The failure behind the error banner's sentence: the code and the core's message."""
    return driver.run("const b = document.querySelector('.lv-banner');"
                      "return b ? (b.querySelector('code') ?? b.querySelector('span')).textContent : null;")


def sentence(driver):
    return driver.run("return document.querySelector('.lv-banner span')?.textContent ?? null;")


def scenario_routing(driver, args, world):
    view = wait_until(lambda: driver.run("const v = document.querySelector('[data-view]'); return v && v.dataset.view;"),
                      "a view to be mounted")
    check(view == "App", f"the main window shows {view!r} instead of the editor")
    root = driver.run("""
        const root = document.documentElement;
        return {theme: root.dataset.theme, lang: root.lang, classes: root.className,
                background: getComputedStyle(document.body).backgroundColor};""")
    check(root["theme"] in ("light", "dark"), f"no theme before the view: {root!r}")
    check(root["lang"] == "en", f"the language was not activated: {root!r}")
    check("rec-window" not in root["classes"], f"a document window was marked as a recording window: {root!r}")
    check(root["background"] in ("rgb(222, 222, 222)", "rgb(28, 28, 30)"), f"the tokens are not applied: {root!r}")

    # A command round trip through the client: the editor asked ui_ready for its queued paths and tried
    # to open them; the demo knows no open_image.
    wait_until(lambda: banner(driver) == "error: command open_image not found",
               "the editor's attempt to open the queued path")

    # An event from the core reaches the view (which tries to open its path again); one addressed to
    # another window does not.
    def emit(target, path):
        payload = {"event": "open-paths", "target": target, "payload": {"paths": [path]}}
        driver.run(f"await window.__LORVANE__.invoke('emit_demo', {json.dumps(payload)});")
    driver.run("document.querySelector('.lv-banner button').click();")
    wait_until(lambda: banner(driver) is None, "the dismissed banner gone")
    emit("w7", "/elsewhere.png")
    driver.run("await new Promise((done) => setTimeout(done, 300));")
    check(banner(driver) is None, f"an event for another window reached the editor: {banner(driver)!r}")
    emit("main", "/pictures/a b.png")
    wait_until(lambda: banner(driver) == "error: command open_image not found", "the open-paths event")
    check(sentence(driver).startswith("“a b.png” could not be opened."), f"the banner says {sentence(driver)!r}")

if __name__ == "__main__":
    sys.exit(run_scenarios({"routing": scenario_routing}))
