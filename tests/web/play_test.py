"""The web build played as a phone's player would, in headless Chromium with software WebGL.

    python3 tests/web/play_test.py BUILD_DIR OUT_DIR      (scripts/test-web runs it on build/web)

Serves BUILD_DIR on loopback, opens the page at a phone's portrait size with touch, waits for the main
menu, taps PLAY, holds a press through the round until it ends, clicks CONTINUE with the mouse, and reloads
the page: the level and the money on the menu are the ones the round left. Then Esc and Enter pause and
resume the next round, a new tab after the game's tab was closed still shows the level and the money, and
RATE US in the settings opens the store page in a new tab. Last, a browser without WebGL 2 gets a page that
says why the game cannot run, and on a notched phone the canvas keeps to the safe area and the page never
scrolls or zooms.
The game is followed through its
console log and what the screen shows; screenshots of the menu, the round and the round-end window go to
OUT_DIR, with the page's size and its time to the first frame in OUT_DIR/summary.json. Any missing piece (a
build, the browser, a screen that never shows) fails the run with exit code 1.
"""

import gzip
import json
import os
import queue
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError, PageServer  # noqa: E402

REPOSITORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
WIDTH, HEIGHT = 390, 844  # a phone in portrait, in CSS pixels
PLAY = (195, 660)
CONTINUE = (195, 538)
SETTINGS = (43, 45)
RATE_US = (115, 306)
HOLD_AT = (195, 450)
PLAY_BUTTON = (80, 630, 310, 690)  # regions of the screen, x0, y0, x1, y1
END_BANNER = (40, 195, 350, 250)
END_PANEL_EDGE = (42, 280, 56, 600)
PAUSE_BANNER = (70, 180, 320, 235)
PAUSE_PANEL_EDGE = (42, 300, 56, 600)
# The two numbers the menu shows, as the shape of their text: dark letters on the level's white pill,
# white digits on the money counter (whose pill and the background take the level's colours).
LEVEL_TEXT = ((226, 102, 256, 128), lambda colour: max(colour) < 170)  # the number after "LEVEL"
MONEY_TEXT = ((300, 30, 368, 62), lambda colour: min(colour) > 215)
PAGE_FILES = ("twirlo_web.js", "twirlo_web.wasm", "twirlo_web.data", "index.html")

# The page records its vibration calls, the sounds it starts and the tabs it opens (the test's own script,
# run before the page's).
RECORD_VIBRATIONS_AND_SOUNDS = """
window.testVibrations = [];
if (navigator.vibrate) {
  const vibrate = navigator.vibrate.bind(navigator);
  navigator.vibrate = (pattern) => { window.testVibrations.push(pattern); return vibrate(pattern); };
}
window.testOpened = [];  // recorded, and not opened: the test stays off the network
window.open = (url, target, features) => { window.testOpened.push([url, target, features]); return null; };
window.testSoundsStarted = 0;
const startSound = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (...args) {
  window.testSoundsStarted += 1;
  return startSound.apply(this, args);
};
"""


class TestFailure(Exception):
    pass


def is_green(colour):
    r, g, b = colour
    return g > 150 and g > r + 50 and g > b + 50


def is_white(colour):
    return min(colour) > 240


def is_purple(colour):
    r, g, b = colour
    return b > 180 and b > g + 80 and r > g


def screen_of(image):
    """'menu', 'round-end', 'pause' or 'other', by what the screen shows."""
    if is_green(image.region_mean(*END_BANNER)) and is_white(image.region_mean(*END_PANEL_EDGE)):
        return "round-end"
    if is_purple(image.region_mean(*PAUSE_BANNER)) and is_white(image.region_mean(*PAUSE_PANEL_EDGE)):
        return "pause"
    if is_green(image.region_mean(*PLAY_BUTTON)):
        return "menu"
    return "other"


def text_difference(a, b, text):
    """The share of a text's pixels (0..1) that are letter in one screenshot and background in the other."""
    (x0, y0, x1, y1), is_letter = text
    differing = sum(is_letter(a.pixel(x, y)) != is_letter(b.pixel(x, y))
                    for y in range(y0, y1) for x in range(x0, x1))
    return differing / ((x1 - x0) * (y1 - y0))


def crop_difference(a, b, region):
    """The mean per-channel difference of two screenshots over a region (0 = identical)."""
    x0, y0, x1, y1 = region
    total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += sum(abs(p - q) for p, q in zip(a.pixel(x, y), b.pixel(x, y)))
    return total / ((x1 - x0) * (y1 - y0) * 3)


class Game:
    """The page in the browser, with its console log collected."""

    def __init__(self, browser):
        self.browser = browser
        self.log = []

    def read_log(self, wait=0.0):
        deadline = time.monotonic() + wait
        while True:
            left = deadline - time.monotonic()
            try:
                event = self.browser.events.get(timeout=max(left, 0.0)) if left > 0 else \
                    self.browser.events.get_nowait()
            except queue.Empty:
                return
            method = event.get("method")
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in event["params"]["args"])
                self.log.append(re.sub(r"\x1b\[[0-9;]*m", "", text))
            elif method == "Runtime.exceptionThrown":
                self.log.append("exception: " + event["params"]["exceptionDetails"].get("text", ""))

    def wait_for_log(self, pattern, timeout, start=0):
        """The first match of `pattern` in the log lines from index `start` on."""
        deadline = time.monotonic() + timeout
        while True:
            for line in self.log[start:]:
                match = re.search(pattern, line)
                if match:
                    return match
            if time.monotonic() > deadline:
                raise TestFailure(f"the log never showed /{pattern}/; its last lines:\n  " +
                                  "\n  ".join(self.log[-15:]))
            self.read_log(0.2)

    def wait_for_screen(self, name, timeout):
        deadline = time.monotonic() + timeout
        while True:
            self.read_log()
            image = self.browser.screenshot()
            if screen_of(image) == name:
                return image
            if time.monotonic() > deadline:
                raise TestFailure(f"the {name} screen never showed (the screen shows '{screen_of(image)}')")
            time.sleep(0.3)

    def tap(self, point):
        self.browser.touch("touchStart", *point)
        self.browser.touch("touchEnd", *point)

    def key(self, name, code):
        for kind in ("rawKeyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": name,
                                                          "windowsVirtualKeyCode": code,
                                                          "nativeVirtualKeyCode": code})

    def click(self, point):
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.call("Input.dispatchMouseEvent", {"type": kind, "x": point[0], "y": point[1],
                                                            "button": "left", "clickCount": 1})


def settled_menu(game):
    """The menu once it has faded in and its counters have counted up."""
    game.read_log(1.5)
    return game.wait_for_screen("menu", 10)


def page_sizes(build):
    sizes = {}
    for name in PAGE_FILES:
        path = os.path.join(build, name)
        if not os.path.isfile(path):
            raise TestFailure(f"{path} is missing: run scripts/build-web first")
        with open(path, "rb") as f:
            data = f.read()
        sizes[name] = {"bytes": len(data), "gzip_bytes": len(gzip.compress(data, 9))}
    return sizes


def save(image, out, name):
    with open(os.path.join(out, name), "wb") as f:
        f.write(image.png)


def play(build, out):
    summary = {"page": page_sizes(build)}
    server = PageServer(build)
    browser = Browser(WIDTH, HEIGHT)
    try:
        game = Game(browser)
        browser.open_tab(RECORD_VIBRATIONS_AND_SOUNDS)
        browser.call("Page.navigate", {"url": server.url})
        first = game.wait_for_log(r"first frame drawn (\d+) ms", 120)
        summary["first_frame_ms"] = int(first.group(1))

        game.wait_for_screen("menu", 60)
        menu = settled_menu(game)
        save(menu, out, "menu.png")
        step("the main menu shows")

        mark = len(game.log)
        game.tap(PLAY)
        game.wait_for_log(r"\[AppMetrica\]: level_start", 30, mark)
        game.wait_for_log(r"level_number = 1$", 10, mark)
        game.wait_for_log(r"sound is on", 10)
        step("PLAY starts level 1, and the page's sound is on")

        game.read_log(2.0)  # the menu slides away; a press during that goes to it, not to the round
        mark = len(game.log)
        browser.touch("touchStart", *HOLD_AT)
        game.read_log(1.5)
        round_shot = browser.screenshot()
        game.read_log(0.5)
        later = browser.screenshot()
        save(round_shot, out, "round.png")
        if screen_of(round_shot) != "other":
            raise TestFailure(f"the round shows the {screen_of(round_shot)} screen")
        if crop_difference(round_shot, later, (0, 150, WIDTH, 700)) < 1.0:
            raise TestFailure("nothing moves on the round's screen")
        step("the round plays while the press is held")

        result = game.wait_for_log(r"result = (\w+)", 120, mark).group(1)
        browser.touch("touchEnd", *HOLD_AT)
        summary["round_result"] = result
        if result != "win":
            raise TestFailure(f"holding through the first level ended in '{result}', not a win")
        end = game.wait_for_screen("round-end", 30)
        save(end, out, "round-end.png")
        step("the round ends in a win and the round-end window shows")

        game.click(CONTINUE)
        game.wait_for_screen("menu", 30)
        after = settled_menu(game)
        save(after, out, "menu-after-round.png")
        for text, what in ((LEVEL_TEXT, "level"), (MONEY_TEXT, "money")):
            if text_difference(menu, after, text) < 0.05:
                raise TestFailure(f"the menu's {what} did not change after the won round")
        step("CONTINUE (a mouse click) leads to the menu with the next level and the reward")

        vibrations = browser.evaluate("window.testVibrations")
        summary["vibrations"] = vibrations
        if not vibrations:
            raise TestFailure("the game never called navigator.vibrate during the round")
        sounds = browser.evaluate("window.testSoundsStarted")
        summary["sounds_started"] = sounds
        if not sounds:
            raise TestFailure("the game started no sound in the page's Web Audio during the round")
        step(f"the game vibrated through navigator.vibrate ({len(vibrations)} calls) and played "
             f"{sounds} sounds through Web Audio")

        game.read_log(2.0)  # the page saves the changed data to IndexedDB at the end of the frame
        mark = len(game.log)
        browser.call("Page.reload")
        game.wait_for_log(r"first frame drawn", 120, mark)
        game.wait_for_screen("menu", 60)
        reloaded = settled_menu(game)
        save(reloaded, out, "menu-after-reload.png")
        for text, what in ((LEVEL_TEXT, "level"), (MONEY_TEXT, "money")):
            if text_difference(after, reloaded, text) > 0.02:
                raise TestFailure(f"the reloaded page's {what} is not the one the round left")
        mark = len(game.log)
        game.tap(PLAY)
        game.wait_for_log(r"level_number = 2$", 30, mark)
        step("after a reload the menu keeps the level and the money, and PLAY starts level 2")

        game.read_log(2.0)
        game.key("Escape", 27)
        save(game.wait_for_screen("pause", 20), out, "pause.png")
        game.key("Enter", 13)  # on the focused RESUME button
        game.wait_for_screen("other", 20)
        step("the keyboard reaches the game: Esc pauses the round, Enter resumes it")

        game.read_log(1.0)
        browser.open_tab(RECORD_VIBRATIONS_AND_SOUNDS)  # the game's tab is closed
        mark = len(game.log)
        browser.call("Page.navigate", {"url": server.url})
        game.wait_for_log(r"first frame drawn", 120, mark)
        game.wait_for_screen("menu", 60)
        reopened = settled_menu(game)
        save(reopened, out, "menu-after-closed-tab.png")
        for text, what in ((LEVEL_TEXT, "level"), (MONEY_TEXT, "money")):
            if text_difference(after, reopened, text) > 0.02:
                raise TestFailure(f"after the tab was closed, the page's {what} is not the one the round left")
        step("a new tab after the game's tab was closed shows the same level and money")

        game.tap(SETTINGS)
        game.read_log(1.5)
        game.tap(RATE_US)
        game.read_log(1.0)
        opened = browser.evaluate("window.testOpened")
        summary["opened"] = opened
        with open(os.path.join(REPOSITORY, "assets", "project.json")) as f:
            application = json.load(f)["application"]
        if not opened or not opened[0][0].startswith(application["storeAddress"]) or \
                application["identifier"] not in opened[0][0] or opened[0][1] != "_blank" or \
                "noopener" not in opened[0][2]:
            raise TestFailure(f"RATE US opened {opened}, not the store page in a new tab without an opener")
        step(f"RATE US opens {opened[0][0]} in a new tab (noopener)")
        return summary
    finally:
        summary_path = os.path.join(out, "summary.json")
        with open(summary_path, "w") as f:
            json.dump(summary, f, indent=2)
        browser.close()
        server.close()


def on_a_notched_phone(build, out):
    """A phone with a notch and a home bar (safe-area insets) at two device pixels per CSS pixel: the
    canvas fills what is left of the screen at its full resolution, and neither a pinch nor a drag scrolls
    or zooms the page."""
    server = PageServer(build)
    browser = Browser(WIDTH, HEIGHT, scale=2.0)
    try:
        game = Game(browser)
        browser.call("Emulation.setSafeAreaInsetsOverride",
                     {"insets": {"top": 47, "bottom": 34, "left": 0, "right": 0}})
        browser.call("Page.navigate", {"url": server.url})
        game.wait_for_log(r"first frame drawn", 120)
        game.read_log(2.0)
        canvas = browser.evaluate("(() => { const c = document.getElementById('canvas');"
                                  " const r = c.getBoundingClientRect();"
                                  " return [r.left, r.top, r.width, r.height, c.width, c.height]; })()")
        if canvas != [0, 47, WIDTH, HEIGHT - 47 - 34, 2 * WIDTH, 2 * (HEIGHT - 47 - 34)]:
            raise TestFailure(f"the canvas (left, top, width, height, pixels wide and high) is {canvas}")
        browser.call("Input.synthesizePinchGesture",
                     {"x": WIDTH / 2, "y": HEIGHT / 2, "scaleFactor": 2.0, "gestureSourceType": "touch"})
        browser.touch("touchStart", WIDTH / 2, 700)
        for y in range(700, 150, -50):
            browser.call("Input.dispatchTouchEvent",
                         {"type": "touchMove", "touchPoints": [{"x": WIDTH / 2, "y": y, "id": 1}]})
        browser.touch("touchEnd", WIDTH / 2, 150)
        game.read_log(1.0)
        view = browser.evaluate("[window.scrollX, window.scrollY, visualViewport.scale]")
        if view != [0, 0, 1]:
            raise TestFailure(f"a pinch and a drag moved the page: scroll and zoom are {view}")
        save(browser.screenshot(), out, "notched-phone.png")
        step("on a notched phone the canvas fills the safe area at full resolution, and never scrolls or zooms")
    finally:
        browser.close()
        server.close()


def without_webgl2(build, out):
    """A browser without WebGL 2: the page says why the game cannot run."""
    server = PageServer(build)
    browser = Browser(WIDTH, HEIGHT, extra_args=("--disable-webgl2",))
    try:
        game = Game(browser)
        browser.call("Page.navigate", {"url": server.url})
        game.wait_for_log(r"^twirlo: .*no WebGL 2", 120)
        game.read_log(0.5)
        shot = browser.screenshot()
        save(shot, out, "no-webgl2.png")
        shown = browser.evaluate("document.getElementById('message').textContent")
        if not shown.startswith("The game cannot run here: ") or "WebGL 2" not in shown:
            raise TestFailure(f"without WebGL 2 the page says {shown!r}")
        if not is_white(shot.region_mean(34, 300, 50, 455)) or max(shot.region_mean(0, 0, WIDTH, 250)) > 10:
            raise TestFailure("the message about WebGL 2 is not on the screen")
        step("without WebGL 2 the page shows why the game cannot run")
    finally:
        browser.close()
        server.close()


def step(text):
    print(f"play_test: ok: {text}", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    try:
        summary = play(build, out)
        on_a_notched_phone(build, out)
        without_webgl2(build, out)
    except (TestFailure, BrowserError) as failure:
        print(f"play_test: FAILED: {failure}", file=sys.stderr)
        return 1
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
