#!/usr/bin/env python3
"""The front end's development build in WebKit itself: the build with the browser stand-in for the core,
served on loopback, loaded by MiniBrowser and driven through WebKitWebDriver.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...), with
LV_WEB_MOCK_DIST naming the build:
    web_mock_e2e.py --browser /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --scenario tile
"""

import base64
import functools
import http.server
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

from lv_e2e import World, check, run_scenarios, wait_until

GENERATED = "/Samples/Generated 20000x15000.png"


class ServedWorld(World):
    """A world whose build is served on 127.0.0.1 for as long as the run lasts."""

    def __init__(self, root):
        super().__init__(root)
        self.root = root
        dist = os.environ["LV_WEB_MOCK_DIST"]
        handler = functools.partial(Quiet, directory=dist)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        body = SHOWCASE.get(self.path)
        if body is None:
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def showcase_pixel(x, y):
    return [x % 256, 100 * y, 7, 255]


def probe_pixel(x, y):
    """Transparent on the left half, opaque colours that tell the place on the right."""
    return [4 * x, 5 * y, 200, 0 if x < 32 else 255]


def plain_pixel(x, y):
    """A gentle gradient: flat enough that any annotation stands out, varied enough to show in a redaction."""
    return [60 + x * 120 // 480, 150 + y * 60 // 320, 190 - x * 40 // 480, 255]


# A picture two tiles wide whose pixels tell where they are, and a document, named by a manifest; a
# small picture half transparent for the viewer; a plain picture for annotations.
SHOWCASE = {
    "/layer/manifest.json": json.dumps({"pictures": [{"name": "Plain.png", "url": "plain.png"}]}).encode(),
    "/layer/plain.png": png(480, 320, plain_pixel),
    "/probe/manifest.json": json.dumps({"pictures": [{"name": "Probe.png", "url": "probe.png"}]}).encode(),
    "/probe/probe.png": png(64, 48, probe_pixel),
    "/showcase/manifest.json": json.dumps({"pictures": [{"name": "Strip.png", "url": "strip.png"}],
                                           "documents": [{"name": "Guide.pdf", "url": "guide.pdf"}]}).encode(),
    "/showcase/strip.png": png(520, 2, showcase_pixel),
    "/showcase/guide.pdf": b"%PDF-1.4 guide",
}


def text_pdf(lines):
    """A one-page PDF in Helvetica: each line (text, x, y, degrees) set at its place, turned by its angle."""
    import math
    content = "".join(
        f"BT /F1 14 Tf {math.cos(math.radians(a)):.4f} {math.sin(math.radians(a)):.4f} "
        f"{-math.sin(math.radians(a)):.4f} {math.cos(math.radians(a)):.4f} {x} {y} Tm ({text}) Tj ET\n"
        for text, x, y, a in lines)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        f"<< /Length {len(content)} >>\nstream\n{content}endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n{body}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    return out.encode()

SHOWCASE["/pdf/lines.pdf"] = text_pdf([("First line of text", 40, 250, 0), ("Second line below", 40, 230, 0),
                                      ("Turned words", 300, 60, 90)])


def start_page(driver, world, query):
    driver.go(f"{world.base}/?{query}")
    wait_until(lambda: driver.run("return document.readyState === 'complete' && !!window.__lvMock;"), "the stand-in")
    view = wait_until(lambda: driver.run("const v = document.querySelector('[data-view]'); return v && v.dataset.view;"),
                      "a view to be mounted")
    return view


def expected_colour(x, y, width, height, blue):
    """The generated picture's colour at (x, y) of level 0, away from the grid and the tile labels."""
    return [255 * x // width, 255 * y // height, blue, 255]


def scenario_tile(driver, args, world):
    check(start_page(driver, world, "window=main") == "App", "the main window does not show the editor")
    # The picture's first tile, read through the client as the viewer reads it, then handed to WebGL2
    # and to a 2D canvas and read back from each, so that the engine's own paths carry the bytes.
    got = driver.run(f"""
        const backend = window.__lvMock.backend;
        const summary = await backend.openImage({json.dumps(GENERATED)});
        const tile = await backend.fetchTile(summary.docId, 0, 0, 0);
        const edge = await backend.fetchTile(summary.docId, 0, 39, 29);
        const at = (bytes, width, x, y) => Array.from(bytes.slice((y * width + x) * 4, (y * width + x) * 4 + 4));

        const gl = document.createElement('canvas').getContext('webgl2');
        let webgl = null;
        if (gl) {{
          const texture = gl.createTexture();
          gl.bindTexture(gl.TEXTURE_2D, texture);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 512, 512, 0, gl.RGBA, gl.UNSIGNED_BYTE, tile);
          const frame = gl.createFramebuffer();
          gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
          gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
          const out = new Uint8Array(4);
          gl.readPixels(300, 300, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
          webgl = Array.from(out);
        }}
        const canvas = document.createElement('canvas');
        canvas.width = 512;
        canvas.height = 512;
        const context = canvas.getContext('2d');
        context.putImageData(new ImageData(new Uint8ClampedArray(tile), 512, 512), 0, 0);
        // The pictures the stand-in hands out as addresses must decode in the engine.
        const decoded = async (address) => {{
          const image = new Image();
          image.src = address;
          await image.decode();
          return [image.naturalWidth, image.naturalHeight];
        }};
        const layer = await backend.regionImage(summary.docId, {{x: 0, y: 0, width: 10, height: 10}});
        const pictures = [await decoded(layer.dataUrl), await decoded(backend.thumbUrl(1, 0))];
        return {{pictures, width: summary.width, height: summary.height, docId: summary.docId, length: tile.length,
                 pixel: at(tile, 512, 300, 300), edgeLength: edge.length, edgePixel: at(edge, 32, 31, 151),
                 webgl, canvas: Array.from(context.getImageData(300, 300, 1, 1).data)}};""")
    check((got["width"], got["height"]) == (20000, 20000 * 3 // 4), f"the generated picture is {got!r}")
    check(got["length"] == 512 * 512 * 4, f"the first tile holds {got['length']} bytes")
    blue = got["docId"] * 53 % 256
    colour = expected_colour(300, 300, 20000, 15000, blue)
    check(got["pixel"] == colour, f"pixel (300, 300) of the first tile is {got['pixel']}, not {colour}")
    check(got["edgeLength"] == 32 * 152 * 4, f"the corner tile holds {got['edgeLength']} bytes")
    corner = expected_colour(19999, 14999, 20000, 15000, blue)
    check(got["edgePixel"] == corner, f"the picture's last pixel is {got['edgePixel']}, not {corner}")
    check(got["webgl"] == colour, f"WebGL2 gives back {got['webgl']} for {colour}")
    check(got["pictures"] == [[1, 1], [160, 120]], f"the layer and thumbnail pictures decode as {got['pictures']}")
    check(got["canvas"] == colour, f"a 2D canvas gives back {got['canvas']} for {colour}")


def scenario_showcase(driver, args, world):
    start_page(driver, world, "window=main&showcase=showcase%2Fmanifest.json")
    # The engine itself decodes the listed picture; the stand-in cuts its tiles and hands back the document.
    got = driver.run("""
        const backend = window.__lvMock.backend;
        const folder = await backend.listFolder('/Samples');
        const summary = await backend.openImage('/Samples/Strip.png');
        const edge = new Uint8Array(await backend.fetchTile(summary.docId, 0, 1, 0));
        const pdf = new TextDecoder().decode(await backend.readPdf('/Samples/Guide.pdf'));
        const image = new Image();
        image.src = backend.thumbUrl(folder.listingId, 1);
        await image.decode();
        return {names: folder.entries.map((e) => e.name), size: [summary.width, summary.height],
                edgeLength: edge.length, edgePixel: Array.from(edge.slice((1 * 8 + 5) * 4, (1 * 8 + 5) * 4 + 4)), pdf,
                thumbnail: [image.naturalWidth, image.naturalHeight]};""")
    check(got["names"] == ["Guide.pdf", "Strip.png"], f"the sample folder lists {got['names']!r}")
    check(got["size"] == [520, 2], f"the listed picture opens as {got['size']}")
    check(got["edgeLength"] == 8 * 2 * 4, f"its second tile holds {got['edgeLength']} bytes")
    check(got["edgePixel"] == showcase_pixel(517, 1), f"its pixel (517, 1) is {got['edgePixel']}")
    check(got["pdf"] == "%PDF-1.4 guide", f"the listed document reads {got['pdf']!r}")
    check(got["thumbnail"] == [520, 2], f"its thumbnail decodes as {got['thumbnail']}")


def scenario_events(driver, args, world):
    start_page(driver, world, "window=w2&open=%2Fa.png")
    shown = lambda: driver.run("return document.querySelector('.lv-docname')?.textContent;")
    # The editor shows the first path of the address at start.
    wait_until(lambda: shown() == "a.png", "the path of the address")
    paths = driver.run("return await window.__lvMock.backend.takeInitialPaths();")
    check(paths == ["/a.png"], f"the paths of the address are {paths!r}")
    # The stand-in's console handle raises an event in the page; the editor shows the first path it brings.
    driver.run("window.__lvMock.emit('open-paths', {paths: ['/Samples/Photo 001.jpg', '/b c.png']});")
    wait_until(lambda: shown() == "Photo 001.jpg", "the open-paths event")

def start_viewer(driver, world, query):
    check(start_page(driver, world, query) == "ViewerStage", "the stand-in does not stage the viewer")
    wait_until(lambda: driver.run("return !!window.__lvViewer;"), "the viewer to show the picture")
    settle_viewer(driver)


def settle_viewer(driver):
    """Waits until a drawn frame leaves no tile to fetch."""
    wait_until(lambda: driver.run("""
        const handle = window.__lvViewer.handle;
        handle.drawNow();
        const stats = handle.renderStats();
        return stats.idle && stats.tilesLoaded > 0;"""), "every tile of the view")


# The colour the viewer shows at a picture point: read from the canvas at the point's screen place.
SAMPLE_AT = """
    const handle = window.__lvViewer.handle;
    const sample = (x, y) => {
      const at = handle.docToClient({x: x + 0.5, y: y + 0.5});
      const rgba = handle.samplePixel(at.x, at.y);
      return rgba && [rgba.r, rgba.g, rgba.b, rgba.a];
    };"""


def to_linear(c):
    return c / 12.92 if c < 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    return 12.92 * c if c < 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def scenario_viewer_pixel(driver, args, world):
    start_viewer(driver, world, "window=main&viewer=" + GENERATED.replace("/", "%2F").replace(" ", "%20"))
    got = driver.run(SAMPLE_AT + """
        const outside = handle.samplePixel(3, 300);
        const figures = handle.drawNow();
        handle.actual();
        return {outside, fitLevel: figures.level, docId: window.__lvViewer.summary.docId};""")
    check(got["outside"] is None, f"a point beside the picture samples as {got['outside']!r}")
    check(got["fitLevel"] == 4, f"the fitted view draws level {got['fitLevel']}")
    settle_viewer(driver)
    # At 100 % the full-size level is drawn: a pixel away from the grid lines and the tile labels.
    point = (10037, 7545)
    got = driver.run(SAMPLE_AT + f"""
        return {{pixel: sample({point[0]}, {point[1]}), level: handle.drawNow().level, errors: window.__lvViewer.errors}};""")
    expected = expected_colour(*point, 20000, 15000, 53)
    check(got["level"] == 0 and got["pixel"] == expected, f"at 100 % level {got['level']} shows {got['pixel']}, not {expected}")
    check(got["errors"] == [], f"the viewer reported {got['errors']!r}")
    # The adjustment preview changes what is shown, not the picture: +50 exposure doubles linear light.
    driver.run("window.__lvViewer.setAdjust({exposure: 50, temperature: 0, brightness: 0, contrast: 0, saturation: 0});")
    # The page has rendered the new state when setAdjust returns; the viewer draws it at a coming frame.
    adjusted = driver.run(SAMPLE_AT + f"""
        const unadjusted = JSON.stringify({json.dumps(expected)});
        for (let i = 0; i < 600 && JSON.stringify(sample({point[0]}, {point[1]})) === unadjusted; i++)
          await new Promise((done) => requestAnimationFrame(done));
        return sample({point[0]}, {point[1]});""")
    brighter = [round(255 * to_srgb(min(1.0, 2 * to_linear(c / 255)))) for c in expected[:3]] + [255]
    check(adjusted is not None and all(abs(a - b) <= 1 for a, b in zip(adjusted, brighter)),
          f"with +50 exposure {adjusted} shows, not {brighter}")
    # At 150 % in the bottom right corner the last device pixel lies past the centre of the picture's last
    # texel, in a tile at the level's edge (32 x 152 texels): it shows that texel, with nothing of beyond.
    driver.run("window.__lvViewer.setAdjust(null); const h = window.__lvViewer.handle; h.zoomToPercent(150); h.setView({...h.getView(), fx: 1, fy: 1});")
    settle_viewer(driver)
    corner = driver.run(SAMPLE_AT + """
        const box = document.querySelector('.lv-viewer').getBoundingClientRect();
        const rgba = handle.samplePixel(box.right - 0.5 / devicePixelRatio, box.bottom - 0.5 / devicePixelRatio);
        return rgba && [rgba.r, rgba.g, rgba.b, rgba.a];""")
    last = expected_colour(19999, 14999, 20000, 15000, 53)
    check(corner is not None and all(abs(a - b) <= 1 for a, b in zip(corner, last)),
          f"the corner pixel at 150 % shows {corner}, not {last}")


def scenario_viewer_transparency(driver, args, world):
    start_viewer(driver, world, "window=main&showcase=probe%2Fmanifest.json&viewer=%2FSamples%2FProbe.png")
    # The small picture shows at 100 %, centred; its transparent half shows the checkerboard.
    got = driver.run(SAMPLE_AT + """
        const canvas = document.querySelector('.lv-viewer canvas');
        const checker = (x, y) => {
          const at = handle.docToClient({x: x + 0.5, y: y + 0.5});
          const box = canvas.getBoundingClientRect();
          const dx = Math.floor((at.x - box.left) * devicePixelRatio);
          const dy = canvas.height - 1 - Math.floor((at.y - box.top) * devicePixelRatio);
          return (Math.floor(dx / 8) + Math.floor(dy / 8)) % 2 === 0 ? 204 : 158;
        };
        return {opaque: sample(40, 30), clear: [sample(3, 5), sample(12, 5)], greys: [checker(3, 5), checker(12, 5)],
                zoom: handle.getView().zoom};""")
    check(got["zoom"] == 1, f"the small picture is shown at zoom {got['zoom']}")
    check(got["opaque"] == probe_pixel(40, 30), f"an opaque pixel shows as {got['opaque']}")
    greys = [[grey, grey, grey, 255] for grey in got["greys"]]
    check(got["clear"] == greys, f"transparent pixels show as {got['clear']}, not the checkerboard's {greys}")


def scenario_viewer_context_loss(driver, args, world):
    start_viewer(driver, world, "window=main&viewer=" + GENERATED.replace("/", "%2F").replace(" ", "%20"))
    before = driver.run(SAMPLE_AT + "return {pixel: sample(10037, 7545), loaded: handle.renderStats().tilesLoaded};")
    driver.run("""
        const gl = document.querySelector('.lv-viewer canvas').getContext('webgl2');
        window.__loseContext = gl.getExtension('WEBGL_lose_context');
        window.__loseContext.loseContext();
        await new Promise((done) => setTimeout(done, 100));""")
    lost = driver.run(SAMPLE_AT + "return sample(10037, 7545);")
    check(lost is None, f"a lost context still samples {lost!r}")
    driver.run("window.__loseContext.restoreContext();")
    # Every tile of the view comes again, without any action of the user.
    wait_until(lambda: driver.run(f"""
        const stats = window.__lvViewer.handle.renderStats();
        return stats.idle && stats.tilesLoaded >= {2 * before['loaded']};"""), "the tiles after the restored context")
    after = driver.run(SAMPLE_AT + "handle.drawNow(); return sample(10037, 7545);")
    check(before["pixel"] is not None and after == before["pixel"], f"after a restored context {after} shows, not {before['pixel']}")


def scenario_viewer_bad_tile(driver, args, world):
    start_viewer(driver, world, "window=main&viewer=" + GENERATED.replace("/", "%2F").replace(" ", "%20"))
    # The full-size tile under the centre comes back cut short; at 100 % the level beneath shows there.
    got = driver.run(SAMPLE_AT + """
        const backend = window.__lvMock.backend;
        const whole = backend.fetchTile;
        window.__asked = 0;
        backend.fetchTile = async (docId, level, col, row, signal) => {
          const bytes = await whole(docId, level, col, row, signal);
          if (level !== 0 || col !== 19 || row !== 14) return bytes;
          window.__asked++;
          return bytes.slice(0, 100);
        };
        handle.actual();
        return null;""")
    settle_viewer(driver)
    got = driver.run(SAMPLE_AT + """
        handle.zoomStep(1);
        handle.drawNow();
        handle.zoomStep(-1);
        handle.drawNow();
        return {errors: window.__lvViewer.errors, asked: window.__asked, centre: sample(10037, 7545),
                neighbour: sample(10300, 7545), level: handle.drawNow().level};""")
    check(got["errors"] == ["Tile 0/19/14: expected 1048576 bytes, got 100"], f"the viewer reported {got['errors']!r}")
    check(got["asked"] == 1, f"the refused tile was asked for {got['asked']} times")
    expected = expected_colour(10037, 7545, 20000, 15000, 53)
    centre = got["centre"]
    check(centre is not None and all(abs(a - b) <= 3 for a, b in zip(centre, expected)),
          f"where the tile is missing {centre} shows, not about {expected} from the level beneath")
    neighbour = expected_colour(10300, 7545, 20000, 15000, 53)
    check(got["level"] == 0 and got["neighbour"] == neighbour, f"the next tile shows {got['neighbour']}, not {neighbour}")


ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def scenario_input(driver, args, world):
    start_page(driver, world, "window=main")
    # A text field and a drawing surface of the page's own, given real keys and a real pointer by WebKit.
    driver.run("""
        const field = document.createElement('input');
        field.id = 'probe-field';
        const pad = document.createElement('div');
        pad.id = 'probe-pad';
        pad.style.cssText = 'position:fixed;left:100px;top:100px;width:200px;height:150px;touch-action:none';
        window.__probe = [];
        for (const kind of ['pointerdown', 'pointermove', 'pointerup']) {
          pad.addEventListener(kind, (e) => window.__probe.push([e.type, e.pointerType, e.offsetX, e.offsetY, e.buttons]));
        }
        document.body.append(field, pad);""")
    session = f"/session/{driver.session}"
    found = driver.call("POST", f"{session}/element", {"using": "css selector", "value": "#probe-field"})
    typed = "Grüße, 1 ✓"
    driver.call("POST", f"{session}/element/{found[ELEMENT]}/value", {"text": typed})
    value = driver.run("return document.getElementById('probe-field').value;")
    check(value == typed, f"the field holds {value!r} after typing {typed!r}")

    actions = [{"type": "pointerMove", "origin": "viewport", "x": 120, "y": 130},
               {"type": "pointerDown", "button": 0},
               {"type": "pointerMove", "origin": "viewport", "x": 180, "y": 160, "duration": 100},
               {"type": "pointerUp", "button": 0}]
    driver.call("POST", f"{session}/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]})
    seen = driver.run("return window.__probe;")
    check(seen and seen[0][0] == "pointermove", f"the pointer events are {seen!r}")
    down = [e for e in seen if e[0] == "pointerdown"]
    up = [e for e in seen if e[0] == "pointerup"]
    check(down == [["pointerdown", "mouse", 20, 30, 1]], f"the press is {down!r}")
    check(up == [["pointerup", "mouse", 80, 60, 0]], f"the release is {up!r}")


CONTROL = "\ue009"


def press_keys(driver, *values):
    """Real key presses through WebKit: each value held down in turn, then all released in reverse."""
    actions = [{"type": "keyDown", "value": v} for v in values] + [{"type": "keyUp", "value": v} for v in reversed(values)]
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


def scenario_commands(driver, args, world):
    """The window's own keys: Ctrl+S is kept from the system and from later listeners and asks before it
    writes over the opened file, Ctrl+/ opens the shortcuts sheet with the keys written for this system,
    Ctrl+K the command palette."""
    start_page(driver, world, "window=w2&open=%2Fa.png")
    wait_until(lambda: driver.run("return document.querySelector('.lv-docname')?.textContent;") == "a.png", "the picture")
    # A menu item whose command cannot run says why; a payload without an id is dropped on the way.
    driver.run("window.__lvMock.emit('menu-command', null); window.__lvMock.emit('menu-command', {id: 'view.grid'});")
    wait_until(lambda: driver.run("return [...document.querySelectorAll('.lv-toast')].some((t) => t.textContent.includes('No folder open'));"),
               "the toast of a disabled menu command")
    driver.run("""
        window.__keys = [];
        window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.ctrlKey, e.defaultPrevented]));""")
    press_keys(driver, CONTROL, "s")
    seen = wait_until(lambda: driver.run("return window.__keys.filter((k) => k[0].toLowerCase() === 's');"), "the Ctrl+S press")
    check(seen == [["s", True, True]], f"Ctrl+S reached the page's later listeners as {seen!r}")
    question = "document.querySelector('[role=alertdialog][aria-labelledby=lv-confirm-title]')"
    asked = wait_until(lambda: driver.run(f"return {question}?.textContent;"), "the question before writing over a.png")
    check("Replace the original image?" in asked, f"Ctrl+S asked {asked[:200]!r}")
    press_keys(driver, "\ue00c")
    wait_until(lambda: driver.run(f"return !{question};"), "Escape to cancel the save")

    press_keys(driver, CONTROL, "/")
    sheet = "document.querySelector('[role=dialog][aria-labelledby=lv-shortcuts-title]')"
    text = wait_until(lambda: driver.run(f"return {sheet}?.textContent;"), "the shortcuts sheet")
    check("Ctrl+Shift+S" in text and "⌘K" not in text, f"the shortcuts sheet reads {text[:200]!r}")
    press_keys(driver, "\ue00c")
    wait_until(lambda: driver.run(f"return !{sheet};"), "Escape to close the shortcuts sheet")

    press_keys(driver, CONTROL, "k")
    field = "document.querySelector('input[aria-label=\"Search commands\"]')"
    wait_until(lambda: driver.run(f"return document.activeElement === {field};"), "the palette's search field to take the focus")
    for letter in "zz":
        press_keys(driver, letter)
    wait_until(lambda: driver.run("return document.body.textContent.includes('No matching commands');"), "no match for zz")


def scenario_emoji(driver, args, world):
    """The system's colour emoji font draws the sticker emoji as pictures the core can take; a glyph that
    only a monochrome font has is refused, so the core keeps its own drawing."""
    start_page(driver, world, "window=w2")
    picture = lambda glyph: driver.call("POST", f"/session/{driver.session}/execute/async", {
        "script": "const done = arguments[arguments.length - 1];"
                  "window.__lvMock.backend.emojiPicture(arguments[0]).then(done, (e) => done('failed: ' + e));",
        "args": [glyph]})
    for glyph in ["1f600", "2764", "1f44d"]:
        shown = picture(glyph)
        check(isinstance(shown, str) and shown.startswith("data:image/png;base64,"), f"{glyph} gives {str(shown)[:60]!r}")
        png = base64.b64decode(shown.split(",", 1)[1])
        width, height = struct.unpack(">II", png[16:24])
        check((width, height) == (160, 160), f"{glyph} is {width}x{height}")
    # The place-of-interest sign is a text symbol: no colour font draws it.
    check(picture("2318") is None, "a monochrome symbol was taken as a colour emoji")


LAYER_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "annotations", "layer")
# A pixel is compared when the exported picture is flat around it (no channel of a pixel within two pixels
# differs from it by more than FLAT); there the two drawings must agree within TOLERANCE per channel.
FLAT = 12
TOLERANCE = 16

# Decodes the screenshot and the export in the page and compares them there, where it takes a moment:
# {compared, worst: [difference, x, y, shown, exported]}.
COMPARE_IN_PAGE = """
    const [shotData, burnedData, ox, oy, flat] = arguments;
    const decode = async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d', {willReadFrequently: true});
      context.drawImage(image, 0, 0);
      return {width: canvas.width, height: canvas.height, data: context.getImageData(0, 0, canvas.width, canvas.height).data};
    };
    const shot = await decode(shotData);
    const burned = await decode(burnedData);
    const {width, height} = burned;
    const at = (picture, x, y, c) => picture.data[(y * picture.width + x) * 4 + c];
    // The lowest and highest value of each channel over the 5 x 5 square around each pixel.
    const extremes = (c, pick) => {
      const rows = new Float64Array(width * height);
      for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
        let v = at(burned, x, y, c);
        for (let d = -2; d <= 2; d++) if (x + d >= 0 && x + d < width) v = pick(v, at(burned, x + d, y, c));
        rows[y * width + x] = v;
      }
      const out = new Float64Array(width * height);
      for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
        let v = rows[y * width + x];
        for (let d = -2; d <= 2; d++) if (y + d >= 0 && y + d < height) v = pick(v, rows[(y + d) * width + x]);
        out[y * width + x] = v;
      }
      return out;
    };
    const low = [0, 1, 2].map((c) => extremes(c, Math.min));
    const high = [0, 1, 2].map((c) => extremes(c, Math.max));
    let compared = 0;
    let worst = [0, null, null, null, null];
    for (let y = 2; y < height - 2; y++) for (let x = 2; x < width - 2; x++) {
      const own = [0, 1, 2].map((c) => at(burned, x, y, c));
      if (own.some((v, c) => v - low[c][y * width + x] > flat || high[c][y * width + x] - v > flat)) continue;
      compared++;
      const shown = [0, 1, 2].map((c) => at(shot, ox + x, oy + y, c));
      const difference = Math.max(...shown.map((v, c) => Math.abs(v - own[c])));
      if (difference > worst[0]) worst = [difference, x, y, shown, own];
    }
    return {compared, worst};"""

def scenario_layer_export(driver, args, world):
    """Each fixture drawn by the annotation layer over the plain picture and burned by the core's renderer
    agree at every pixel away from edges."""
    start_viewer(driver, world, "window=main&showcase=layer%2Fmanifest.json&viewer=%2FSamples%2FPlain.png")
    burn = os.environ["LV_ANNOTATE_BURN"]
    folder = tempfile.mkdtemp(dir=world.root)
    plain = os.path.join(folder, "plain.png")
    with open(plain, "wb") as out:
        out.write(SHOWCASE["/layer/plain.png"])
    session = f"/session/{driver.session}"
    stage = driver.call("POST", f"{session}/element", {"using": "css selector", "value": ".lv-viewer"})[ELEMENT]
    failures = []
    for name in sorted(os.listdir(LAYER_FIXTURES)):
        with open(os.path.join(LAYER_FIXTURES, name)) as source:
            annotations = json.load(source)
        burned_path = os.path.join(folder, name + ".png")
        subprocess.run([burn, plain, os.path.join(LAYER_FIXTURES, name), burned_path], check=True, timeout=60)
        previews = sum(1 for a in annotations if a["kind"] == "redaction" and a.get("method", "solid") != "solid")
        origin = driver.run(f"""
            window.__lvViewer.setAnnotations({json.dumps(annotations)});
            const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
            for (let i = 0; i < 200 && document.querySelectorAll('[data-preview]').length < {previews}; i++) await frames();
            await Promise.all([...document.querySelectorAll('.lv-annotation-layer image')].map((image) =>
              new Promise((done) => {{ const probe = new Image(); probe.onload = probe.onerror = done; probe.src = image.getAttribute('href'); }})));
            await frames();
            const at = window.__lvViewer.handle.docToClient({{x: 0, y: 0}});
            const box = document.querySelector('.lv-viewer').getBoundingClientRect();
            return {{x: at.x - box.left, y: at.y - box.top, ratio: devicePixelRatio, zoom: window.__lvViewer.handle.getView().zoom,
                     previews: document.querySelectorAll('[data-preview]').length}};""")
        check(origin["ratio"] == 1 and origin["zoom"] == 1, f"the picture shows at zoom {origin['zoom']}, ratio {origin['ratio']}")
        check(origin["previews"] == previews, f"{name}: {origin['previews']} of {previews} redaction previews shown")
        check(origin["x"] == int(origin["x"]) and origin["y"] == int(origin["y"]), f"the picture sits at {origin}")
        shot = driver.call("GET", f"{session}/element/{stage}/screenshot")
        with open(burned_path, "rb") as burned_file:
            burned = base64.b64encode(burned_file.read()).decode()
        keep = os.environ.get("LV_LAYER_SHOTS")
        if keep:
            with open(os.path.join(keep, name + ".layer.png"), "wb") as out:
                out.write(base64.b64decode(shot))
            with open(os.path.join(keep, name + ".core.png"), "wb") as out:
                out.write(base64.b64decode(burned))
        result = driver.call("POST", f"{session}/execute/async", {
            "script": "const done = arguments[arguments.length - 1]; (async () => {" + COMPARE_IN_PAGE + "})().then(done, (e) => done(String(e)));",
            "args": [shot, burned, int(origin["x"]), int(origin["y"]), FLAT]})
        check(isinstance(result, dict), f"{name}: the comparison failed in the page: {result!r}")
        compared, (difference, *where) = result["compared"], result["worst"]
        print(f"{name}: {compared} pixels compared, largest difference {difference} at {where}")
        if compared < 480 * 320 // 2:
            failures.append(f"{name}: only {compared} pixels lie away from edges")
        elif difference > TOLERANCE:
            failures.append(f"{name}: the layer shows {where[2]} at {where[:2]} where the export has {where[3]}")
    check(not failures, "; ".join(failures))


# WebDriver's codes of the keys the editor's test presses.
CONTROL, SHIFT, ENTER = "\ue009", "\ue008", "\ue007"

# The annotations the layer draws, by kind, in list order.
SHOWN_KINDS = "return [...document.querySelectorAll('.lv-annotation-layer g[data-kind]')].map((g) => g.dataset.kind);"


def drag_mouse(driver, x0, y0, x1, y1):
    """A press, four moves towards the end, and a release: a drag of the primary button."""
    steps = [{"type": "pointerMove", "origin": "viewport", "x": x0 + (x1 - x0) * k // 4, "y": y0 + (y1 - y0) * k // 4,
              "duration": 20} for k in range(1, 5)]
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "origin": "viewport", "x": x0, "y": y0}, {"type": "pointerDown", "button": 0},
                    *steps, {"type": "pointerUp", "button": 0}]}]})


def scenario_annotate(driver, args, world):
    """Arrows, rectangles and texts drawn by dragging and typing, undone and redone by their keys, and a text
    that Enter does not commit while an input method composes."""
    start_page(driver, world, "window=main&open=%2FSamples%2Fnotes.png")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-annotation-layer');"), "the picture and its layer")
    box = driver.run("const r = document.querySelector('.lv-viewer').getBoundingClientRect();"
                     "return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};")
    cx, cy = box["x"], box["y"]
    session = f"/session/{driver.session}"

    def keys(*strokes):
        actions = []
        for stroke in strokes:
            actions += [{"type": "keyDown", "value": k} for k in stroke]
            actions += [{"type": "keyUp", "value": k} for k in reversed(stroke)]
        driver.call("POST", f"{session}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def drag(x0, y0, x1, y1):
        drag_mouse(driver, x0, y0, x1, y1)

    def shown(expected, what):
        wait_until(lambda: driver.run(SHOWN_KINDS) == expected, what)

    def open_text(x, y):
        drag(x, y, x, y)
        wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Annotation text';"),
                   "the text field to hold the focus")

    keys("a")
    drag(cx - 150, cy - 80, cx - 40, cy - 80)
    shown(["arrow"], "the dragged arrow")
    keys("r")
    drag(cx - 150, cy - 20, cx - 40, cy + 60)
    shown(["arrow", "rect"], "the dragged rectangle")
    keys("t")
    open_text(cx + 40, cy)
    keys(*"Note")
    keys(ENTER)
    shown(["arrow", "rect", "text"], "the typed text")
    content = driver.run("return document.querySelector('.lv-annotation-layer g[data-kind=text]').textContent;")
    check(content == "Note", f"the text reads {content!r}")

    keys((CONTROL, "z"))
    keys((CONTROL, "z"))
    shown(["arrow"], "two steps undone")
    keys((CONTROL, SHIFT, "z"))
    shown(["arrow", "rect"], "one step redone")

    # Xvfb has no input method: the composition's events are raised in the page around real keys.
    open_text(cx + 40, cy + 80)
    keys(*"ka")
    driver.run("document.activeElement.dispatchEvent(new CompositionEvent('compositionstart', {data: '', bubbles: true}));")
    keys(ENTER)
    state = driver.run("return {field: document.activeElement?.getAttribute('aria-label'), kinds: " + SHOWN_KINDS[len("return "):-1] + "};")
    check(state == {"field": "Annotation text", "kinds": ["arrow", "rect"]}, f"Enter while composing gave {state!r}")
    driver.run("document.activeElement.dispatchEvent(new CompositionEvent('compositionend', {data: 'ka', bubbles: true}));"
               "await new Promise((done) => setTimeout(done, 300));")
    keys(ENTER)
    shown(["arrow", "rect", "text"], "the text committed after the composition")

    # The tool palette beside the stage: its shape tool chosen by a click, then a rectangle dragged with it.
    pressed = "return document.querySelector('.lv-tool-palette [data-tool=shape]').getAttribute('aria-pressed');"
    check(driver.run(pressed) == "false", "the palette's shape tool is up while the text tool is active")
    found = driver.call("POST", f"{session}/element", {"using": "css selector", "value": ".lv-tool-palette [data-tool=shape]"})
    driver.call("POST", f"{session}/element/{found[ELEMENT]}/click", {})
    wait_until(lambda: driver.run(pressed) == "true", "the palette's shape tool pressed")
    drag(cx + 60, cy - 140, cx + 160, cy - 90)
    shown(["arrow", "rect", "text", "rect"], "the rectangle drawn with the palette's tool")


def click_at(driver, x, y, button=0):
    """A press and release at one spot, without any move between: a plain click of the mouse."""
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
                    {"type": "pointerDown", "button": button}, {"type": "pointerUp", "button": button}]}]})


def scenario_text_click(driver, args, world):
    """The text tool chosen on the palette, then one click on the picture without any move: the field opens
    at the click, inside the stage, and takes the typed keys."""
    start_page(driver, world, "window=main&open=%2FSamples%2Fnotes.png")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-annotation-layer');"), "the picture and its layer")
    session = f"/session/{driver.session}"
    found = driver.call("POST", f"{session}/element", {"using": "css selector", "value": ".lv-tool-palette [data-tool=text]"})
    driver.call("POST", f"{session}/element/{found[ELEMENT]}/click", {})
    box = driver.run("const r = document.querySelector('.lv-viewer').getBoundingClientRect();"
                     "return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};")
    click_at(driver, box["x"], box["y"])
    field = wait_until(lambda: driver.run("""
        const f = document.activeElement;
        if (f?.getAttribute('aria-label') !== 'Annotation text') return null;
        const r = f.getBoundingClientRect();
        return {x: Math.round(r.left), top: r.top, bottom: r.bottom};"""), "the text field to hold the focus")
    check(field["x"] == box["x"] and field["top"] <= box["y"] <= field["bottom"], f"the field lies at {field!r}, the click at {box!r}")
    driver.call("POST", f"{session}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        a for k in "Hi" for a in ({"type": "keyDown", "value": k}, {"type": "keyUp", "value": k})]}]})
    typed = wait_until(lambda: driver.run("return document.activeElement?.value;"), "the typed keys")
    check(typed == "Hi", f"the field holds {typed!r}")


MENU_LABELS = """return [...document.querySelectorAll('[role=menu] [role=menuitem]')].map((m) =>
    [m.firstElementChild.textContent, m.getAttribute('aria-disabled') === 'true', m.getAttribute('title')]);"""


def scenario_menus(driver, args, world):
    """A right click on the picture opens the stage's menu at the pointer, inside the window, with its
    disabled items saying why; Escape and a press outside close it. A right click on a filmstrip entry
    opens that entry's menu, whose comparison opens a second menu of the other pictures."""
    start_page(driver, world, "window=main&open=%2FSamples%2Fnotes.png")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-annotation-layer');"), "the picture and its layer")
    box = driver.run("const r = document.querySelector('.lv-viewer').getBoundingClientRect();"
                     "return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),"
                     "right: Math.floor(r.right) - 2, bottom: Math.floor(r.bottom) - 2};")
    click_at(driver, box["x"], box["y"], button=2)
    items = wait_until(lambda: driver.run(MENU_LABELS), "the stage's menu")
    labels = [label for label, _, _ in items]
    check(labels[:3] == ["Select all", "Paste", "Paste and replace image"] and "Zoom to fit" in labels, f"the stage's menu reads {labels!r}")
    check(items[0][1:] == [True, "No annotations"], f"Select all without annotations reads {items[0]!r}")
    at = driver.run("const r = document.querySelector('[role=menu]').getBoundingClientRect(); return [r.left, r.top];")
    check(at == [box["x"], box["y"]], f"the menu opened at {at!r}, the click was at {box!r}")
    press_keys(driver, "\ue00c")
    wait_until(lambda: driver.run("return !document.querySelector('[role=menu]');"), "Escape to close the menu")

    # At the stage's far corner the menu moves to stay 4 px inside the window; a press outside closes it.
    click_at(driver, box["right"], box["bottom"], button=2)
    inside = wait_until(lambda: driver.run("""const m = document.querySelector('[role=menu]');
        if (!m) return null;
        const r = m.getBoundingClientRect();
        return [innerWidth - r.right, innerHeight - r.bottom];"""), "the menu at the corner")
    check(min(inside) >= 4 and min(inside) < 6, f"the menu lies {inside!r} px from the window's right and bottom edges")
    click_at(driver, box["x"] - 100, box["y"])
    wait_until(lambda: driver.run("return !document.querySelector('[role=menu]');"), "a press outside to close the menu")

    start_page(driver, world, "window=main&open=%2FSamples")
    # The listing may come in steps: the entry's menu offers a comparison once a second photo is listed.
    cells = wait_until(lambda: (lambda got: got if sum(c[0].startswith("Photo ") for c in got) >= 2 else None)(
        driver.run("""return [...document.querySelectorAll('.lv-filmcell')].map((c) => {
        const r = c.getBoundingClientRect();
        return [c.title, Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];});""")), "two photos in the filmstrip")
    # A photo: the folder's generated pictures are very large, and their comparison is slow on a loaded machine.
    name, x, y = next(cell for cell in cells if cell[0].startswith("Photo "))
    click_at(driver, x, y, button=2)
    items = wait_until(lambda: driver.run(MENU_LABELS), "the entry's menu")
    labels = [label for label, _, _ in items]
    check(labels == ["Open", "Open in New Window", "Compare with…"], f"the menu of {name} reads {labels!r}")
    press_keys(driver, "\ue015")
    press_keys(driver, "\ue015")
    press_keys(driver, "\ue015")
    press_keys(driver, ENTER)
    others = wait_until(lambda: (lambda got: got if got and got[0][0] != "Open" else None)(driver.run(MENU_LABELS)), "the second menu")
    names = [label for label, _, _ in others]
    check(name not in names and len(names) >= 2, f"the pictures to compare {name} with are {names!r}")
    # Another photo: the folder also holds a clip, a drawing and very large generated pictures.
    other = next(i for i, label in enumerate(names) if label.startswith("Photo "))
    for _ in range(other + 1):
        press_keys(driver, "\ue015")
    press_keys(driver, ENTER)
    shown = wait_until(lambda: driver.run("return document.querySelector('[aria-label=\"Compare images\"]')?.textContent;"),
                       "the comparison")
    check(name in shown and names[other] in shown, f"the comparison shows {shown!r}, not {name} beside {names[other]}")
    # The comparison covers the picture: its tools wait until Escape closes it.
    tool_off = "return document.querySelector('.lv-tool-palette [data-tool=text]').disabled;"
    check(driver.run(tool_off) is True, "the tool palette stays usable under the comparison")
    press_keys(driver, "\ue00c")
    wait_until(lambda: driver.run(tool_off) is False, "Escape to close the comparison and give the tools back")

CROP_FRAME = """const r = document.querySelector('.lv-crop rect[stroke-dasharray]').getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};"""
CROP_SIZE = """return [...document.querySelectorAll('.lv-crop-size')].map((f) => Number(f.value));"""


def scenario_crop(driver, args, world):
    """A crop drawn by dragging with the crop tool, straightened by dragging the dial, previewed, then applied:
    the turn runs as an edit, and the viewer clips the turned picture to the crop."""
    start_page(driver, world, "window=main&open=%2FSamples%2FPhoto%20001.jpg")
    # The sample's folder comes with it, and its filmstrip takes room from the stage.
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-annotation-layer') && !!document.querySelector('.lv-filmstrip');"),
               "the picture, its layer and its folder's filmstrip")
    press_keys(driver, "c")
    wait_until(lambda: driver.run(CROP_SIZE) == [4032, 3024], "a draft over the whole picture")
    # The crop bar takes room from the stage too, and the viewer fits the picture again: the frame is read
    # once it has stayed put for a second.
    whole = wait_until(lambda: (lambda a: a if a == driver.run("await new Promise((done) => setTimeout(done, 1000));" + CROP_FRAME) else None)(
        driver.run(CROP_FRAME)), "the draft's frame to settle")
    x0, y0 = round(whole["x"] + whole["width"] / 4), round(whole["y"] + whole["height"] / 4)
    x1, y1 = round(whole["x"] + whole["width"] * 3 / 4), round(whole["y"] + whole["height"] * 3 / 4)
    drag_mouse(driver, x0, y0, x1, y1)
    size = wait_until(lambda: (lambda s: s if s != [4032, 3024] else None)(driver.run(CROP_SIZE)), "the dragged draft")
    check(abs(size[0] - 2016) <= 40 and abs(size[1] - 1512) <= 30, f"the draft dragged over half of each side is {size!r}")

    dial = driver.run("const r = document.querySelector('.lv-dial-scale').getBoundingClientRect();"
                      "return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};")
    drag_mouse(driver, dial["x"], dial["y"], dial["x"] - 21, dial["y"])
    wait_until(lambda: driver.run("return document.querySelector('.lv-dial output').textContent;") == "+3°",
               "the dial dragged 21 pixels to read +3°")
    check("matrix3d" in driver.run("return document.querySelector('.lv-viewer canvas').style.transform;"),
          "the straighten preview does not turn the picture")

    found = driver.call("POST", f"/session/{driver.session}/element", {"using": "css selector", "value": "button[title='Apply the crop']"})
    driver.call("POST", f"/session/{driver.session}/element/{found[ELEMENT]}/click", {})
    clip = wait_until(lambda: driver.run("return document.querySelector('.lv-viewer .crop-clip').style.clipPath || null;"),
                      "the turned picture clipped to the crop")
    check(clip.startswith("inset("), f"the viewer clips with {clip!r}")
    state = driver.run("return {draft: !!document.querySelector('.lv-crop'), turned: document.querySelector('.lv-viewer canvas').style.transform,"
                       " crop: document.querySelector('.lv-tool-palette [data-tool=crop]').getAttribute('aria-pressed')};")
    check(state == {"draft": False, "turned": "", "crop": "false"}, f"after applying, the window shows {state!r}")


def click_element(driver, selector):
    """A real click of the mouse on the element the selector finds."""
    session = f"/session/{driver.session}"
    found = driver.call("POST", f"{session}/element", {"using": "css selector", "value": selector})
    driver.call("POST", f"{session}/element/{found[ELEMENT]}/click", {})


DIMENSIONS = "return document.querySelector('.lv-dimensions')?.textContent;"


def scenario_edit_resize(driver, args, world):
    """The advanced band's Resize opens the dialog; its 50 % preset and the Resize button, pressed with the
    mouse, halve the picture through one edit with its progress, and one undo brings the size back."""
    start_page(driver, world, "window=main&open=%2FSamples%2Fnotes.png")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-annotation-layer');"), "the picture and its layer")
    before = wait_until(lambda: driver.run(DIMENSIONS), "the picture's size in the status bar")
    width, height = (int(side) for side in before.split(" × "))
    click_element(driver, ".lv-advanced-switch")
    wait_until(lambda: driver.run("return !!document.querySelector('[data-command=\"image.resize\"]:not(:disabled)');"),
               "the advanced band's Resize")
    click_element(driver, "[data-command=\"image.resize\"]")
    dialog = "document.querySelector('.lv-resize')"
    wait_until(lambda: driver.run(f"return {dialog}?.textContent.includes('Resize image');"), "the resize dialog")
    click_element(driver, ".lv-resize [role=group] button:nth-child(2)")
    typed = driver.run(f"return [...{dialog}.querySelectorAll('input')].map((i) => i.value);")
    half = [str(max(1, round(width / 2))), str(max(1, round(height / 2)))]
    check(typed == [half[0], "50", half[1], "50"], f"the 50 % preset filled {typed!r}")
    click_element(driver, ".lv-resize button[type=submit]")
    wait_until(lambda: driver.run("return document.querySelector('#lv-progress-label')?.textContent;"), "the edit's progress")
    after = wait_until(lambda: (lambda shown: shown if shown != before else None)(driver.run(DIMENSIONS)), "the resized picture")
    check(after == f"{half[0]} × {half[1]}", f"the status bar reads {after!r} after halving {before!r}")
    check(driver.run(f"return !{dialog} && !document.querySelector('#lv-progress-label');"), "the dialog or the progress stayed")
    press_keys(driver, CONTROL, "z")
    wait_until(lambda: driver.run(DIMENSIONS) == before, "one undo to bring the size back")


# What the page puts on the clipboard for a selection of the text layer, read from the copy event it handled.
def copy_selection(driver, start, end):
    """`start` and `end` are (span text, offset) pairs."""
    return driver.run(f"""
        const spans = [...document.querySelectorAll('.pdf-text-layer span')];
        const node = (text) => spans.find((s) => s.textContent === text).firstChild;
        const range = document.createRange();
        range.setStart(node({json.dumps(start[0])}), {start[1]});
        range.setEnd(node({json.dumps(end[0])}), {end[1]});
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        const data = new DataTransfer();
        const event = new ClipboardEvent('copy', {{ clipboardData: data, bubbles: true, cancelable: true }});
        getSelection().anchorNode.parentElement.dispatchEvent(event);
        return event.defaultPrevented ? data.getData('text/plain') : null;""")


def scenario_pdf_text(driver, args, world):
    """A PDF opened as its page picture with the text layer over it: a selection across two lines copies two
    lines and brings its bar, which copies it too, a turned line copies as its own text, Ctrl+A selects the
    page's text, and find marks a word typed in other capitals."""
    start_page(driver, world, "window=main&open=%2FSamples%2FLines.pdf&pdf=%2Fpdf%2Flines.pdf")
    spans = wait_until(lambda: driver.run("""
        const s = [...document.querySelectorAll('.pdf-text-layer.active span')].map((e) => e.textContent);
        return s.length >= 3 ? s : null;"""), "the page's text layer")
    check(spans[:3] == ["First line of text", "Second line below", "Turned words"], f"the text layer reads {spans!r}")
    title = driver.run("return document.body.innerText;")
    check("Lines.pdf — page 1 of 1" in title, f"the window reads {title!r}")
    two = copy_selection(driver, ("First line of text", 6), ("Second line below", 6))
    check(two == "line of text\nSecond", f"two lines copy as {two!r}")
    bar = wait_until(lambda: driver.run("""
        const bar = document.querySelector('.lv-pdf-selection-bar');
        const end = [...document.querySelectorAll('.pdf-text-layer span')].find((s) => s.textContent === 'Second line below');
        if (!bar || !end) return null;
        const range = document.createRange();
        range.setStart(end.firstChild, 0);
        range.setEnd(end.firstChild, 6);
        const r = range.getBoundingClientRect();
        const b = bar.getBoundingClientRect();
        return { text: bar.textContent, dx: b.left - r.right, dy: b.top - r.bottom };"""), "the selection's bar")
    check("Copy text" in bar["text"], f"the selection's bar reads {bar['text']!r}")
    check(abs(bar["dx"] - 6) < 1.5 and abs(bar["dy"] - 6) < 1.5, f"the bar stands {bar['dx']:.1f}, {bar['dy']:.1f} px from the selection's end")
    click_element(driver, ".lv-pdf-selection-bar button:last-child")
    wait_until(lambda: driver.run("return document.querySelector('.lv-pdf-selection-bar')?.textContent.includes('Copied');"), "Copied on the bar")
    check(driver.run("return getSelection().toString();").startswith("line of text"), "copying from the bar kept the selection")
    turned = copy_selection(driver, ("Turned words", 0), ("Turned words", 12))
    check(turned == "Turned words", f"the turned line copies as {turned!r}")
    check(driver.run("return document.querySelector('.lv-pdf-selection-bar')?.textContent.includes('Copy text');"),
          "the bar forgets Copied once the selection changes")
    click_element(driver, ".pdf-text-layer")
    press_keys(driver, CONTROL, "a")
    everything = wait_until(lambda: driver.run("""
        const text = getSelection().toString();
        return text.includes('First line') && text.includes('Turned words') ? text : null;"""), "all the page's text selected by Ctrl+A")
    check("Second line below" in everything, f"Ctrl+A selects {everything!r}")
    press_keys(driver, CONTROL, "f")
    wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Find';"), "the find field")
    driver.call("POST", f"/session/{driver.session}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        a for k in "BELOW" for a in ({"type": "keyDown", "value": k}, {"type": "keyUp", "value": k})]}]})
    found = wait_until(lambda: driver.run("""
        const count = document.querySelector('.lv-pdf-find span')?.textContent;
        const hit = document.querySelector('.pdf-find-hit.current');
        return count === '1 of 1' && hit ? hit.getBoundingClientRect().width : null;"""), "one match highlighted")
    check(found > 0, f"the match is drawn {found} px wide")


if __name__ == "__main__":
    sys.exit(run_scenarios({"pdf_text": scenario_pdf_text, "tile": scenario_tile, "showcase": scenario_showcase, "events": scenario_events, "input": scenario_input,
                           "viewer_pixel": scenario_viewer_pixel, "viewer_transparency": scenario_viewer_transparency,
                           "viewer_context_loss": scenario_viewer_context_loss, "viewer_bad_tile": scenario_viewer_bad_tile,
                           "layer_export": scenario_layer_export, "annotate": scenario_annotate,
                           "commands": scenario_commands, "emoji": scenario_emoji, "text_click": scenario_text_click, "menus": scenario_menus,
                           "crop": scenario_crop, "edit_resize": scenario_edit_resize},
                           program_flag="--browser", make_world=ServedWorld))
