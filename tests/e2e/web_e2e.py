#!/usr/bin/env python3
"""Whole-program check of the front end: lv_shell_demo serving the embedded build, driven through
WebKitWebDriver.

Run under a display and a private session bus (CTest does: xvfb-run ... dbus-run-session ...):
    web_e2e.py --demo build/platform/shell/lv_shell_demo --scenario routing
"""

import json
import sys

from lv_e2e import check, run_scenarios, wait_until


def shown_paths(driver):
    return driver.run("return Array.from(document.querySelectorAll('[data-view] li'), (li) => li.textContent);")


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

    # A command round trip through the client: the editor asked ui_ready for its queued paths.
    paths = wait_until(lambda: shown_paths(driver), "the answer of ui_ready")
    check(paths == ["queued-by-demo.png"], f"the editor shows {paths!r}")

    # An event from the core reaches the view; one addressed to another window does not.
    for target, path in (("w7", "/elsewhere.png"), ("main", "/pictures/a b.png")):
        payload = {"event": "open-paths", "target": target, "payload": {"paths": [path]}}
        driver.run(f"await window.__LORVANE__.invoke('emit_demo', {json.dumps(payload)});")
    paths = wait_until(lambda: len(shown_paths(driver)) > 1 and shown_paths(driver), "the open-paths event")
    check(paths == ["queued-by-demo.png", "/pictures/a b.png"], f"the editor shows {paths!r}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"routing": scenario_routing}))
