#!/usr/bin/env python3
"""The picture viewer's speed in WebKit, against the browser stand-in for the core:

- first view: from the answer of open_image for a 24-megapixel picture to the first frame that leaves
  nothing to fetch, as a ratio to fetching the tiles of the level that frame draws (six at a time, as
  the viewer fetches them); the target is at most 1.2;
- pan and zoom: a scripted run of Control-wheel zooms and touchpad pans over that picture, one event a
  frame; the 95th percentile of the frame intervals, whose target is at most 16.7 ms, and of the
  renderer's own draw times. The run is made twice: first while the stand-in makes the new tiles on
  the page's own thread (the core makes them elsewhere), then again over the cached tiles.
- the floor under those frames: the same frame intervals for a page holding nothing but a WebGL2
  canvas of the window's size, cleared every frame. Where WebKit composites in software (llvmpipe
  under Xvfb) that alone can pass 16.7 ms;
- for the run over cached tiles and for that page, the processor time WebKit's web process spent a
  frame (all its threads, the software rasteriser's included): unlike the intervals, it hardly
  changes with what else the machine is running.

Run by `make bench` under a display and a private session bus, with LV_WEB_MOCK_DIST naming the
development build:
    viewer_bench.py --browser .../MiniBrowser --driver /usr/bin/WebKitWebDriver
"""

import collections
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lv_e2e import wait_until  # noqa: E402
from web_mock_e2e import start_page  # noqa: E402
from webkit_session import webkit_session  # noqa: E402

PICTURE = "/Bench 6000x4000.png"
RUNS = 3

FIRST_VIEW = """
    const v = window.__lvViewer;
    return {firstView: v.timings.fullView - v.timings.opened, level: v.handle.drawNow().level};"""

# Fetching the tiles of a level of a newly opened picture, six at a time as the viewer fetches them, in a
# page as fresh as the viewer's (the stand-in makes tiles in the page, slower before its code warms up).
FETCH_LEVEL = """
    const backend = window.__lvMock.backend;
    const summary = await backend.openImage(%s);
    const info = summary.levels[%d];
    const tiles = [];
    for (let row = 0; row < info.rows; row++) for (let col = 0; col < info.cols; col++) tiles.push([col, row]);
    const count = tiles.length;
    const started = performance.now();
    const worker = async () => {
      while (tiles.length) {
        const [col, row] = tiles.shift();
        await backend.fetchTile(summary.docId, %d, col, row);
      }
    };
    await Promise.all(Array.from({length: 6}, worker));
    return {fetch: performance.now() - started, tiles: count};"""

PAN_AND_ZOOM = """
    const stage = document.querySelector('.lv-viewer');
    const box = stage.getBoundingClientRect();
    const wheel = (init) => stage.dispatchEvent(new WheelEvent('wheel', {
      bubbles: true, cancelable: true, clientX: box.left + box.width * 0.6, clientY: box.top + box.height * 0.4, ...init}));
    const script = [];
    for (let i = 0; i < 90; i++) script.push({ctrlKey: true, deltaY: -4});
    for (let i = 0; i < 90; i++) script.push({deltaX: 12, deltaY: 8});
    for (let i = 0; i < 60; i++) script.push({ctrlKey: true, deltaY: 5});
    const times = [];
    await new Promise((done) => {
      const frame = (now) => {
        times.push(now);
        if (script.length === 0) return done();
        wheel(script.shift());
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    const p95 = intervals[Math.ceil(0.95 * intervals.length) - 1];
    const stats = window.__lvViewer.handle.renderStats();
    return {frameP95: p95, drawP95: stats.drawP95Ms, frames: intervals.length, renderer: stats.rendererString};"""

# One WebGL2 canvas over the whole window, cleared to another grey every frame: what WebKit's compositor
# costs a frame whatever the viewer does.
BARE_CANVAS = """
    document.body.replaceChildren();
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(innerWidth * devicePixelRatio);
    canvas.height = Math.round(innerHeight * devicePixelRatio);
    canvas.style.cssText = 'position: fixed; inset: 0; width: 100%; height: 100%';
    document.body.append(canvas);
    const gl = canvas.getContext('webgl2', {antialias: false, alpha: true, premultipliedAlpha: true});
    const times = [];
    await new Promise((done) => {
      const frame = (now) => {
        times.push(now);
        gl.clearColor(times.length % 2 ? 0.5 : 0.6, 0.5, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        if (times.length > 240) return done();
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    return {frameP95: intervals[Math.ceil(0.95 * intervals.length) - 1], frames: intervals.length};"""


def web_process_ms(root_pid):
    """Processor time (ms) the WebKit web processes started below `root_pid` have used so far."""
    children = collections.defaultdict(list)
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                children[int(stat.read().rsplit(")", 1)[1].split()[1])].append(int(entry))
        except OSError:
            continue
    ticks, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children[pid])
        try:
            with open(f"/proc/{pid}/comm") as comm, open(f"/proc/{pid}/stat") as stat:
                if comm.read().startswith("WebKitWebProces"):
                    fields = stat.read().rsplit(")", 1)[1].split()
                    ticks += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return ticks * 1000 / os.sysconf("SC_CLK_TCK")


def timed(driver, script, deadline_s):
    """The script's answer and the web process's processor time while it ran."""
    before = web_process_ms(driver.proc.pid)
    answer = driver.run(script, deadline_s=deadline_s)
    return answer, web_process_ms(driver.proc.pid) - before


def main():
    with webkit_session() as (driver, world):
        query = "window=main&viewer=" + PICTURE.replace("/", "%2F").replace(" ", "%20")
        first = []
        for _ in range(RUNS):
            start_page(driver, world, query)
            wait_until(lambda: driver.run("return !!window.__lvViewer?.timings.fullView;"), "the first full view", 60)
            view = driver.run(FIRST_VIEW, deadline_s=60)
            start_page(driver, world, "window=main")
            fetched = driver.run(FETCH_LEVEL % (json.dumps(PICTURE), view["level"], view["level"]), deadline_s=60)
            first.append({**view, **fetched})
        start_page(driver, world, query)
        wait_until(lambda: driver.run("return !!window.__lvViewer?.timings.fullView;"), "the first full view", 60)
        motion = [timed(driver, PAN_AND_ZOOM, 120) for _ in range(2)]
        start_page(driver, world, "window=main")
        floor, floor_cpu_ms = timed(driver, BARE_CANVAS, 60)

    view_ms = statistics.median(run["firstView"] for run in first)
    fetch_ms = statistics.median(run["fetch"] for run in first)
    print(f"renderer: {motion[0][0]['renderer']}")
    print(f"first view of a 24 MP picture: {view_ms:.0f} ms; fetching the {first[0]['tiles']} tiles of level "
          f"{first[0]['level']}: {fetch_ms:.0f} ms; ratio {view_ms / fetch_ms:.2f} (target <= 1.2)")
    for (run, cpu_ms), tiles in zip(motion, ["new", "cached"]):
        print(f"pan and zoom over {tiles} tiles, {run['frames']} frames: frame interval p95 {run['frameP95']:.1f} ms "
              f"(target <= 16.7), draw p95 {run['drawP95']:.1f} ms, web process {cpu_ms / run['frames']:.1f} ms a frame")
    print(f"a page holding only a window-sized WebGL2 canvas cleared every frame: frame interval p95 "
          f"{floor['frameP95']:.1f} ms, web process {floor_cpu_ms / floor['frames']:.1f} ms a frame")
    return 0


if __name__ == "__main__":
    sys.exit(main())
