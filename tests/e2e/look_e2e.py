#!/usr/bin/env python3
"""The document window's look, compared with reference pictures: the front end's build with the browser
stand-in for the core, in WebKit, at a fixed window size, light and dark.

Each view is photographed through WebDriver and compared in the page itself with its reference picture in
tests/e2e/look/ (canvas pixels, so no image library is needed here). Small differences (anti-aliasing, a
caret) pass; a moved panel, a lost icon or a wrong colour does not. To take new references after a wanted
change of the look, run the scenario with LV_LOOK_UPDATE=1 and look at every picture before committing:
    LV_LOOK_UPDATE=1 ctest --test-dir build -R e2e_look
A failed comparison leaves the picture it took in LV_LOOK_OUT (default: the system's temporary folder).
"""

import base64
import json
import os
import sys
import tempfile

import web_mock_e2e as mock
from lv_e2e import Failure, check, run_scenarios, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "look")
PHOTO = os.path.join(HERE, "..", "fixtures", "jpeg-exif", "Landscape_0.jpg")
WIDTH, HEIGHT = 1280, 800

# A pixel counts as changed when one of its channels moved by more than this; a picture fails when more
# than the share below of its pixels changed. JPEG references and anti-aliasing stay well under both.
CHANNEL_STEP = 48
CHANGED_SHARE = 0.004
# How long a view may take to show what it should on a loaded machine; a view that matches stops the wait.
MATCH_DEADLINE_S = 20


class LookWorld(mock.ServedWorld):
    def __init__(self, root):
        with open(PHOTO, "rb") as photo:
            mock.SHOWCASE["/look/landscape.jpg"] = photo.read()
        mock.SHOWCASE["/look/manifest.json"] = json.dumps(
            {"pictures": [{"name": "Landscape.jpg", "url": "landscape.jpg"}]}).encode()
        super().__init__(root)


def open_window(driver, world, theme):
    """The main window with the photo, in `theme`, at the fixed size, once the picture is drawn."""
    session = f"/session/{driver.session}"
    driver.call("POST", f"{session}/window/rect", {"width": WIDTH, "height": HEIGHT})
    driver.go(f"{world.base}/?window=main")
    driver.run(f"localStorage.clear(); localStorage.setItem('lv.theme', {json.dumps(theme)});")
    mock.start_page(driver, world, "window=main&showcase=look%2Fmanifest.json&open=%2FSamples%2FLandscape.jpg")
    wait_until(lambda: driver.run("return document.querySelector('.lv-docname')?.textContent?.includes('Landscape');"),
               "the photo to be named in the title bar")
    wait_until(lambda: driver.run(f"return document.documentElement.dataset.theme === {json.dumps(theme)};"), "the theme")
    settle(driver)


def settle(driver, ms=900):
    """Lets tiles arrive, transitions end and fonts load before a picture is taken."""
    driver.run(f"await document.fonts.ready; await new Promise((done) => setTimeout(done, {ms}));"
               "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));")


def send(driver, *events):
    for name, payload in events:
        driver.run(f"window.__lvMock.emit({json.dumps(name)}, {json.dumps(payload)});")


def shoot_main(driver):
    pass


def shoot_palette(driver):
    mock.press_keys(driver, mock.CONTROL, "k")
    field = "document.querySelector('input[aria-label=\"Search commands\"]')"
    wait_until(lambda: driver.run(f"return document.activeElement === {field};"), "the palette's search field to take the focus")
    for letter in "tool":
        mock.press_keys(driver, letter)
    wait_until(lambda: driver.run(f"return {field}.value === 'tool';"), "the query typed")


def shoot_export(driver):
    send(driver, ("menu-command", {"id": "file.saveAs"}))
    wait_until(lambda: driver.run("return !!document.querySelector('[role=dialog]');"), "the export sheet")


def shoot_notifications(driver):
    # Two kinds of outcome: a copy, and a document that cannot be opened.
    send(driver, ("menu-command", {"id": "file.copy"}))
    settle(driver, 600)
    send(driver, ("open-paths", {"paths": ["/Samples/missing.lorvane"]}))
    settle(driver, 600)
    send(driver, ("menu-command", {"id": "window.notifications"}))
    wait_until(lambda: driver.run("return !!document.querySelector('[aria-label=\"Hide side panel\"]');"), "the side panel")
    # The toasts come and go on their own clocks: the centre alone is compared.
    driver.run("for (const b of document.querySelectorAll('[aria-label=\"Dismiss notification\"]')) b.click();")


def shoot_context_menu(driver):
    driver.run("""
        const stage = document.querySelector('.lv-stage').getBoundingClientRect();
        const at = {clientX: stage.left + stage.width / 2, clientY: stage.top + stage.height / 2, bubbles: true, button: 2};
        document.elementFromPoint(at.clientX, at.clientY).dispatchEvent(new MouseEvent('contextmenu', at));""")
    wait_until(lambda: driver.run("return !!document.querySelector('[role=menu]');"), "the stage's context menu")


VIEWS = {"main": shoot_main, "palette": shoot_palette, "export": shoot_export,
         "notifications": shoot_notifications, "context-menu": shoot_context_menu}


def compare(driver, shot, reference):
    """How many pixels of the two pictures differ, and of how many, measured by the page's canvas."""
    return driver.run(f"""
        const load = async (address) => {{ const image = new Image(); image.src = address; await image.decode(); return image; }};
        const [shot, reference] = await Promise.all([load({json.dumps(shot)}), load({json.dumps(reference)})]);
        if (shot.naturalWidth !== reference.naturalWidth || shot.naturalHeight !== reference.naturalHeight)
          return {{size: [shot.naturalWidth, shot.naturalHeight, reference.naturalWidth, reference.naturalHeight]}};
        const pixels = (image) => {{
          const canvas = document.createElement('canvas');
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          return context.getImageData(0, 0, canvas.width, canvas.height).data;
        }};
        const a = pixels(shot), b = pixels(reference);
        let changed = 0;
        for (let i = 0; i < a.length; i += 4) {{
          if (Math.abs(a[i] - b[i]) > {CHANNEL_STEP} || Math.abs(a[i + 1] - b[i + 1]) > {CHANNEL_STEP}
              || Math.abs(a[i + 2] - b[i + 2]) > {CHANNEL_STEP}) changed += 1;
        }}
        return {{changed, total: a.length / 4}};""")


def screenshot(driver):
    return "data:image/png;base64," + driver.call("GET", f"/session/{driver.session}/screenshot")


def as_jpeg(driver, shot):
    """The picture as JPEG bytes: references are kept small in the repository."""
    address = driver.run(f"""
        const image = new Image();
        image.src = {json.dumps(shot)};
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        canvas.getContext('2d').drawImage(image, 0, 0);
        return canvas.toDataURL('image/jpeg', 0.9);""")
    return base64.b64decode(address.split(",", 1)[1])


def scenario_look(driver, args, world):
    updating = os.environ.get("LV_LOOK_UPDATE") == "1"
    out = os.environ.get("LV_LOOK_OUT", tempfile.gettempdir())
    failures = []
    for theme in ("light", "dark"):
        for view, shoot in VIEWS.items():
            open_window(driver, world, theme)
            shoot(driver)
            settle(driver, 500)
            name = f"{view}-{theme}.jpg"
            reference = os.path.join(REFERENCES, name)
            if updating:
                os.makedirs(REFERENCES, exist_ok=True)
                with open(reference, "wb") as file:
                    file.write(as_jpeg(driver, screenshot(driver)))
                continue
            check(os.path.exists(reference), f"no reference picture {reference}: take it with LV_LOOK_UPDATE=1")
            with open(reference, "rb") as file:
                stored = "data:image/jpeg;base64," + base64.b64encode(file.read()).decode()
            # A loaded display shows a view's last frame late (tiles, fonts, a toast arriving): pictures are
            # taken until one matches; a view that looks wrong never does.
            taken = []

            def matches():
                if taken:
                    settle(driver, 300)
                shot = screenshot(driver)
                taken[:] = [shot, compare(driver, shot, stored)]
                got = taken[1]
                return "size" not in got and got["changed"] <= CHANGED_SHARE * got["total"]
            try:
                wait_until(matches, f"{name} to match its reference", deadline_s=MATCH_DEADLINE_S)
            except Failure:
                shot, got = taken
                kept = os.path.join(out, f"lv-look-{name}")
                with open(kept, "wb") as file:
                    file.write(as_jpeg(driver, shot))
                failures.append(f"{name}: {got} (the picture taken: {kept})")
    check(not failures, "the window's look changed:\n  " + "\n  ".join(failures))


if __name__ == "__main__":
    sys.exit(run_scenarios({"look": scenario_look}, program_flag="--browser", make_world=LookWorld))
