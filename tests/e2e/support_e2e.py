#!/usr/bin/env python3
"""Feedback from the real page in WebKit to a feedback service on 127.0.0.1 over HTTPS: the development
build with the browser stand-in for the core, pointed at a local server whose self-signed certificate the
browser is told to trust for that host alone.

Run under a display and a private session bus, with LV_WEB_MOCK_DIST naming the build:
    support_e2e.py --browser /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --scenario feedback
"""

import base64
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import urllib.parse
import zlib

from lv_e2e import check, run_scenarios, wait_until
from web_mock_e2e import ServedWorld, start_page

BIG_ANSWER_BYTES = 100 * 1024 * 1024
POSTED_LIMIT_BYTES = 1024 * 1024

SENT = "Thank you! Your message was sent."
FAILED = "The message could not be sent. Check your connection and try again."
RATE_LIMITED = "Too many messages for now. Please try again later."
INVALID_EMAIL = "This e-mail address does not look right."


class FeedbackService(http.server.BaseHTTPRequestHandler):
    """POST /api/feedback: keeps the JSON posted and gives the next of the answers the test queued. The page
    is served from another origin, so the answers carry the cross-origin headers a browser asks for."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def cross_origin(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Methods", "POST")
        self.send_header("Access-Control-Allow-Headers", "content-type")

    def do_OPTIONS(self):
        self.send_response(204)
        self.cross_origin()
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, POSTED_LIMIT_BYTES))
        service = self.server.service
        with service.lock:
            service.posted.append((self.path, json.loads(body)))
            status, answer = service.answers.pop(0)
        self.send_response(status)
        self.cross_origin()
        self.send_header("Content-Type", "application/json")
        size = answer if isinstance(answer, int) else len(answer)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            if isinstance(answer, int):
                # A flood: the page must stop reading long before the end.
                chunk = b" " * 65536
                for _ in range(answer // len(chunk)):
                    self.wfile.write(chunk)
            else:
                self.wfile.write(answer)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True


class ServiceState:
    def __init__(self):
        self.lock = threading.Lock()
        self.answers = []
        self.posted = []


class SiteWorld(ServedWorld):
    """The served build, and a feedback service on https://127.0.0.1 with a certificate made for it."""

    def __init__(self, root):
        super().__init__(root)
        cert, key = os.path.join(root, "site.pem"), os.path.join(root, "site.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        self.service = ServiceState()
        site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FeedbackService)
        site.daemon_threads = True
        site.service = self.service
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        site.socket = context.wrap_socket(site.socket, server_side=True)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        self.site = f"https://127.0.0.1:{site.server_address[1]}"
        self.browser_options = {"certificates": [{"host": "127.0.0.1", "certificateFile": cert}]}


def type_text(driver, text):
    actions = []
    for letter in text:
        actions += [{"type": "keyDown", "value": letter}, {"type": "keyUp", "value": letter}]
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


SHEET = "document.querySelector('[role=dialog][aria-labelledby=lv-feedback-title]')"


def open_sheet(driver):
    driver.run("window.__lvMock.emit('menu-command', {id: 'help.feedback'});")
    wait_until(lambda: driver.run(f"return document.activeElement === {SHEET}?.querySelector('textarea');"), "the feedback sheet")


def shown_diagnostics(driver):
    """What the sheet shows it will attach, once the core has given it."""
    return wait_until(lambda: (lambda text: text if text and text != "…" else None)(
        driver.run(f"return {SHEET}.querySelector('.lv-feedback-diagnostics pre')?.textContent;")), "the diagnostics shown")


def send_and_read(driver, world, status, answer):
    """Queues one answer, presses Send and returns what the sheet then says."""
    world.service.answers.append((status, answer))
    driver.run(f"{SHEET}.querySelector('button[type=submit]').click();")
    return wait_until(lambda: driver.run(f"""
        const sheet = {SHEET};
        const said = sheet?.querySelector('[role=alert], [role=status]')?.textContent;
        return said && !sheet.querySelector('button[type=submit]')?.textContent.includes('Sending') ? said : null;"""),
        f"the sheet's answer to a {status}")


def scenario_feedback(driver, args, world):
    """The status mapping against a real HTTPS server, a 100 MB answer that does not hold the sheet, exactly
    the shown diagnostics posted, and the browser fallback's address decoding with zlib to the message."""
    start_page(driver, world, f"window=main&site={urllib.parse.quote(world.site, safe='')}")
    open_sheet(driver)
    message = "The crop handles are hard to grab"
    type_text(driver, message)
    driver.run(f"{SHEET}.querySelector('input[type=email]').focus();")
    type_text(driver, "ana@example.org")
    diagnostics = shown_diagnostics(driver)

    for status, answer, expected in [
        (500, b'{"error":"boom"}', FAILED),
        (429, b"{}", RATE_LIMITED),
        (400, b'{"error":"invalid_email"}', INVALID_EMAIL),
        (400, BIG_ANSWER_BYTES, FAILED),
    ]:
        said = send_and_read(driver, world, status, answer)
        check(said == expected, f"a {status} answer made the sheet say {said!r}, not {expected!r}")

    path, posted = world.service.posted[-1]
    check(path == "/api/feedback", f"the feedback went to {path!r}")
    check(posted["message"] == message and posted["email"] == "ana@example.org" and posted["platform"] == "linux",
          f"the service was sent {posted!r}")
    check(posted.get("diagnostics") == diagnostics, "the diagnostics posted are not those the sheet showed")

    # The fallback hands the same form to the site's page in the address; the sheet then closes.
    driver.run("window.__opened = []; window.open = (address) => { window.__opened.push(address); return null; };")
    driver.run(f"[...{SHEET}.querySelectorAll('button')].find((b) => b.textContent === 'Continue in your browser').click();")
    address = wait_until(lambda: driver.run("return window.__opened[0];"), "the feedback page's address")
    page, fragment = address.split("#feedback=", 1)
    check(page == f"{world.site}/feedback" and len(address) <= 8000, f"the fallback opened {address[:120]!r}… ({len(address)} characters)")
    check(fragment.startswith("z"), f"the fallback's form is not compressed: {fragment[:40]!r}")
    packed = base64.urlsafe_b64decode(fragment[1:] + "=" * (-len(fragment[1:]) % 4))
    payload = json.loads(zlib.decompress(packed, wbits=-15))
    check(payload["message"] == message and payload["email"] == "ana@example.org" and payload["attach"] is True
          and payload["diagnostics"] == diagnostics, f"the fallback's form decodes to {payload!r}")
    wait_until(lambda: driver.run(f"return !{SHEET};"), "the sheet to close after handing the form to the browser")

    open_sheet(driver)
    if not driver.run(f"return {SHEET}.querySelector('textarea').value;"):
        type_text(driver, message)
    said = send_and_read(driver, world, 200, b'{"ok":true}')
    check(said == SENT, f"a 200 answer made the sheet say {said!r}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"feedback": scenario_feedback}, program_flag="--browser", make_world=SiteWorld))
