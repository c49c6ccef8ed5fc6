#!/usr/bin/env python3
"""How long WebKit's player takes to show the frame at 100 s of a 200 MB 1080p MP4 played from the loopback
media server, against `ffmpeg -ss 100 -i clip.mp4 -frames:v 1` on the same file in the same run (target: at
most twice as long). The clip is made once and kept in the build folder.

    seek_bench.py --program build/app/lorvane --clip build/bench/seek_clip.mp4
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "e2e"))
import lv_e2e  # noqa: E402
from lv_e2e import check, run_scenarios, wait_for_page  # noqa: E402

CLIP = os.environ.get("LV_SEEK_CLIP", "")
ROUNDS = 5


def make_clip(ffmpeg, path):
    """1080p, 25 frames a second, 220 s at 7.5 Mbit/s: about 200 MB, a keyframe every 10 s as cameras write."""
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=220",
                    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "7500k", "-maxrate", "7500k", "-bufsize", "15000k",
                    "-g", "250", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-f", "mp4", path + ".part"], check=True)
    os.rename(path + ".part", path)


def scenario_seek(driver, args, world):
    ffmpeg = shutil.which("ffmpeg")
    check(ffmpeg and CLIP, "ffmpeg and LV_SEEK_CLIP are needed")
    if not os.path.exists(CLIP):
        make_clip(ffmpeg, CLIP)
    wait_for_page(driver)
    url = driver.run(f"return await window.__LORVANE__.invoke('media_url', {{path: {json.dumps(CLIP)}}});")
    page_ms = []
    ffmpeg_ms = []
    for _ in range(ROUNDS):
        started = time.monotonic()
        subprocess.run([ffmpeg, "-v", "error", "-ss", "100", "-i", CLIP, "-frames:v", "1", "-f", "null", "-"], check=True)
        ffmpeg_ms.append((time.monotonic() - started) * 1000)
        page_ms.append(driver.run(f"""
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
            // Shown means a frame of 100 s presented, not merely the seek acknowledged.
            const frameAt = (time) => new Promise((resolve) => {{
              const wait = (now, meta) => (meta.mediaTime >= time - 0.05 ? resolve() : video.requestVideoFrameCallback(wait));
              video.requestVideoFrameCallback(wait);
            }});
            const started = performance.now();
            const shown = video.requestVideoFrameCallback ? frameAt(100) : once('seeked');
            video.currentTime = 100;
            await shown;
            const took = performance.now() - started;
            video.removeAttribute('src');
            video.load();
            video.remove();
            return took;""", deadline_s=120))
    page_ms.sort()
    ffmpeg_ms.sort()
    page, reference = page_ms[ROUNDS // 2], ffmpeg_ms[ROUNDS // 2]
    print(f"seek to 100 s of {os.path.getsize(CLIP) / 1e6:.0f} MB 1080p MP4: page {page:.0f} ms, "
          f"ffmpeg {reference:.0f} ms, ratio {page / reference:.2f} (target at most 2.00); medians of {ROUNDS}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"seek": scenario_seek}, program_flag="--program"))
