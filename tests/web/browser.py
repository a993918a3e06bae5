"""A headless Chromium driven over the DevTools protocol, and a loopback server for build/web.

Standard library only: the browser speaks the protocol on two pipes (--remote-debugging-pipe), one JSON
message per NUL-terminated chunk, so no WebSocket client is needed.
"""

import base64
import functools
import http.server
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time
import zlib


class BrowserError(RuntimeError):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise BrowserError("no Chromium found: install Debian's chromium package (scripts/build-web does)")


class PageServer:
    """Serves a folder on 127.0.0.1 at a port the system picks."""

    def __init__(self, directory):
        handler = functools.partial(_QuietHandler, directory=directory)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class Browser:
    """One headless Chromium with one page, attached in flat session mode."""

    def __init__(self, width, height, scale=1.0, extra_args=()):
        self._profile = tempfile.mkdtemp(prefix="twirlo-web-profile-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def give_pipes():  # the browser reads commands on fd 3 and writes replies on fd 4
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        args = [find_chromium(), "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--remote-debugging-pipe", f"--user-data-dir={self._profile}",
                "--no-first-run", "--no-default-browser-check", "--autoplay-policy=user-gesture-required",
                f"--window-size={width},{height}", *extra_args, "about:blank"]
        self._process = subprocess.Popen(args, preexec_fn=give_pipes, pass_fds=(3, 4),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._replies = {}
        self._replied = threading.Condition()
        self.events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._metrics = {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True}
        self._target = None
        self.open_tab()

    def open_tab(self, init_script=None):
        """Opens a new tab (closing the one open before) and attaches to it; `init_script` runs before
        every page it loads."""
        previous = self._target
        self._target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self._session = self.call("Target.attachToTarget", {"targetId": self._target, "flatten": True},
                                  session=False)["sessionId"]
        if previous:
            self.call("Target.closeTarget", {"targetId": previous}, session=False)
        self.call("Target.activateTarget", {"targetId": self._target}, session=False)
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", self._metrics)
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})
        if init_script:
            self.call("Page.addScriptToEvaluateOnNewDocument", {"source": init_script})

    def _read(self):
        pending = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                data = json.loads(message)
                if "id" in data:
                    with self._replied:
                        self._replies[data["id"]] = data
                        self._replied.notify_all()
                else:
                    self.events.put(data)
        with self._replied:
            self._replies[None] = {"error": {"message": "the browser closed its pipe"}}
            self._replied.notify_all()

    def call(self, method, params=None, session=True, timeout=60):
        self._next_id += 1
        ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self._session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._replied:
            while ident not in self._replies and None not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"{method}: no reply within {timeout} s")
                self._replied.wait(left)
            reply = self._replies.pop(ident, None) or self._replies[None]
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def screenshot(self):
        """The page as an Image."""
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        return Image.from_png(base64.b64decode(data))

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def close(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self._profile, ignore_errors=True)


class Image:
    """Decoded 8-bit RGB or RGBA PNG pixels (what the browser's screenshots are)."""

    def __init__(self, width, height, rows, png):
        self.width, self.height, self._rows, self.png = width, height, rows, png

    @staticmethod
    def from_png(png):
        if png[:8] != b"\x89PNG\r\n\x1a\n":
            raise BrowserError("the screenshot is not a PNG")
        pos, idat, header = 8, b"", None
        while pos < len(png):
            length = int.from_bytes(png[pos:pos + 4], "big")
            kind, body = png[pos + 4:pos + 8], png[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                header = body
            elif kind == b"IDAT":
                idat += body
        width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
        depth, colour, interlace = header[8], header[9], header[12]
        if depth != 8 or colour not in (2, 6) or interlace:
            raise BrowserError(f"unexpected PNG format: depth {depth}, colour type {colour}")
        channels = 4 if colour == 6 else 3
        raw = zlib.decompress(idat)
        stride = width * channels
        rows, previous = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            _unfilter(kind, line, previous, channels)
            rows.append(bytes(line) if channels == 3 else _drop_alpha(line))
            previous = line
        return Image(width, height, rows, png)

    def pixel(self, x, y):
        row = self._rows[y]
        return tuple(row[x * 3:x * 3 + 3])

    def region_mean(self, x0, y0, x1, y1):
        """The mean colour of the rectangle [x0, x1) x [y0, y1), in pixels."""
        total, count = [0, 0, 0], 0
        for y in range(y0, y1):
            row = self._rows[y]
            for x in range(x0, x1):
                for c in range(3):
                    total[c] += row[x * 3 + c]
                count += 1
        return tuple(t / max(count, 1) for t in total)

    def distinct_colours(self, step=4):
        return len({self.pixel(x, y) for y in range(0, self.height, step) for x in range(0, self.width, step)})


def _drop_alpha(line):
    out = bytearray(len(line) // 4 * 3)
    out[0::3], out[1::3], out[2::3] = line[0::4], line[1::4], line[2::4]
    return bytes(out)


def _unfilter(kind, line, previous, bpp):
    if kind == 0:
        return
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            corner = previous[i - bpp] if i >= bpp else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            line[i] = (line[i] + predictor) & 0xFF
        else:
            raise BrowserError(f"unknown PNG filter {kind}")
