"""End-to-end harness: runs the real game in a window under a virtual X server.

Python 3 standard library, xdotool and ImageMagick's `import` only. Typical use:

    from harness import Game, Screenshot, run_test

    def main(t):
        with Game(t, args=["scrW", "1024", "scrH", "600"]) as g:
            g.wait_window()
            shot = g.wait_screenshot(lambda s: s.pixel(10, 10) != (0, 0, 0), "title")
            g.key("Return")
            rc = g.close()
        t.check(rc == 0, "exit code 0, got %r" % rc)

    run_test(main)

Environment (set by ctest through tov_e2e): TOV_BIN (the game), TOV_DATA_DIR (the generated
data/ folder), TOV_OUT_DIR (screenshots and working folders go to TOV_OUT_DIR/<test name>/),
TOV_TEST_NAME (the ctest name; the script's name when run by hand).
"""

import contextlib
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

HOLD = 0.2  # seconds a key or button stays down: the game reads key *state* once per frame

# How long a walk waits for a state before it gives up. Generous on purpose: the suite runs in
# parallel on a busy machine, where a frame can take a tenth of a second and a world a minute.
# A state that comes is waited for only as long as it takes; only a failure waits this long.
DEADLINE = float(os.environ.get("TOV_E2E_DEADLINE") or 90)


def wait_until(condition, timeout=None, interval=0.05):
    """Calls condition() until it returns something true; returns that, or None when the
    deadline (DEADLINE unless given) passed first."""
    deadline = time.time() + (DEADLINE if timeout is None else timeout)
    while True:
        value = condition()
        if value or time.time() >= deadline:
            return value or None
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# Images

@contextlib.contextmanager
def looking_first():
    """Within it, this test process runs before any ordinary process of the machine whenever it
    is ready (real-time scheduling, when permitted): a look that must follow the game closely
    then comes when it is due, not when a busy machine gets round to it. Its waits must sleep
    between looks. Without the right to it, the test runs as it always does."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
    except (AttributeError, PermissionError, OSError):
        yield False
        return
    try:
        yield True
    finally:
        os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))


class Screenshot:
    """An RGB picture: width, height and rows of bytes, top row first."""

    def __init__(self, width, height, rgb, path=None):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel
        self.path = path

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, predicate, region=None, step=1):
        """Pixels in region (x0, y0, x1, y1; exclusive ends) that satisfy predicate((r, g, b))."""
        x0, y0, x1, y1 = region or (0, 0, self.width, self.height)
        n = 0
        for y in range(y0, y1, step):
            row = y * self.width * 3
            for x in range(x0, x1, step):
                i = row + x * 3
                if predicate((self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])):
                    n += 1
        return n

    def count_in_ranges(self, ranges, region=None):
        """Pixels in region whose red, green and blue each lie in their (low, high) range of
        `ranges`, ends included: count() for a box of colours, quick enough for the looks that
        must keep up with short-lived things on a busy machine (each channel becomes a row of
        0/1 bytes, and the three rows are met as whole numbers)."""
        x0, y0, x1, y1 = region or (0, 0, self.width, self.height)
        stride = self.width * 3
        area = b"".join(self.rgb[y * stride + x0 * 3:y * stride + x1 * 3] for y in range(y0, y1))
        met = -1
        for channel, (low, high) in enumerate(ranges):
            inside = bytes(1 if low <= v <= high else 0 for v in range(256))
            met &= int.from_bytes(area[channel::3].translate(inside), "little")
        return bin(met).count("1")

    def is_uniform(self, region=None):
        x0, y0, x1, y1 = region or (0, 0, self.width, self.height)
        first = self.pixel(x0, y0)
        return self.count(lambda p: p != first, region) == 0

    def colours(self, region=None):
        """The set of distinct colours in a region."""
        x0, y0, x1, y1 = region or (0, 0, self.width, self.height)
        out = set()
        for y in range(y0, y1):
            row = y * self.width * 3
            for x in range(x0, x1):
                i = row + x * 3
                out.add((self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]))
        return out

    def same_as(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def difference(self, other):
        """Number of pixels that differ; None when the sizes differ."""
        if (self.width, self.height) != (other.width, other.height):
            return None
        a, b = self.rgb, other.rgb
        if a == b:
            return 0
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def save_png(self, path):
        write_png(path, self.width, self.height, self.rgb)
        self.path = path


def write_png(path, width, height, rgb, alpha=False):
    """Writes 8-bit RGB (or RGBA with alpha=True) rows as a PNG, filter 0 on every row."""
    channels = 4 if alpha else 3
    stride = width * channels
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
                + chunk(b"IEND", b""))


def read_png(path):
    """Decodes an 8-bit, non-interlaced PNG (grey, RGB, palette, grey+alpha or RGBA) into
    (width, height, RGBA bytes), rows top to bottom."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: %s" % path)
    pos, idat, palette, trns = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if depth != 8 or interlace:
        raise ValueError("only 8-bit non-interlaced PNG files are read here")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                c = prev[x - channels] if x >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    out = bytearray()
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if ctype == 0:
                out += bytes((px[0], px[0], px[0], 255))
            elif ctype == 2:
                out += px + b"\xff"
            elif ctype == 3:
                k = px[0]
                alpha = trns[k] if trns is not None and k < len(trns) else 255
                out += palette[3 * k:3 * k + 3] + bytes((alpha,))
            elif ctype == 4:
                out += bytes((px[0], px[0], px[0], px[1]))
            else:
                out += px
    return width, height, bytes(out)


def parse_ppm(data):
    """Parses a binary (P6, maxval 255) PPM into a Screenshot."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] not in (b"255", b"65535"):
        raise ValueError("unexpected picture format %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    pos += 1  # the single blank after maxval
    size = width * height * 3 * (2 if fields[3] == b"65535" else 1)
    rgb = data[pos:pos + size]
    if len(rgb) != size:
        raise ValueError("short picture")
    if fields[3] == b"65535":
        rgb = rgb[0::2]  # big-endian samples: keep the high byte
    return Screenshot(width, height, bytes(rgb))


# ---------------------------------------------------------------------------------------------
# X11 client messages (there is no window manager on the virtual server)

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33


def send_delete_window(display, window):
    """Asks a window to close as a window manager would: a WM_PROTOCOLS client message carrying
    WM_DELETE_WINDOW."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display)
    try:
        ev = _XEvent()
        ev.xclient.type = _CLIENT_MESSAGE
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_ZPIXMAP = 2
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, event: 0)  # kept alive for Xlib


class WindowGrabber:
    """Reads a window's pixels straight from the X server (XGetImage), without starting a
    process per picture: fast enough to catch a picture that shows for a few frames on a busy
    machine. grab() returns None when the window cannot be read (then `import` serves)."""

    def __init__(self, display):
        self.x11 = None
        self.dpy = None
        try:
            x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XGetImage.restype = ctypes.POINTER(_XImage)
            x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
                [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
            x11.XFree.argtypes = [ctypes.c_void_p]
            x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            x11.XSetErrorHandler(_ignore_x_errors)  # a vanished window must not end the test
            self.dpy = x11.XOpenDisplay(display.encode())
            self.x11 = x11 if self.dpy else None
        except (OSError, AttributeError):
            self.x11 = None

    def grab(self, window, box=None):
        """The window's pixels, or those of box (x0, y0, x1, y1) within it."""
        if not self.x11 or window is None:
            return None
        x11, dpy = self.x11, self.dpy
        root, px, py = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not x11.XGetGeometry(dpy, window, ctypes.byref(root), ctypes.byref(px), ctypes.byref(py),
                                ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        x0, y0, x1, y1 = box or (0, 0, w.value, h.value)
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(w.value, x1), min(h.value, y1)
        if x1 <= x0 or y1 <= y0:
            return None
        image = x11.XGetImage(dpy, window, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, _ZPIXMAP)
        x11.XSync(dpy, 0)
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
                return None  # only the 24-bit little-endian layout of the virtual server is read
            width, height, stride = im.width, im.height, im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * height)
        finally:
            if image.contents.data:
                x11.XFree(image.contents.data)
            x11.XFree(image)
        if stride != width * 4:
            raw = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return Screenshot(width, height, bytes(rgb))

    def close(self):
        if self.x11 and self.dpy:
            self.x11.XCloseDisplay(self.dpy)
        self.x11 = self.dpy = None


# ---------------------------------------------------------------------------------------------
# The virtual X server

class Display:
    """An Xvfb of its own (1024 x 768 x 24, no TCP, no reset between clients)."""

    def __init__(self, timeout=20):
        rfd, wfd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(wfd)
        text = b""
        deadline = time.time() + timeout
        try:
            while not text.endswith(b"\n"):
                left = deadline - time.time()
                if left <= 0 or not select.select([rfd], [], [], left)[0]:
                    raise RuntimeError("virtual X server did not start")
                part = os.read(rfd, 64)
                if not part:
                    raise RuntimeError("virtual X server ended at start")
                text += part
        except Exception:
            self.stop()
            raise
        finally:
            os.close(rfd)
        self.name = ":" + text.decode().strip()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


# ---------------------------------------------------------------------------------------------
# Test bookkeeping

def unmount_below(folder):
    """Lets go of file systems mounted at or below a folder (the full-disk walks mount a small
    one in their output folder; a run killed mid-way leaves it there, and the next run could
    neither empty nor remake the folder)."""
    folder = os.path.realpath(folder)
    try:
        with open("/proc/self/mounts") as f:
            points = [line.split()[1].replace("\\040", " ") for line in f]
    except OSError:
        return
    for point in sorted(points, key=len, reverse=True):
        if point == folder or point.startswith(folder + os.sep):
            subprocess.run(["umount", "-l", point], stderr=subprocess.DEVNULL)


class TestRun:
    """One test: its output folder, its checks and its clean-up list."""

    def __init__(self, name):
        self.name = name
        base = os.environ.get("TOV_OUT_DIR") or os.path.join(tempfile.gettempdir(), "tov-e2e")
        self.out_dir = os.path.join(base, name)
        unmount_below(self.out_dir)
        shutil.rmtree(self.out_dir, ignore_errors=True)
        os.makedirs(self.out_dir)
        self.failures = []
        self._cleanups = []

    def check(self, condition, message):
        if condition:
            print("ok   " + message)
        else:
            print("FAIL " + message)
            self.failures.append(message)
        sys.stdout.flush()
        return condition

    def on_cleanup(self, fn):
        self._cleanups.append(fn)

    def cleanup(self):
        while self._cleanups:
            fn = self._cleanups.pop()
            try:
                fn()
            except Exception:
                traceback.print_exc()


def run_test(main, name=None):
    """Runs main(TestRun), cleans up whatever it started and exits 0 only when every check held."""
    name = name or os.environ.get("TOV_TEST_NAME") or os.path.splitext(os.path.basename(sys.argv[0]))[0]
    t = TestRun(name)
    ok = False
    try:
        main(t)
        ok = not t.failures
    except Exception:
        traceback.print_exc()
    finally:
        t.cleanup()
    print("%s: %s (output in %s)" % (name, "passed" if ok else "FAILED", t.out_dir))
    for f in t.failures:
        print("  failed: " + f)
    sys.exit(0 if ok else 1)


# ---------------------------------------------------------------------------------------------
# The game

def data_dir():
    d = os.environ.get("TOV_DATA_DIR")
    if not d:
        raise RuntimeError("TOV_DATA_DIR is not set")
    return d


# The first line of every report of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer")

class StateTimeout(AssertionError):
    """A state a walk waited for did not come."""


_claimed_windows = set()  # (display, window id) of every game window found so far


class Game:
    """One run of the game in a scratch working folder.

    t          the TestRun (names the output folder, collects clean-ups)
    label      names the working folder and screenshot prefix (two games in one test: "host", "join")
    args       command-line arguments of the game
    display    an existing Display (or ":n" text) to share; otherwise the game gets its own Xvfb
    prefix     command prefix, e.g. ["ip", "netns", "exec", "tovlan"]
    gl13       run with MESA_GL_VERSION_OVERRIDE=1.3 (the vertex-array path)
    omit       file names under data/ to leave out, e.g. ["sounds/jump.wav", "texmap.png"]
    atlas      bytes to put in place of data/texmap.png
    files      {relative path: bytes} placed in the working folder before the start
    workdir    reuse this working folder (a second run on the files the first one wrote)
    env        extra environment variables
    """

    def __init__(self, t, label="game", args=(), display=None, prefix=(), gl13=False, omit=(), atlas=None,
                 files=None, workdir=None, env=None):
        self.t = t
        self.label = label
        self.args = list(args)
        self.prefix = list(prefix)
        self.proc = None
        self.window = None
        self.returncode = None
        self._shots = 0
        self._own_display = None
        self._shared_display = display is not None
        if display is None:
            self._own_display = Display()
            t.on_cleanup(self._own_display.stop)
            self.display = self._own_display.name
        else:
            self.display = display.name if isinstance(display, Display) else display
        self.workdir = workdir or os.path.join(t.out_dir, label + "-work")
        os.makedirs(self.workdir, exist_ok=True)
        self._lay_data(omit, atlas)
        for rel, content in (files or {}).items():
            path = os.path.join(self.workdir, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        self.stdout_path = os.path.join(t.out_dir, label + "-stdout.txt")
        self.env = dict(os.environ)
        self.env.update({"DISPLAY": self.display, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"})
        if gl13:
            self.env["MESA_GL_VERSION_OVERRIDE"] = "1.3"
        else:
            self.env.pop("MESA_GL_VERSION_OVERRIDE", None)
        # Libraries loaded into the game alone (not into the X server or the tools), e.g. to keep
        # the Mesa driver loaded until the sanitizers' leak check (scripts/test.sh).
        if os.environ.get("TOV_GAME_PRELOAD"):
            self.env["LD_PRELOAD"] = os.environ["TOV_GAME_PRELOAD"]
        # The game's own account of every frame (its state report), read by state() and
        # wait_state(). A walk may turn it off with env={"TOV_STATE_REPORT": ""}, and a
        # benchmark of the game's frames for all its games with TOV_STATE_REPORT= (empty).
        self.state_path = os.path.join(t.out_dir, label + "-state.jsonl")
        if os.environ.get("TOV_STATE_REPORT") != "":
            self.env["TOV_STATE_REPORT"] = self.state_path
        self.env.update(env or {})
        self._reset_states()
        self._initial_files = self._stamps()
        t.on_cleanup(self.kill)

    def _lay_data(self, omit, atlas):
        target = os.path.join(self.workdir, "data")
        if os.path.lexists(target):
            return  # a reused working folder keeps its data/
        source = data_dir()
        if not omit and atlas is None:
            os.symlink(os.path.abspath(source), target)
            return
        skip = {os.path.normpath(o) for o in omit}

        def ignore(folder, names):
            rel = os.path.relpath(folder, source)
            return [n for n in names if os.path.normpath(os.path.join(rel, n)) in skip]

        shutil.copytree(source, target, ignore=ignore)
        if atlas is not None:
            with open(os.path.join(target, "texmap.png"), "wb") as f:
                f.write(atlas)

    # --- running -------------------------------------------------------------------------------

    def start(self):
        binary = os.environ.get("TOV_BIN")
        if not binary:
            raise RuntimeError("TOV_BIN is not set")
        self._out = open(self.stdout_path, "wb")
        if self.env.get("TOV_STATE_REPORT") == self.state_path:
            with open(self.state_path, "wb"):
                pass  # this run's report only
        self._reset_states()
        self.proc = subprocess.Popen(self.prefix + [binary] + self.args, cwd=self.workdir, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        return self

    def __enter__(self):
        if self.proc is None:
            self.start()
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=20):
        """Waits for the game to end; returns its exit code, or None after the timeout."""
        try:
            self.returncode = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.returncode

    def kill(self):
        """Ends the game (its whole process group) if it still runs."""
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                self.proc.kill()
            self.proc.wait()
        if getattr(self, "_out", None):
            self._out.close()
            self._out = None
            self._check_sanitizers()

    def _check_sanitizers(self):
        """In a sanitized build a memory fault, undefined behaviour or a leak in any game of the
        walk fails the test, also in a game that the walk ended by force."""
        text = self.output()
        reports = [line for line in text.splitlines() if any(m in line for m in SANITIZER_MARKS)]
        self.t.check(not reports, "%s: no sanitizer report%s" % (self.label, (": " + reports[0]) if reports else ""))

    def output(self):
        """Everything the game printed so far (stdout and stderr), as text."""
        if getattr(self, "_out", None):
            self._out.flush()
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def files(self):
        """Files in the working folder (relative paths), data/ left out."""
        out = []
        for folder, dirs, names in os.walk(self.workdir):
            rel = os.path.relpath(folder, self.workdir)
            if rel == ".":
                dirs[:] = [d for d in dirs if d != "data"]
            for n in names:
                out.append(os.path.normpath(os.path.join(rel, n)))
        return sorted(out)

    def _stamps(self):
        return {rel: os.stat(self.path(rel)).st_mtime_ns for rel in self.files()}

    def written_files(self):
        """Files that appeared or were rewritten since the game was set up."""
        before = self._initial_files
        return sorted(rel for rel, stamp in self._stamps().items() if before.get(rel) != stamp)

    def path(self, rel):
        return os.path.join(self.workdir, rel)

    # --- the window ----------------------------------------------------------------------------

    def xdotool(self, *args, timeout=20):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True,
                           timeout=timeout)
        return r.stdout.decode().strip()

    def within_one_frame(self, *steps):
        """Sends xdotool steps while the game is held still (SIGSTOP): its next frame meets them
        all, as a frame of a stalled machine does."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        try:
            self.xdotool(*steps)
        finally:
            os.kill(self.proc.pid, signal.SIGCONT)

    def wait_window(self, timeout=20, focus=True):
        """Waits until the game's window is mapped; focuses it. Returns the window id."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.running():
                raise RuntimeError("the game ended before showing its window (exit %r):\n%s"
                                   % (self.proc.poll(), self.output()))
            found = self.xdotool("search", "--all", "--onlyvisible", "--pid", self.proc.pid, "--name", "Tovarine")
            if not found and self.prefix:
                # A command prefix may leave no _NET_WM_PID of this process behind: fall back to
                # the name alone, skipping windows that other games of this test have claimed.
                found = self.xdotool("search", "--onlyvisible", "--name", "Tovarine")
                found = " ".join(w for w in found.split() if (self.display, int(w)) not in _claimed_windows)
            if found:
                self.window = int(found.split()[-1])
                _claimed_windows.add((self.display, self.window))
                if focus:
                    self.focus()
                return self.window
            time.sleep(0.1)
        raise RuntimeError("no game window after %s s" % timeout)

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window, timeout=10)

    def caption(self):
        return self.xdotool("getwindowname", self.window)

    def geometry(self):
        """(width, height) of the window."""
        text = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def _focus_if_shared(self):
        # Keys go to the focused window: with two games on one display, focus this one first.
        if self._shared_display and self.window is not None:
            self.focus()

    def key(self, name, hold=HOLD):
        """Presses a key (xdotool name: Return, Escape, w, space, BackSpace, ...) for `hold` s."""
        self._focus_if_shared()
        self.xdotool("keydown", name, "sleep", hold, "keyup", name)

    def key_down(self, name):
        self._focus_if_shared()
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def hold(self, keys, seconds, settle=0.1):
        """Holds `keys` down together for `seconds`, lets go in reverse order, then gives the
        game `settle` s to act on the release."""
        for k in keys:
            self.key_down(k)
        time.sleep(seconds)
        for k in reversed(keys):
            self.key_up(k)
        time.sleep(settle)

    def move(self, x, y):
        """Moves the pointer to window pixel (x, y), origin top-left."""
        self.xdotool("mousemove", "--window", self.window, x, y)

    def move_relative(self, dx, dy):
        self.xdotool("mousemove_relative", "--", dx, dy)

    def press(self, button=1, hold=HOLD):
        """Holds a mouse button (1 left, 2 middle, 3 right) for `hold` s."""
        self.xdotool("mousedown", button, "sleep", hold, "mouseup", button)

    def click_at(self, x, y, button=1, hold=HOLD):
        self.move(x, y)
        time.sleep(0.05)
        self.press(button, hold)

    def wheel(self, up=True):
        """One wheel click (X buttons 4 and 5 arrive as events, a quick click is enough)."""
        self.xdotool("click", 4 if up else 5)

    def close(self, timeout=20):
        """Closes the window as a window manager would, then waits; returns the exit code."""
        send_delete_window(self.display, self.window)
        return self.wait_exit(timeout)

    # --- the state report ----------------------------------------------------------------------

    def _reset_states(self):
        self._state_offset = 0
        self._state_tail = b""
        self._state = None

    def _new_states(self):
        """The report lines the game wrote since the last look, parsed, oldest first."""
        try:
            with open(self.state_path, "rb") as f:
                f.seek(self._state_offset)
                data = f.read()
        except OSError:
            return []
        self._state_offset += len(data)
        data = self._state_tail + data
        lines = data.split(b"\n")
        self._state_tail = lines.pop()  # a line still being written
        states = [json.loads(line) for line in lines if line.strip()]
        if states:
            self._state = states[-1]
        return states

    def state(self):
        """The game's latest report of itself (a dict; None before its first frame): "frame",
        "ticks", "screen" and what that screen adds (tests/e2e/README.md lists the keys).
        A line is written after its frame is on screen, so a picture taken after it shows
        that frame or a later one."""
        self._new_states()
        return self._state

    def wait_state(self, predicate, what, timeout=None, required=True, interval=0.02):
        """Waits until predicate(report) holds for the latest report or one written after it;
        returns that report. Every line is looked at, so a state that lasts one frame is not
        missed. A report without a key the predicate reads (KeyError, IndexError, TypeError on
        a null) counts as not yet. After the deadline (DEADLINE unless given) or when the game
        ended: with `required` the walk fails, naming `what` and the last report; otherwise
        None is returned."""
        limit = DEADLINE if timeout is None else timeout
        deadline = time.time() + limit
        self._new_states()
        states = [self._state] if self._state is not None else []
        while True:
            for s in states:
                try:
                    if predicate(s):
                        return s
                except (KeyError, IndexError, TypeError):
                    pass
                except AttributeError as e:
                    raise AttributeError("%s (wait_state reads the state report; a picture is waited "
                                         "for with wait_view)" % e) from e
            ended = not self.running()
            if ended or time.time() >= deadline:
                if not required:
                    return None
                message = "%s: %s (%s); last state: %s" % (
                    self.label, what, "the game ended" if ended else "not within %g s" % limit,
                    json.dumps(self._state))
                self.t.check(False, message)
                raise StateTimeout(message)
            time.sleep(interval)
            states = self._new_states()

    def hold_keys_until(self, keys, predicate, what, timeout=None):
        """Holds `keys` down until predicate(report) holds (the eye has risen to a height, the
        cart has passed a cell), then lets go in reverse order and waits for the frames that
        read the release. Returns the report that showed it; fails like wait_state."""
        for k in keys:
            self.key_down(k)
        try:
            return self.wait_state(predicate, what, timeout)
        finally:
            for k in reversed(keys):
                self.key_up(k)
            if self.running():
                self.wait_frames(2, "the release of %s read" % "+".join(keys))

    def wait_frames(self, frames=2, what="frames drawn"):
        """Waits until the game has drawn `frames` more frames: whatever input was sent before
        the call has been read by then. Returns the report."""
        first = self.wait_state(lambda s: True, "a first frame")["frame"]
        return self.wait_state(lambda s: s["frame"] >= first + frames, what)

    def wait_still(self, what="the view at rest", frames=3, keys=("eye", "yaw", "pitch")):
        """Waits until `keys` of the report stayed the same over `frames` frames in a row, all
        drawn after the call (the eye has landed, every pointer move sent before has been acted
        on). Returns the last report."""
        first = self.wait_state(lambda s: True, "a first frame")["frame"]
        seen = []

        def still(s):
            if s["frame"] <= first:
                return False
            seen.append(tuple(json.dumps(s.get(k)) for k in keys) + (s.get("screen"),))
            return len(seen) >= frames and len(set(seen[-frames:])) == 1
        return self.wait_state(still, what)

    # --- screenshots ---------------------------------------------------------------------------

    def screenshot(self, name=None):
        """Captures the window; saves it as <out>/<label>-<n>-<name>.png; returns a Screenshot."""
        shot = self.grab()
        if shot is None:
            raise RuntimeError("the window %s could not be captured" % self.window)
        self._keep(shot, name)
        return shot

    def grab(self, box=None):
        """The window's picture now (or the part in box, x0, y0, x1, y1: a quicker look),
        not saved; None when it cannot be taken. Read straight from the X server where it can
        be, by `import` otherwise (whole pictures only)."""
        if getattr(self, "_grabber", None) is None:
            self._grabber = WindowGrabber(self.display)
            self.t.on_cleanup(self._grabber.close)
        shot = self._grabber.grab(self.window, box)
        if shot is not None or box is not None:
            return shot
        r = subprocess.run(["import", "-window", str(self.window), "-depth", "8", "ppm:-"], env=self.env,
                           capture_output=True, timeout=20)
        return parse_ppm(r.stdout) if r.returncode == 0 and r.stdout else None

    def _keep(self, shot, name):
        self._shots += 1
        fname = "%s-%02d%s.png" % (self.label, self._shots, "-" + name if name else "")
        shot.save_png(os.path.join(self.t.out_dir, fname))

    def wait_screenshot(self, predicate, name=None, timeout=10, interval=0.1):
        """Takes screenshots until predicate(shot) holds; returns that one, or None (the last
        one is kept on disk either way)."""
        deadline = time.time() + timeout
        while True:
            shot = self.grab()
            done = shot is not None and predicate(shot)
            if done or time.time() >= deadline or not self.running():
                if shot is not None:
                    self._keep(shot, name)
                return shot if done else None
            time.sleep(interval)

    def wait_view(self, predicate, name=None, timeout=None, interval=0.05):
        """Waits for a picture: screenshots until predicate(shot) holds,
        with the generous DEADLINE unless a timeout is given. Returns that screenshot (saved),
        or None after the deadline or when the game ended (the last one is saved then)."""
        return self.wait_screenshot(predicate, name, DEADLINE if timeout is None else timeout, interval)

    def press_until(self, key, predicate, name=None, timeout=None, every=3.0):
        """Presses `key` until predicate(shot) holds, pressing again every `every` s: a press
        that came before the game took input (Return on the title screen while the game is
        still starting) is repeated. Only for keys that do nothing once the state is reached.
        Returns the screenshot, or None after the deadline."""
        deadline = time.time() + (DEADLINE if timeout is None else timeout)
        while self.running():
            self.key(key)
            left = deadline - time.time()
            shot = self.wait_view(predicate, name, timeout=max(0.0, min(every, left)))
            if shot is not None or left <= every:
                return shot
        return None

    def hold_until(self, keys, predicate, name=None, timeout=None):
        """Holds `keys` down until predicate(shot) holds (a read-out that changed, a view that
        arrived), then lets go in reverse order. Returns the screenshot that showed it, or
        None after the deadline. Walks go by what they see, not by how long a key was held."""
        for k in keys:
            self.key_down(k)
        try:
            return self.wait_view(predicate, name, timeout, interval=0.02)
        finally:
            for k in reversed(keys):
                self.key_up(k)
