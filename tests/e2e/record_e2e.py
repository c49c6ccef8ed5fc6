#!/usr/bin/env python3
"""Screen recording in the real program, as a new user takes it: a region picked on the overlay, a tone
played into the computer's sound, a pause and a resume, then the stop; the saved movie is read back.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    record_e2e.py --program build/app/lorvane --scenario region_take
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import atexit
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import wave

import lv_e2e
from lv_e2e import check, end_process_group, run_scenarios, wait_for_page, wait_until

REGION = {"x": 40, "y": 60, "w": 320, "h": 240}
STRETCH_S = 1.5


def tone_file(path, seconds, hertz=440, rate=48000):
    """A sine tone at half of full scale, stereo."""
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            sample = int(16000 * math.sin(2 * math.pi * hertz * i / rate))
            frames += struct.pack("<hh", sample, sample)
        out.writeframes(bytes(frames))


class World(lv_e2e.World):
    """A home whose Movies folder is "Videos", a PulseAudio server of its own whose only output is a null
    sink, and a tone to play into it."""

    def __init__(self, root):
        super().__init__(root)
        self.window_manager = True
        self.movies = os.path.join(self.env["HOME"], "Videos")
        os.makedirs(self.movies)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_VIDEOS_DIR="$HOME/Videos"\n')
        self.runtime = os.path.join(root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        socket = os.path.join(root, "pulse-native")
        self.pulse = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disable-shm=yes",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}",
             "-L", "module-null-sink sink_name=lvsink"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        atexit.register(end_process_group, self.pulse)
        self.env["PULSE_SERVER"] = f"unix:{socket}"
        wait_until(lambda: "lvsink" in subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                                      capture_output=True, text=True).stdout,
                   "the PulseAudio server")
        self.tone = os.path.join(root, "tone.wav")
        tone_file(self.tone, 3 * STRETCH_S + 3)


def probe(path):
    text = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                           "stream=codec_type,width,height,duration:format=duration", "-of", "json", path],
                          capture_output=True, text=True, timeout=60).stdout
    return json.loads(text)


def loudest_db(path):
    """The loudest sample of the movie's sound, in dB below full scale."""
    text = subprocess.run(["ffmpeg", "-v", "info", "-nostdin", "-i", path, "-af", "volumedetect", "-vn", "-f", "null",
                           "-"], capture_output=True, text=True, timeout=60).stderr
    for line in text.splitlines():
        if "max_volume:" in line:
            return float(line.split("max_volume:")[1].split("dB")[0])
    return -math.inf


def status(driver):
    return driver.run("return await window.__LORVANE__.invoke('record_status');")


def phase_is(driver, phase):
    """Whether the take is in `phase`; a script the driver could not run yet (WebKit answers so while a
    window of the program comes or goes) counts as not yet."""
    try:
        answer = status(driver)
    except lv_e2e.Failure:
        return False
    return answer is not None and answer["phase"] == phase


def window_labelled(driver, label):
    """The WebDriver handle of the program's window `label`, the driver switched to it; None while no loaded
    page has that label (the driver is then on some other window)."""
    for handle in driver.call("GET", f"/session/{driver.session}/window/handles"):
        try:
            driver.call("POST", f"/session/{driver.session}/window", {"handle": handle})
            if driver.run("return window.__LORVANE__.label;") == label:
                return handle
        except lv_e2e.Failure:
            continue  # its page is still loading, or the window has just gone
    return None


def scenario_region_take(driver, args, world):
    wait_for_page(driver)
    main = driver.call("GET", f"/session/{driver.session}/window")
    # The take runs as long as the command does: its answer is kept for later.
    # The last "record-state" tells the time recorded as the take is saved.
    driver.run("""window.__states = [];
                  window.__LORVANE__.listen('record-state', (event) => window.__states.push(event.payload));
                  window.__take = window.__LORVANE__.invoke('record_screen',
                    {mode: 'region', hideWindow: false, options: {systemAudio: true}});
                  window.__take.catch(() => {});""")

    wait_until(lambda: window_labelled(driver, "rec-region-0"), "the region picker's overlay")
    # The overlay goes as soon as its answer is taken, at times before WebKit hands back the script's end:
    # whether the answer arrived shows in the take that follows.
    try:
        driver.run(f"window.__LORVANE__.invoke('record_region_picked', {{rect: {json.dumps(REGION)}}}).catch(() => {{}});")
    except lv_e2e.Failure:
        pass
    driver.call("POST", f"/session/{driver.session}/window", {"handle": main})
    wait_until(lambda: phase_is(driver, "paused"), "the take to be ready")
    check(status(driver) == {"phase": "paused", "recordedMs": 0, "canPause": True}, f"the take began {status(driver)!r}")

    player = subprocess.Popen(["paplay", "--device=lvsink", world.tone], env=world.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        for stretch in range(2):
            driver.run("await window.__LORVANE__.invoke('pause_recording', {paused: false});")
            wait_until(lambda: phase_is(driver, "recording"), "the take to record")
            time.sleep(STRETCH_S)
            if stretch == 0:
                driver.run("await window.__LORVANE__.invoke('pause_recording', {paused: true});")
                wait_until(lambda: phase_is(driver, "paused"), "the take to pause")
                time.sleep(0.5)
        driver.run("await window.__LORVANE__.invoke('stop_recording');")
        path = driver.run("return await window.__take;", deadline_s=120)
        states = driver.run("return window.__states;")
    finally:
        end_process_group(player)

    phases = [state["phase"] for state in states]
    check(phases == ["resuming", "recording", "pausing", "paused", "resuming", "recording", "stopping", "stopping"],
          f"the take went through {phases!r}")
    recorded_s = states[-1]["recordedMs"] / 1000
    check(recorded_s >= 2 * STRETCH_S - 0.3, f"only {recorded_s} s were recorded")
    check(path and os.path.dirname(path) == os.path.join(world.movies, "Lorvane"), f"the take was saved as {path!r}")
    check(os.path.basename(path).startswith("Screen Recording ") and path.endswith(".mov"), f"named {path!r}")
    facts = probe(path)
    video = [s for s in facts["streams"] if s["codec_type"] == "video"]
    audio = [s for s in facts["streams"] if s["codec_type"] == "audio"]
    check(len(video) == 1 and [video[0]["width"], video[0]["height"]] == [REGION["w"], REGION["h"]],
          f"the movie's pictures are {video!r}")
    check(len(audio) == 1, f"the movie's sound tracks are {audio!r}")
    duration = float(facts["format"]["duration"])
    check(abs(duration - recorded_s) <= 0.3,
          f"the movie lasts {duration:.3f} s for {recorded_s:.3f} s recorded (streams {facts['streams']!r})")
    loudest = loudest_db(path)
    check(loudest > -20, f"the tone is not heard in the movie (loudest {loudest} dB)")
    leftovers = [name for name in os.listdir(os.path.join(world.movies, "Lorvane")) if name != os.path.basename(path)]
    check(not leftovers, f"the Movies folder holds more: {leftovers!r}")


if __name__ == "__main__":
    check(shutil.which("pulseaudio") and shutil.which("paplay"), "PulseAudio and paplay are needed")
    sys.exit(run_scenarios({"region_take": scenario_region_take}, program_flag="--program", make_world=World))
