#!/usr/bin/env python3
"""Media playback in the real program: a video played and sought by WebKit's own player from the core's
loopback media server, under the page's content-security policy.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    media_e2e.py --program build/app/lorvane --scenario play_and_seek
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import json
import os
import shutil
import subprocess
import sys

import lv_e2e
from lv_e2e import check, run_scenarios, wait_for_page

CLIP_SECONDS = 3


class World(lv_e2e.World):
    """A home of its own with a three-second H.264 clip made by ffmpeg for this run."""

    def __init__(self, root):
        super().__init__(root)
        ffmpeg = shutil.which("ffmpeg")
        check(ffmpeg, "ffmpeg is needed to make the clip")
        self.clip = os.path.join(root, "clip one.mp4")
        subprocess.run([ffmpeg, "-v", "error", "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=25:duration={CLIP_SECONDS}",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", self.clip],
                       check=True, timeout=60)


def scenario_play_and_seek(driver, args, world):
    """The page gets the clip's address, its video element plays it, seeks to 2 s and shows that frame;
    a byte range fetched by the page comes back partial; an address without the token is refused."""
    wait_for_page(driver)
    url = driver.run(f"return await window.__LORVANE__.invoke('media_url', {{path: {json.dumps(world.clip)}}});")
    check(url.startswith("http://127.0.0.1:") and url.endswith("/clip%20one.mp4"), f"unexpected address {url!r}")

    played = driver.run(f"""
        const video = document.createElement('video');
        video.muted = true;
        document.body.appendChild(video);
        const once = (name) => new Promise((resolve, reject) => {{
          video.addEventListener(name, resolve, {{ once: true }});
          video.addEventListener('error', () => reject('media error ' + (video.error && video.error.code)), {{ once: true }});
        }});
        const loaded = once('loadedmetadata');
        video.src = {json.dumps(url)};
        await loaded;
        const playing = once('timeupdate');
        await video.play();
        await playing;
        // Paused first, so that the time read after the seek is where the seek landed, not later.
        video.pause();
        const sought = once('seeked');
        video.currentTime = 2;
        await sought;
        const at = video.currentTime;
        return [video.duration, video.videoWidth, video.videoHeight, at, video.readyState >= 2];""", deadline_s=60)
    duration, width, height, at, has_frame = played
    check(abs(duration - CLIP_SECONDS) < 0.1, f"the clip lasts {duration!r}")
    check([width, height] == [320, 240], f"the clip's size is {width}x{height}")
    check(abs(at - 2) < 0.05 and has_frame, f"the seek ended at {at!r} (a frame shown: {has_frame})")

    size = os.path.getsize(world.clip)
    ranges = driver.run(f"""
        const url = {json.dumps(url)};
        const part = await fetch(url, {{ headers: {{ Range: 'bytes=0-7' }} }});
        const bytes = new Uint8Array(await part.arrayBuffer());
        const tokenless = url.replace(/\\/[0-9a-f]{{32}}\\//, '/00000000000000000000000000000000/');
        const refused = await fetch(tokenless);
        return [part.status, part.headers.get('content-range'), bytes.length, String.fromCharCode(...bytes.slice(4, 8)),
                refused.status];""")
    check(ranges == [206, f"bytes 0-7/{size}", 8, "ftyp", 403], f"the page's fetches were answered {ranges!r}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"play_and_seek": scenario_play_and_seek}, program_flag="--program", make_world=World))
