"""run-on-xvfb: many at once each get a display, a home and a runtime folder of their own; the command's
exit status comes back; the server, its cookie and the folders are gone afterwards."""
import concurrent.futures
import os
import subprocess
import sys
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run-on-xvfb")

# What the command sees: its display, its folders, whether it reaches the server with the cookie and
# whether a client without the cookie is turned away.
PROBE = """
echo "$DISPLAY $HOME $XDG_RUNTIME_DIR $(stat -c %a "$XDG_RUNTIME_DIR")"
xprop -root _NET_NONE >/dev/null 2>&1 && echo reached || echo unreachable
XAUTHORITY=/dev/null xprop -root _NET_NONE >/dev/null 2>&1 && echo stranger-reached || echo stranger-refused
"""


def run(command):
    return subprocess.run([RUNNER, "320x240x24", "sh", "-c", command], capture_output=True, text=True, timeout=120)


class RunOnXvfb(unittest.TestCase):
    def test_runs_side_by_side_apart(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=12) as pool:
            results = list(pool.map(lambda _: run(PROBE), range(12)))
        sessions = []
        for result in results:
            self.assertEqual(result.returncode, 0, result.stderr)
            first, reach, stranger = result.stdout.split("\n")[:3]
            display, home, runtime, mode = first.split()
            self.assertEqual((reach, stranger, mode), ("reached", "stranger-refused", "700"))
            sessions.append((display, home, runtime))
        for column in zip(*sessions):
            self.assertEqual(len(set(column)), len(sessions), column)
        for display, home, runtime in sessions:
            self.assertFalse(os.path.exists(os.path.dirname(home)), home)
            self.assertFalse(os.path.exists(f"/tmp/.X{display[1:]}-lock"), display)

    def test_gives_back_the_command_status(self):
        for status in (0, 1, 7):
            with self.subTest(status=status):
                self.assertEqual(run(f"exit {status}").returncode, status)

    def test_reports_a_server_that_cannot_start(self):
        result = subprocess.run([RUNNER, "not-a-size", "true"], capture_output=True, text=True, timeout=120)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("the X server did not start", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + ["-v"])
