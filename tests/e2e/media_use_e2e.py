#!/usr/bin/env python3
"""A user's round through animations and videos in the real program, with the real pointer and keys
(xdotool): a folder holding an MP4, a GIF and an animated WebP made by ffmpeg opens; the MP4 plays, is
sought and trimmed to 2 s by its end handle; the GIF is turned right, gets an arrow and is saved with the
arrow on every frame through the toolkit's save dialog; the WebP plays from its frames. ffprobe checks the
trimmed and the saved files. A second scenario opens bad files: bytes that are no video, a 2 GB sparse file
and a GIF of 10,000 frames, each ending in a clear state with the page answering and its memory bounded.

Run under a display and a private session bus (CTest does):
    media_use_e2e.py --program build/app/lorvane --scenario real_use   (or bad_input)
LV_E2E_SCREENSHOTS names a folder to keep a picture of every step in.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import time

import lv_e2e
from lv_e2e import check, run_scenarios, wait_for_page, wait_until
from document_flows_e2e import ARROW_RGB, Screen, keep_screenshot, kinds_become
from main_window_e2e import drag, x_tool

CLIP_S = 3
GIF_SIZE = (160, 120)
GIF_FRAMES = 10


class World(lv_e2e.World):
    """A folder of three moving files made for this run; the program starts on the first and browses the folder."""

    def __init__(self, root):
        super().__init__(root)
        ffmpeg = shutil.which("ffmpeg")
        check(ffmpeg and shutil.which("ffprobe"), "ffmpeg and ffprobe are needed")
        self.media = os.path.join(root, "media")
        os.makedirs(self.media)
        self.out = os.path.join(root, "out")
        os.makedirs(self.out)
        make = lambda *args: subprocess.run([ffmpeg, "-v", "error", "-f", "lavfi", *args], check=True, timeout=60)
        make("-i", f"testsrc=size=320x240:rate=25:duration={CLIP_S}", "-c:v", "libx264", "-pix_fmt", "yuv420p",
             os.path.join(self.media, "a clip.mp4"))
        make("-i", f"testsrc=size={GIF_SIZE[0]}x{GIF_SIZE[1]}:rate=10:duration={GIF_FRAMES / 10}", "-loop", "0",
             os.path.join(self.media, "b loop.gif"))
        make("-i", "testsrc=size=200x150:rate=10:duration=1", "-c:v", "libwebp_anim", "-loop", "0",
             os.path.join(self.media, "c wave.webp"))
        # The program's own new files (trims, turns) go to the private runtime folder of this run.
        runtime = os.path.join(root, "run")
        os.makedirs(runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.scratch = os.path.join(runtime, "lorvane")
        self.cwd = self.media
        self.launch_args = ("a clip.mp4",)
        self.window_manager = True


def probe(path, *entries):
    """ffprobe's answer for the first video stream: the entries asked for, counted frames included."""
    asked = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            f"stream={','.join(entries)}:format=duration", "-of", "json", path],
                           capture_output=True, text=True, timeout=60, check=True)
    answer = json.loads(asked.stdout)
    return {**answer["streams"][0], **answer.get("format", {})}


def shown_name(driver):
    return driver.run("return document.querySelector('.lv-docname')?.textContent;")


def dimensions(driver):
    return driver.run("return document.querySelector('.lv-dimensions')?.textContent;")


def next_entry(driver, screen, name):
    screen.key("Right")
    wait_until(lambda: shown_name(driver) == name, f"{name} to show")


def video_state(driver):
    return driver.run("const v = document.querySelector('.lv-media-underlay video');"
                      "return v ? {time: v.currentTime, duration: v.duration, paused: v.paused, ready: v.readyState,"
                      "failed: !!v.error} : null;")


def play_seek_and_trim(driver, screen, world):
    wait_until(lambda: (video_state(driver) or {}).get("ready", 0) >= 2, "the clip's first frame")
    check(abs(video_state(driver)["duration"] - CLIP_S) < 0.1, f"the clip lasts {video_state(driver)['duration']}")
    screen.click(".lv-video-controls button:first-child")
    wait_until(lambda: not video_state(driver)["paused"] and video_state(driver)["time"] > 0.3, "the clip to play")
    keep_screenshot(driver, "1-playing")
    screen.click(".lv-video-controls button:first-child")
    wait_until(lambda: video_state(driver)["paused"], "the clip to pause")
    driver.run("const s = document.querySelector('.lv-video-controls input[type=range]');"
               "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(s, '2');"
               "s.dispatchEvent(new Event('input', {bubbles: true}));")
    wait_until(lambda: abs(video_state(driver)["time"] - 2) < 0.05, "the seek to 2 s")
    # The end handle, dragged from the track's end to two thirds of it: the clip keeps its first 2 s.
    track = driver.run("const r = document.querySelector('.lv-trim').getBoundingClientRect();"
                       "const h = document.querySelector('.lv-trim-end').getBoundingClientRect();"
                       "return [r.left, r.width, h.left + h.width / 2, h.top + h.height / 2];")
    left, width, hx, hy = track
    target = left + width * 2 / CLIP_S
    drag(world, screen.of((hx, hy)), (round(target - hx), 0))
    def lasts_two_seconds():
        # One reading: the element is replaced by the trimmed clip's, whose duration is unknown (null) at first.
        state = video_state(driver) or {}
        return state.get("ready", 0) >= 1 and state.get("duration") is not None and abs(state["duration"] - 2) < 0.15

    wait_until(lasts_two_seconds, "the trimmed clip", deadline_s=60)
    keep_screenshot(driver, "2-trimmed")
    trimmed = glob.glob(os.path.join(world.scratch, "Lorvane-animations", "*", "a clip.mp4"))
    check(len(trimmed) == 1, f"the trim made {trimmed}")
    duration = float(probe(trimmed[0], "codec_name")["duration"])
    check(abs(duration - 2) < 0.15, f"ffprobe gives the trimmed clip {duration} s")


def turn_draw_and_save(driver, screen, world):
    width, height = GIF_SIZE
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-media-underlay canvas');"), "the GIF's frames")
    screen.key("ctrl+r")
    wait_until(lambda: dimensions(driver) == f"{height} × {width}", "the turned GIF", deadline_s=60)
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-media-underlay canvas');"), "the turned GIF's frames")
    screen.key("a")
    screen.drag((height * 0.2, width * 0.5), (height * 0.8, width * 0.5))
    kinds_become(driver, ["arrow"], "the dragged arrow")
    keep_screenshot(driver, "3-turned-with-arrow")
    saved = os.path.join(world.out, "b loop-annotated.gif")
    screen.key("ctrl+s")
    screen.answer_save_dialog(saved)
    wait_until(lambda: os.path.exists(saved) and driver.run(
        "return [...document.querySelectorAll('.lv-toast strong')].some((e) => e.textContent === 'Saved');"),
        "the saved GIF", deadline_s=60)
    stream = probe(saved, "width,height,nb_read_frames")
    check([stream["width"], stream["height"]] == [height, width], f"the saved GIF is {stream['width']}×{stream['height']}")
    check(int(stream["nb_read_frames"]) == GIF_FRAMES, f"the saved GIF holds {stream['nb_read_frames']} frames")
    # The arrow is on the last frame as on the first.
    for frame in (0, GIF_FRAMES - 1):
        rgb = subprocess.run(["convert", f"{saved}[{frame}]", "-crop", f"1x1+{round(height * 0.5)}+{round(width * 0.5)}",
                              "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"],
                             capture_output=True, text=True, timeout=30, check=True).stdout.split()
        near = all(abs(int(a) - b) < 60 for a, b in zip(rgb, ARROW_RGB))
        check(near, f"frame {frame} shows {rgb} where the arrow runs")


def scenario_real_use(driver, args, world):
    """Open, play, seek and trim the MP4; turn, annotate and save the GIF; play the WebP."""
    wait_for_page(driver)
    screen = Screen(driver, world)
    wait_until(lambda: shown_name(driver) == "a clip.mp4", "the clip to show")
    play_seek_and_trim(driver, screen, world)
    next_entry(driver, screen, "b loop.gif")
    turn_draw_and_save(driver, screen, world)
    next_entry(driver, screen, "c wave.webp")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-media-underlay canvas');"), "the WebP's frames")
    check(dimensions(driver) == "200 × 150", f"the WebP shows as {dimensions(driver)}")
    keep_screenshot(driver, "4-webp")
    x_tool(world, "xdotool", "mousemove", "--sync", 5, 5)


class BadWorld(World):
    """A folder of files that cannot be played as they claim: bytes that are no video, a 2 GB sparse file, and a
    GIF of 10,000 frames."""

    def __init__(self, root):
        lv_e2e.World.__init__(self, root)
        self.bad = os.path.join(root, "bad")
        os.makedirs(self.bad)
        with open(os.path.join(self.bad, "a broken.mp4"), "wb") as out:
            out.write(b"\x00\x00\x00\x18ftypisom" + os.urandom(4096))
        with open(os.path.join(self.bad, "b huge.mp4"), "wb") as out:
            out.truncate(2 * 1024 ** 3)
        subprocess.run([shutil.which("ffmpeg"), "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=100:duration=100",
                        "-loop", "0", os.path.join(self.bad, "c long.gif")], check=True, timeout=120)
        self.cwd = self.bad
        self.launch_args = ("a broken.mp4",)
        self.window_manager = True


def resident_mib(root_pid):
    """The resident memory of the processes descended from `root_pid` (the program the driver started and
    its web processes), in MiB; other tests' programs running beside this one are not counted."""
    parent, rss = {}, {}
    for status in glob.glob("/proc/[0-9]*/status"):
        try:
            with open(status) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        pid = int(status.split("/")[2])
        parent[pid] = int(fields.get("PPid", "0").strip() or 0)
        rss[pid] = int(fields["VmRSS"].split()[0]) // 1024 if "VmRSS" in fields else 0

    def descends(pid):
        while pid > 1:
            if pid == root_pid:
                return True
            pid = parent.get(pid, 0)
        return False

    return sum(size for pid, size in rss.items() if pid != root_pid and descends(pid))


def scenario_bad_input(driver, args, world):
    """Each bad file ends in a clear state within the deadline, and the page keeps answering."""
    wait_for_page(driver)
    banner = "return document.querySelector('.lv-banner[role=alert]')?.textContent ?? '';"

    def launch(name):
        """A later launch hands the file to the running window, as a user's second open does."""
        subprocess.run([args.program, name], cwd=world.bad, env=world.env, timeout=60, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for name in ("a broken.mp4", "b huge.mp4"):
        if name != "a broken.mp4":
            launch(name)
        told = wait_until(lambda: name in driver.run(banner) and driver.run(banner), f"the refusal of {name}", deadline_s=60)
        keep_screenshot(driver, f"bad-{name.split()[0]}")
        check("could not" in told or "cannot" in told, f"{name} is told as {told!r}")
    launch("c long.gif")
    wait_until(lambda: shown_name(driver) == "c long.gif", "the long GIF to show", deadline_s=60)
    # While its frames load one by one the file itself shows, and the page keeps answering at once.
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-media-underlay img, .lv-media-underlay canvas');"),
               "the long GIF under the annotations")
    for _ in range(5):
        started = time.monotonic()
        driver.run("await new Promise((done) => requestAnimationFrame(done));")
        check(time.monotonic() - started < 2, "the page took more than 2 s to draw a frame")
        time.sleep(1)
    keep_screenshot(driver, "bad-long-gif")
    used = resident_mib(driver.proc.pid)
    check(used < 2048, f"the program holds {used} MiB")


if __name__ == "__main__":
    sys.exit(run_scenarios({"real_use": scenario_real_use, "bad_input": scenario_bad_input}, program_flag="--program",
                           make_world=BadWorld if "bad_input" in sys.argv else World))
