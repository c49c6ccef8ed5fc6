#!/usr/bin/env python3
"""How closely the animation player keeps a GIF's frame delays: the sample drawing (12 frames, delays from
20 to 500 ms) plays under the annotations for a while, and every frame's time on the canvas, from the draw
that brought it to the draw that replaced it, is set against its delay. A frame never drawn counts with its
whole delay. The target: within 10 ms at the 95th percentile.

Run by `make bench` through build/bench/web_gif_timing_bench (under Xvfb), never by CTest.
"""

import os
import statistics
import sys

from webkit_session import webkit_session
from lv_e2e import wait_until

ANIMATION = "/Samples/Drawing.gif"
PHOTO = "/Samples/Photo%20001.jpg"
FRAME_SIZE = (320, 240)
PLAY_S = 12
SETTLE_S = 4
TARGET_MS = 10

# Numbers each frame bitmap as the player makes it (in frame order) and notes each draw of one on the
# underlay's canvas with the time and the frame.
WATCH = """
const [width, height] = %s;
const make = window.createImageBitmap.bind(window);
const order = new WeakMap();
let made = 0;
window.__draws = [];
window.createImageBitmap = async (...args) => {
  const bitmap = await make(...args);
  const source = args[0];
  if (source instanceof ImageData && source.width === width && source.height === height) order.set(bitmap, made++);
  return bitmap;
};
const draw = CanvasRenderingContext2D.prototype.drawImage;
CanvasRenderingContext2D.prototype.drawImage = function (image, ...rest) {
  if (order.has(image) && this.canvas.closest('.lv-media-underlay')) window.__draws.push([performance.now(), order.get(image)]);
  return draw.call(this, image, ...rest);
};
"""


def frame_errors(draws, delays):
    """|time shown − delay| for every frame between the first and the last draw; skipped frames count whole."""
    errors = []
    count = len(delays)
    for (at, index), (next_at, next_index) in zip(draws, draws[1:]):
        errors.append(abs((next_at - at) - delays[index]))
        skipped = (next_index - index - 1) % count
        errors.extend(delays[(index + 1 + k) % count] for k in range(skipped))
    return errors


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    with webkit_session() as (driver, world):
        # A photo first: once it shows, the window listens for the paths it is asked to open.
        driver.go(f"{world.base}/?window=main&open={PHOTO}")
        shown = lambda: driver.run("return document.querySelector('.lv-docname')?.textContent;")
        wait_until(lambda: shown() == "Photo 001.jpg", "the photo", deadline_s=60)
        driver.run(WATCH % list(FRAME_SIZE))
        delays = driver.run(f"return (await window.__lvMock.backend.loadAnimation({ANIMATION!r})).delays;")
        driver.run(f"window.__lvMock.emit('open-paths', {{paths: [{ANIMATION!r}]}});")
        wait_until(lambda: driver.run("return window.__draws.length > 2;"), "the first frames on the canvas", deadline_s=60)
        # The stand-in draws the neighbours it preloads on the page's own thread: the count starts once they are done.
        driver.run(f"await new Promise((done) => setTimeout(done, {SETTLE_S * 1000})); window.__draws.length = 0;", deadline_s=SETTLE_S + 30)
        driver.run(f"await new Promise((done) => setTimeout(done, {PLAY_S * 1000}));", deadline_s=PLAY_S + 30)
        draws = driver.run("return window.__draws;")
        errors = frame_errors(draws, delays)
        p95 = percentile(errors, 0.95)
        load = os.getloadavg()[0]
        print(f"GIF frame timing over {PLAY_S} s ({len(errors)} frames, delays {min(delays)}–{max(delays)} ms): "
              f"off by {statistics.median(errors):.1f} ms at the median, {p95:.1f} ms at the 95th percentile, "
              f"{max(errors):.1f} ms at worst; target {TARGET_MS} ms (load average {load:.1f})")
        print(f"ratio to the target: {p95 / TARGET_MS:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
