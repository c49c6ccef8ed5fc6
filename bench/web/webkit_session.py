"""The WebKit session a front-end benchmark runs in: MiniBrowser driven through WebKitWebDriver, the
development build with the browser stand-in for the core served on loopback, everything removed after."""

import argparse
import contextlib
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lv_e2e import WebDriver  # noqa: E402
from web_mock_e2e import ServedWorld  # noqa: E402


@contextlib.contextmanager
def webkit_session():
    """Yields (driver, world) for the browser named on the command line."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="lv-bench-")
    world = ServedWorld(root)
    driver = None
    try:
        with open(os.path.join(root, "driver.log"), "w") as log:
            driver = WebDriver(args.driver, world.env, log)
            driver.start(os.path.abspath(args.browser))
            yield driver, world
    finally:
        if driver:
            driver.close()
        world.server.shutdown()
        shutil.rmtree(root, ignore_errors=True)
