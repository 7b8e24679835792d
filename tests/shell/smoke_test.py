#!/usr/bin/env python3
"""Starts the real program on an X display (run under xvfb-run) with a class document,
waits for its window, takes a screenshot, and quits it through the window system: the
frame's close request closes the class, a second one quits the program.

With --desktop it runs the program under a window manager (openbox) and drives it with
real X input (xdotool): keyboard focus after menus and dialogs, a typed character the class
cannot store (its beep heard through XKB) and a pasted one (its alert), keys typed ahead of
an alert, an empty attendance cell, the service dialogs' fields (a key or paste past what
the class keeps beeps), Ctrl+C and Ctrl+X in password fields (a beep, and the clipboard and
primary selection left to xclip), the maximise button, the About box, the password dialog of
a class named on the command line, where the window comes back after a restart, and the
multiple-class report: class names typed into its file dialog, and the student pop-up of
500 names reached with the mouse.
Screenshots of the Help menu, of the inactive window behind the About box and of the
maximised grid are kept in the output folder. Without openbox or xdotool the cases are
skipped (exit code 77) with a message saying what is missing."""

import argparse
import contextlib
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", XClientMessage), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Display:
    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_char_p)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                   ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                            ctypes.c_int, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XFree.argtypes = [ctypes.c_void_p]
        # A window listed a moment ago may be gone by the time it is asked about (a dialog
        # closing): Xlib's own handler would end the test on that BadWindow, and every
        # caller already takes a failed request as "no such window".
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                          ctypes.c_void_p)(lambda display, event: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(self._on_error, ctypes.c_void_p))
        self.d = x.XOpenDisplay(None)
        if not self.d:
            raise SystemExit("smoke: cannot open the X display")
        self.root = x.XDefaultRootWindow(self.d)

    def windows(self, parent=None, depth=0):
        parent = self.root if parent is None else parent
        root, up = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.d, parent, ctypes.byref(root), ctypes.byref(up),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        if depth < 2:
            for w in list(found):
                found += self.windows(w, depth + 1)
        return found

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.x.XFetchName(self.d, window, ctypes.byref(text)) or not text.value:
            return ""
        return text.value.decode("latin-1")

    def geometry(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x.XGetGeometry(self.d, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(w), ctypes.byref(h), ctypes.byref(border),
                            ctypes.byref(depth))
        ax, ay, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.d, window, self.root, 0, 0, ctypes.byref(ax),
                                     ctypes.byref(ay), ctypes.byref(child))
        return ax.value, ay.value, w.value, h.value

    def close(self, window):
        protocols = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        delete = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)
        event = XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = protocols
        event.client.format = 32
        event.client.l[0] = delete
        event.client.l[1] = 0  # CurrentTime
        self.x.XSendEvent(self.d, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.d)

    def bind_keysym(self, keysym):
        """Gives the keysym a keycode of its own for the rest of the session, so that a
        key press of it does not race with a scratch binding taken back at once."""
        x = self.x
        x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int)]
        x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_int)]
        x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        low, high = ctypes.c_int(), ctypes.c_int()
        x.XDisplayKeycodes(self.d, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = x.XGetKeyboardMapping(self.d, low.value, count, ctypes.byref(per))
        free = None
        for code in range(high.value, low.value - 1, -1):
            row = [table[(code - low.value) * per.value + i] for i in range(per.value)]
            if keysym in row:
                free = None
                x.XFree(table)
                return code
            if free is None and not any(row):
                free = code
        x.XFree(table)
        if free is None:
            raise SystemExit("desktop: no free keycode for a test key")
        x.XChangeKeyboardMapping(self.d, free, 1, (ctypes.c_ulong * 1)(keysym), 1)
        x.XSync(self.d, 0)
        return free

    def screenshot(self):
        x, y, w, h = self.geometry(self.root)
        image = self.x.XGetImage(self.d, self.root, 0, 0, w, h, 0xFFFFFFFF, 2).contents
        if image.bits_per_pixel != 32:
            raise SystemExit("smoke: the display is not 32 bits a pixel")
        data = ctypes.string_at(image.data, image.bytes_per_line * h)
        rows = []
        for r in range(h):
            line = data[r * image.bytes_per_line:r * image.bytes_per_line + 4 * w]
            rgb = bytearray(3 * w)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(rgb))
        return w, h, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def wait_for(what, timeout, check):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise SystemExit("smoke: timed out waiting for " + what)


SKIPPED = 77  # ctest's skip code for these runs


def command_line_main(args):
    """--help and --version answer on standard output; a display that no server answers
    gives the no-display message and a plain exit, never an abort."""
    def run(*arguments, display=None):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        if display is None:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = display
        return subprocess.run([args.program, *arguments], env=env, capture_output=True,
                              text=True, timeout=30)
    failures = []
    for option, expected in (("--help", "Usage: marktally"), ("--version", "Marktally 7.0")):
        done = run(option, display=":0")
        if done.returncode != 0 or expected not in done.stdout or done.stderr.strip():
            failures.append(f"{option}: exit {done.returncode}, stdout {done.stdout!r}, "
                            f"stderr {done.stderr!r}")
    # A display number that no server has: its socket is missing.
    free = next(n for n in range(93, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                and not os.path.exists(f"/tmp/.X{n}-lock"))
    for display, what in ((None, "no DISPLAY"), (f":{free}", "a DISPLAY without a server")):
        done = run(display=display)
        if done.returncode != 1 or "marktally: no display found" not in done.stderr:
            failures.append(f"{what}: exit {done.returncode}, stderr {done.stderr!r}")
    for failure in failures:
        print("command line: " + failure)
    if failures:
        return 1
    print("command line: --help, --version and both missing displays answer as they should")
    return 0


class Skip(Exception):
    """A case that cannot run here; its message says why."""


def is_white(pixel):
    return pixel == b"\xff\xff\xff"


class Desktop:
    """The display with a window manager, driven by xdotool as a person would."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.display = Display()
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(work, "config"))
        self.logs = []
        self.wm = None  # the window manager's process

    # ---- the program --------------------------------------------------------------
    def start(self, *arguments, log="marktally.log", cwd=None, pdf=None):
        """pdf: the file every print job goes into, without dialogs."""
        out = open(os.path.join(self.args.out, log), "a")
        self.logs.append(out)
        env = dict(self.env, MARKTALLY_PRINT_TO_PDF=pdf) if pdf else self.env
        program = os.path.abspath(self.args.program)
        return subprocess.Popen([program, *arguments], env=env, cwd=cwd, stdout=out,
                                stderr=out)

    def finish(self, program, what):
        try:
            code = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            raise SystemExit(f"desktop: the program did not quit ({what})")
        if code != 0:
            raise SystemExit(f"desktop: the program ended with {code} ({what})")

    def make_class(self, name, *extra, folder=None):
        path = os.path.join(folder or self.work, name)
        subprocess.run([self.args.document_maker, path, *extra], check=True)
        return path

    def dump(self, path):
        done = subprocess.run([self.args.document_maker, "--dump", path], check=True,
                              capture_output=True, text=True, timeout=20)
        return done.stdout.splitlines()

    # ---- X input and windows ------------------------------------------------------
    def xdo(self, *arguments):
        done = subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                              timeout=20)
        return done.stdout.split()

    def windows(self, title):
        """Visible windows whose whole title is the given one."""
        return [int(w) for w in self.xdo("search", "--onlyvisible", "--name",
                                          "^" + re.escape(title) + "$")]

    def wait_window(self, title, timeout=15):
        return wait_for(f"a window titled {title!r}", timeout,
                        lambda: (self.windows(title) or [None])[0])

    def wait_gone(self, title, timeout=10):
        wait_for(f"the window {title!r} to go", timeout, lambda: not self.windows(title))

    def key(self, *keys):
        self.xdo("key", "--delay", "60", *keys)

    def type(self, text, delay=20):
        self.xdo("type", "--delay", str(delay), text)  # no line breaks: they are no Return

    def click(self, x, y):
        self.xdo("mousemove", str(x), str(y))
        time.sleep(0.15)
        self.xdo("click", "1")

    def shot(self, name):
        width, height, rows = self.display.screenshot()
        path = os.path.join(self.args.out, name)
        write_png(path, width, height, rows)
        return width, height, rows

    def content(self, window):
        """The top-left corner of the document's content, below the menu bar."""
        x, y, w, h = self.display.geometry(window)
        _, _, rows = self.display.screenshot()
        for row in range(y, y + 80):
            if is_white(rows[row][3 * (x + 150):3 * (x + 150) + 3]):
                return x, row
        raise SystemExit("desktop: the class window shows no white content")

    def net_wm_state(self, window, add, *states):
        """Asks the window manager to add or remove _NET_WM_STATE values."""
        x = self.display.x
        event = XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x.XInternAtom(self.display.d, b"_NET_WM_STATE", 0)
        event.client.format = 32
        event.client.l[0] = 1 if add else 0
        for i, state in enumerate(states[:2]):
            event.client.l[1 + i] = x.XInternAtom(self.display.d, state, 0)
        event.client.l[3] = 1
        mask = (1 << 19) | (1 << 20)  # SubstructureRedirect | SubstructureNotify
        x.XSendEvent(self.display.d, self.display.root, 0, mask, ctypes.byref(event))
        x.XFlush(self.display.d)

    def answer_alert(self, shot, timeout=15):
        """Waits for the program's alert, takes its picture and answers it with Return."""
        alert = self.wait_window("Marktally", timeout)
        time.sleep(0.8)
        self.shot(shot)
        self.xdo("windowactivate", "--sync", str(alert))
        self.key("Return")
        self.wait_gone("Marktally")

    def saved_when(self, path):
        info = os.stat(path)
        return (info.st_ino, info.st_mtime_ns)

    def expect_saved(self, path, before, what):
        wait_for(f"Ctrl+S to save the class ({what})", 5,
                 lambda: os.path.exists(path) and self.saved_when(path) != before)


def window_manager_running(display):
    x = display.x
    x.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    atom = x.XInternAtom(display.d, b"_NET_SUPPORTING_WM_CHECK", 0)
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    x.XGetWindowProperty(display.d, display.root, atom, 0, 1, 0, 0, ctypes.byref(kind),
                         ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                         ctypes.byref(data))
    if data:
        x.XFree(data)
    return count.value > 0


class BellWatch:
    """Counts the rings of the X server's bell (XKB bell notifications), on a connection
    of its own."""

    def __init__(self, x):
        self.x = x
        x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.d = x.XOpenDisplay(None)
        self.rings = 0
        opcode, base, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        if not self.d or not x.XkbQueryExtension(self.d, ctypes.byref(opcode),
                                                 ctypes.byref(base), ctypes.byref(error),
                                                 ctypes.byref(major), ctypes.byref(minor)):
            self.base = None
            return
        self.base = base.value
        bell_notify = 1 << 8
        x.XkbSelectEvents(self.d, 0x100, bell_notify, bell_notify)  # the core keyboard
        x.XSync(self.d, 0)

    def count(self):
        self.x.XSync(self.d, 0)
        while self.x.XPending(self.d):
            event = XEvent()
            self.x.XNextEvent(self.d, ctypes.byref(event))
            if event.client.type == self.base:
                self.rings += 1
        return self.rings

    def close(self):
        if self.d:
            self.x.XCloseDisplay(self.d)
            self.d = None


# z = 6 (the zoom a new preference file gives): the title columns are 314 pixels wide,
# an assignment or day column 48, the header 222 high and a row 24.
TITLE_WIDTH, COLUMN, HEADER, ROW = 314, 48, 222, 24


def case_password_dialog(desk, places):
    """The password dialog of a class named on the command line takes the first keys."""
    locked = desk.make_class("Locked Class.mtb", "--password", "secret")
    program = desk.start(locked)
    desk.wait_window("Opening 'Locked Class.mtb'")
    frame = desk.wait_window("Marktally")
    time.sleep(0.5)
    places.append(("the empty frame behind the password", desk.display.geometry(frame)))
    desk.type("secret")
    desk.key("Return")
    window = desk.wait_window("Locked Class.mtb")
    time.sleep(0.5)
    places.append(("the locked class", desk.display.geometry(window)))
    desk.key("ctrl+q")
    desk.finish(program, "after the locked class")
    print("desktop: the password dialog took the first keys")


def case_menus_then_ctrl_s(desk, document, window):
    """Command keys work after a menu is opened with the mouse and closed."""
    x, y, _, _ = desk.display.geometry(window)
    file_title = (x + 20, y + 10)
    closings = {
        "Escape": lambda: desk.key("Escape"),
        "a second click": lambda: desk.click(*file_title),
        "a chosen item (Save)": lambda: desk.key("Down", "Down", "Down", "Down", "Return"),
    }
    for name, close in closings.items():
        desk.click(*file_title)
        time.sleep(0.6)
        close()
        time.sleep(0.6)
        before = desk.saved_when(document)
        desk.key("ctrl+s")
        desk.expect_saved(document, before, "after a menu closed by " + name)
        print(f"desktop: Ctrl+S saves after a menu closed by {name}")


def case_help_and_about(desk, document, window):
    """The Help menu; About over the dimmed window, closed by Escape."""
    desk.key("alt+h")
    time.sleep(0.8)
    desk.shot("marktally-help-menu.png")
    desk.key("Up", "Return")  # About is the last item
    desk.wait_window("About Marktally")
    time.sleep(0.8)
    desk.shot("marktally-inactive.png")
    desk.key("Escape")
    desk.wait_gone("About Marktally")
    time.sleep(0.3)
    before = desk.saved_when(document)
    desk.key("ctrl+s")
    desk.expect_saved(document, before, "after the About box closed")
    print("desktop: About closes with Escape and the keys go back to the window")


def student_lines(desk, document):
    return [line for line in desk.dump(document) if line.startswith("student|")]


def case_refused_key(desk, document, window):
    """A typed character a class cannot store beeps and changes nothing; the next key is
    typed as ever."""
    bells = BellWatch(desk.display.x)
    try:
        if bells.base is None:
            raise Skip("the X server has no XKB extension: its bell cannot be heard")
        before_save = desk.saved_when(document)
        desk.key("ctrl+s")
        desk.expect_saved(document, before_save, "before the refused key")
        names = student_lines(desk, document)
        cx, cy = desk.content(window)
        desk.click(cx + 170, cy + HEADER + ROW + ROW // 2)  # the second student's name
        time.sleep(0.6)
        desk.key("End")
        # A CJK character: no Mac Roman byte holds it. Its key is bound before it is
        # pressed, and the program given a moment to read the new keyboard map.
        desk.display.bind_keysym(0x1000000 + 0x738B)
        time.sleep(1.0)
        rings = bells.count()
        desk.key("U738B")
        try:
            wait_for("the beep of the refused character", 5, lambda: bells.count() > rings)
        finally:
            desk.shot("marktally-refused-key.png")
        rings = bells.count()
        desk.type("Z")
        desk.key("Return")  # saves the name; the editor moves to the next row
        time.sleep(0.5)
        desk.key("Escape")
        time.sleep(0.3)
        if bells.count() != rings:
            raise SystemExit("desktop: a storable key beeped")
        before_save = desk.saved_when(document)
        desk.key("ctrl+s")
        desk.expect_saved(document, before_save, "after the refused key")
        after = student_lines(desk, document)
        expected = names[:1] + [names[1] + "Z"] + names[2:]
        if after != expected:
            raise SystemExit(f"desktop: after the refused key the students read {after[:3]}, "
                             f"not {expected[:3]}")
        print("desktop: a character the class cannot store beeps; the cell took the next key")
    finally:
        bells.close()


def window_pixels(desk, window, top):
    x, y, w, h = desk.display.geometry(window)
    _, _, rows = desk.display.screenshot()
    return [row[3 * x:3 * (x + w)] for row in rows[top:y + h]]


def clipboard(text, selection="clipboard"):
    """Holds the text on the clipboard (or the primary selection) until the returned
    process is ended."""
    owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-i"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    owner.stdin.write(text.encode("utf-8"))
    owner.stdin.close()
    time.sleep(0.5)
    return owner


def selection_text(selection):
    done = subprocess.run(["xclip", "-o", "-selection", selection], capture_output=True,
                          timeout=10)
    return done.stdout.decode("utf-8", "replace")


def copy_and_cut_refused(desk, bells, owners, shot):
    """Ctrl+A, Ctrl+C and Ctrl+X in the focused password field: two beeps, and the
    clipboard and the primary selection still with the programs that put text there."""
    rings = bells.count()
    desk.key("ctrl+a", "ctrl+c", "ctrl+x")
    time.sleep(0.8)
    desk.shot(shot)
    heard = bells.count() - rings
    if heard != 2:
        raise SystemExit(f"desktop: {heard} beeps for Ctrl+C and Ctrl+X in a password field "
                         f"(see {shot})")
    for selection, (owner, text) in owners.items():
        if owner.poll() is not None or selection_text(selection) != text:
            raise SystemExit(f"desktop: Ctrl+C or Ctrl+X in a password field took the "
                             f"{selection} from xclip: it reads "
                             f"{selection_text(selection)!r} (see {shot})")


def held_selections(clip, primary):
    return {"clipboard": (clipboard(clip), clip),
            "primary": (clipboard(primary, "primary"), primary)}


def release(owners):
    for owner, _ in owners.values():
        owner.terminate()
        owner.wait(timeout=10)


def case_masked_copy(desk, document, window):
    """Ctrl+C and Ctrl+X in the Basmati teacher ID beep and hand nothing out: another
    program keeps the clipboard and the primary selection, the field keeps its text (the
    Basmati file gets it) and Ctrl+V still pastes."""
    if not shutil.which("xclip"):
        raise Skip("no xclip (scripts/install-deps installs it) to hold the clipboard")
    bells = BellWatch(desk.display.x)
    owners = {}
    try:
        if bells.base is None:
            raise Skip("the X server has no XKB extension: its bell cannot be heard")
        export_command(desk, window, 4)  # Basmati
        desk.wait_window("Basmati Export")
        time.sleep(0.8)
        owners = held_selections("Known-1", "Primary-1")
        desk.key("Tab", "Tab", "Tab")  # the teacher ID
        desk.type("Tid-4711")
        copy_and_cut_refused(desk, bells, owners, "marktally-masked-copy.png")
        desk.key("End", "ctrl+v")
        time.sleep(0.5)
        desk.shot("marktally-masked-paste.png")
        xml = basmati_file(desk, "masked.xml")
        if "<TID> Tid-4711Known-1 </TID>" not in xml:
            found = re.search(r"<TID>.*?</TID>", xml)
            raise SystemExit("desktop: after Ctrl+X and Ctrl+V the teacher ID is sent as "
                             f"{found.group(0) if found else 'nothing'}")
        print("desktop: Ctrl+C and Ctrl+X in the teacher ID beep; xclip keeps the clipboard "
              "and the primary selection; the ID stays and takes a paste")
    finally:
        release(owners)
        bells.close()


def case_masked_lock(desk):
    """The password of a locked class being opened: Ctrl+C and Ctrl+X beep, hand nothing
    out, and the password left in the field opens the class."""
    if not shutil.which("xclip"):
        raise Skip("no xclip (scripts/install-deps installs it) to hold the clipboard")
    bells = BellWatch(desk.display.x)
    owners = {}
    program = None
    try:
        if bells.base is None:
            raise Skip("the X server has no XKB extension: its bell cannot be heard")
        locked = desk.make_class("Masked Lock.mtb", "--password", "secret")
        program = desk.start(locked)
        desk.wait_window("Opening 'Masked Lock.mtb'")
        desk.wait_window("Marktally")
        time.sleep(0.8)
        owners = held_selections("Known-2", "Primary-2")
        desk.type("secret")
        copy_and_cut_refused(desk, bells, owners, "marktally-masked-lock.png")
        desk.key("Return")
        desk.wait_window("Masked Lock.mtb")
        time.sleep(0.5)
        desk.key("ctrl+q")
        desk.finish(program, "after the locked class")
        program = None
        print("desktop: Ctrl+C and Ctrl+X in the class password beep and hand nothing out; "
              "the password left in the field opens the class")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        release(owners)
        bells.close()


def case_paste_alert(desk, document, window):
    """Pasting text with a character a class cannot store shows the alert naming it;
    Return closes it, nothing is pasted and the grid is drawn as before."""
    if not shutil.which("xclip"):
        raise Skip("no xclip (scripts/install-deps installs it) to put text on the "
                   "clipboard")
    names = student_lines(desk, document)
    cx, cy = desk.content(window)
    grid = window_pixels(desk, window, cy)
    owner = clipboard("Ann \u738b")
    try:
        desk.click(cx + 170, cy + HEADER + 2 * ROW + ROW // 2)  # the third student's name
        time.sleep(0.6)
        desk.key("End")
        desk.key("ctrl+v")
        desk.answer_alert("marktally-paste-alert.png", 10)
        time.sleep(0.5)
        desk.key("Escape")  # the editor, its text untouched, closes
        time.sleep(0.8)
        desk.shot("marktally-after-paste.png")
        if window_pixels(desk, window, cy) != grid:
            raise SystemExit("desktop: the grid is not drawn as before the paste alert; see "
                             "marktally-after-paste.png")
    finally:
        owner.terminate()
        owner.wait(timeout=10)
    before_save = desk.saved_when(document)
    desk.key("ctrl+s")
    desk.expect_saved(document, before_save, "after the paste alert")
    if student_lines(desk, document) != names:
        raise SystemExit("desktop: the refused paste changed a student")
    print("desktop: the paste alert closed with Return; nothing pasted, the grid intact")


def case_typed_ahead(desk, document, window):
    """A new category and its points typed in one go: the alert keeps its question, and
    the points typed ahead of it reach the points cell once it is answered."""
    cx, cy = desk.content(window)
    column = 10  # the first empty one: the class opens on its first column
    desk.click(cx + TITLE_WIDTH + COLUMN * column + COLUMN // 2, cy + 120)
    time.sleep(0.6)
    # The date as it is, the name, the new category and its points, in one go.
    desk.xdo("key", "--delay", "5", "Return", "L", "a", "b", "space", "3", "Return",
             "L", "a", "b", "s", "Return", "3", "0", "Return")
    alert = desk.wait_window("Marktally", 10)
    time.sleep(1.0)
    desk.shot("marktally-typed-ahead-alert.png")
    if not desk.windows("Marktally"):
        raise SystemExit("desktop: keys typed ahead answered the 'add this category?' alert")
    desk.display.close(alert)  # a Yes/No question has no Cancel: its close button is dead
    time.sleep(0.8)
    if not desk.windows("Marktally"):
        raise SystemExit("desktop: the close button answered a Yes/No alert")
    desk.xdo("windowactivate", "--sync", str(alert))
    desk.key("Return")  # Yes, once the question is in sight
    desk.wait_gone("Marktally")
    time.sleep(1.0)
    desk.shot("marktally-typed-ahead-after.png")
    before = desk.saved_when(document)
    desk.key("ctrl+s")
    desk.expect_saved(document, before, "after the new category")
    lines = desk.dump(document)
    if "Lab 3|Labs|30" not in lines:
        raise SystemExit("desktop: the typed-ahead column reads " + repr(lines[-3:]))
    print("desktop: keys typed ahead of the alert waited for its answer; the column has "
          "30 points")


def case_empty_attendance_cell(desk, document, window, known_fault=None):
    """An empty attendance cell opens empty: Return closes it without a complaint."""
    desk.key("ctrl+t")
    time.sleep(0.8)
    cx, cy = desk.content(window)
    # The first day in sight of the first student, who has no attendance marks.
    desk.click(cx + TITLE_WIDTH + COLUMN // 2, cy + HEADER + ROW // 2)
    time.sleep(0.6)
    desk.key("Return")
    time.sleep(1.0)
    complained = bool(desk.windows("Marktally"))
    if complained:
        desk.key("Return")
        desk.wait_gone("Marktally")
    desk.key("Escape", "ctrl+g")
    time.sleep(0.5)
    if complained and known_fault:
        raise Skip("an empty attendance cell opened with stray text in it: " + known_fault)
    if complained:
        raise SystemExit("desktop: an empty attendance cell opened with text in it")
    print("desktop: an empty attendance cell opens empty")


def case_maximise(desk, document, window):
    """The maximise button maximises and restores as the window manager does."""
    _, _, sw, sh = desk.display.geometry(desk.display.root)
    before = desk.display.geometry(window)
    desk.net_wm_state(window, True, b"_NET_WM_STATE_MAXIMIZED_VERT",
                      b"_NET_WM_STATE_MAXIMIZED_HORZ")
    wait_for("the window to be maximised", 10,
             lambda: desk.display.geometry(window)[2] >= sw * 0.95)
    time.sleep(1.5)
    x, y, w, h = desk.display.geometry(window)
    _, _, rows = desk.shot("marktally-maximised.png")
    # The grid is drawn out to the scroll bar: the cells' dotted lines and white, with
    # none of the frame's gray between them and the bar.
    row = rows[y + h - 40]
    strip = [row[3 * c:3 * c + 3] for c in range(x + w - 60, x + w - 20)]
    if not any(is_white(p) for p in strip):
        raise SystemExit("desktop: the maximised window is not drawn to its edge")
    desk.net_wm_state(window, False, b"_NET_WM_STATE_MAXIMIZED_VERT",
                      b"_NET_WM_STATE_MAXIMIZED_HORZ")
    wait_for("the window to be restored", 10,
             lambda: abs(desk.display.geometry(window)[2] - before[2]) <= 2)
    print(f"desktop: maximised to {w}x{h} and restored to {before[2]}x{before[3]}")


def export_command(desk, window, item):
    """File > Export > the item (counted from Text File, 0), with the keyboard."""
    desk.xdo("windowactivate", "--sync", str(window))
    desk.key("alt+f")
    time.sleep(0.6)
    desk.key(*["Down"] * 8, "Right")  # New Class .. Export; its first item is chosen
    time.sleep(0.4)
    desk.key(*["Down"] * item, "Return")


def basmati_file(desk, name):
    """OK in the Basmati dialog, the file named in the Save As dialog: the file's text."""
    desk.key("Return")
    desk.wait_window("Save As")
    time.sleep(0.8)
    grades = os.path.join(desk.work, name)
    desk.type(grades)
    desk.key("Return")
    wait_for("the Basmati file", 10, lambda: os.path.exists(grades))
    time.sleep(0.5)
    with open(grades, encoding="ascii") as f:
        return f.read()


def case_service_fields(desk, document, window):
    """A service dialog's field takes what the class keeps and no more: a key or paste one
    past it beeps and is dropped, and what the fields showed is what is kept and sent (the
    teacher ID whole, past what the class keeps). Save to SchoolSpeak without the upload
    tool and a Lorvex export without a service address each say so."""
    if not shutil.which("xclip"):
        raise Skip("no xclip (scripts/install-deps installs it) to put text on the "
                   "clipboard")
    bells = BellWatch(desk.display.x)
    owner = None
    try:
        if bells.base is None:
            raise Skip("the X server has no XKB extension: its bell cannot be heard")
        code, section = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "SECTION-ABCDEFG"  # 31, 15
        account, teacher = "acct-" + "0" * 58, "teacher-id-000000000123"  # 63, 23
        export_command(desk, window, 4)  # Basmati
        desk.wait_window("Basmati Export")
        time.sleep(0.8)
        rings = bells.count()
        desk.type(code + "5")
        desk.key("Tab")
        desk.type(section + "H")
        desk.key("Tab")
        owner = clipboard(account + "1")
        desk.key("ctrl+v")
        time.sleep(0.3)
        owner.terminate()
        owner.wait(timeout=10)
        owner = clipboard(account)
        desk.key("ctrl+v")
        desk.key("Tab")
        desk.type(teacher)
        time.sleep(0.5)
        desk.shot("marktally-service-fields.png")
        heard = bells.count() - rings
        if heard != 3:
            raise SystemExit(f"desktop: {heard} beeps for a key, a key and a paste past "
                             "their fields (see marktally-service-fields.png)")
        xml = basmati_file(desk, "service.xml")
        for tag, value in (("CC", code), ("SN", section), ("MISC1", account),
                           ("TID", teacher)):
            if f"<{tag}> {value} </{tag}>" not in xml:
                raise SystemExit(f"desktop: the Basmati file's {tag} is not {value!r}")
        before = desk.saved_when(document)
        desk.key("ctrl+s")
        desk.expect_saved(document, before, "after the Basmati dialog")
        expected = f"export|{code}|{section}|{account}"
        if expected not in desk.dump(document):
            raise SystemExit("desktop: the class keeps other fields than its dialog showed")

        # Save to SchoolSpeak: a 20-character password, then the tool is missing.
        desk.xdo("windowactivate", "--sync", str(window))
        desk.key("alt+f")
        time.sleep(0.6)
        desk.key(*["Down"] * 5, "Return")  # New Class .. Save to SchoolSpeak
        desk.wait_window("Save to SchoolSpeak")
        time.sleep(0.8)
        rings = bells.count()
        desk.key("Tab", "Tab")
        desk.type("p" * 20)
        time.sleep(0.3)
        desk.shot("marktally-schoolspeak-password.png")
        if bells.count() != rings:
            raise SystemExit("desktop: a 20-character password beeped")
        desk.key("Return")
        desk.answer_alert("marktally-no-upload-tool.png")

        # Lorvex without a service address: the alert, and no dialog after it.
        export_command(desk, window, 2)
        desk.answer_alert("marktally-no-lorvex-address.png")
        time.sleep(0.8)
        if desk.windows("Upload Settings"):
            raise SystemExit("desktop: the Lorvex export went on without a service address")
        print("desktop: the service fields beep past what they keep; the Basmati file and "
              "the class hold what they showed")
    finally:
        if owner:
            owner.terminate()
            owner.wait(timeout=10)
        bells.close()


def case_place_after_restart(desk, document):
    """The window keeps its place: the empty frame where the class was, start after start."""
    places = []
    program = desk.start(document)
    window = desk.wait_window("Smoke Class.mtb")
    time.sleep(1.0)
    places.append(("the class", desk.display.geometry(window)))
    desk.key("ctrl+w")
    desk.wait_window("Marktally")
    time.sleep(0.8)
    places.append(("no class", desk.display.geometry(window)))
    desk.key("ctrl+q")
    desk.finish(program, "after closing the class")
    case_password_dialog(desk, places)
    for run in range(2):
        program = desk.start()
        window = desk.wait_window("untitled")
        time.sleep(1.0)
        # A loaded machine can take a moment longer for the window manager to place it.
        deadline = time.monotonic() + 5
        while desk.display.geometry(window) != places[0][1] and time.monotonic() < deadline:
            time.sleep(0.1)
        places.append((f"start {run + 2}", desk.display.geometry(window)))
        desk.key("ctrl+q")
        desk.finish(program, f"start {run + 2} without a class")
    if len({place for _, place in places}) != 1:
        raise SystemExit(f"desktop: the window moves from start to start: {places}")
    print(f"desktop: the window keeps its place: {places}")


def case_typed_behind_alert(desk, document, window):
    """Keys typed while the window manager has not yet put the alert on the screen still
    go to the document window, which the alert blocks: they wait for its answer too."""
    cx, cy = desk.content(window)
    column = 11  # the first empty one after the typed-ahead case
    desk.click(cx + TITLE_WIDTH + COLUMN * column + COLUMN // 2, cy + 120)
    time.sleep(0.6)
    desk.xdo("key", "--delay", "5", "Return", "Q", "u", "i", "z", "space", "1", "Return")
    time.sleep(0.3)
    desk.wm.send_signal(signal.SIGSTOP)  # the alert waits, unmapped, for the window manager
    try:
        desk.xdo("key", "--delay", "5", "Q", "u", "i", "z", "z", "e", "s", "Return")
        time.sleep(1.5)  # the alert is up in the program, not on the screen
        desk.xdo("key", "--delay", "5", "4", "5", "Return")
        time.sleep(0.5)
    finally:
        desk.wm.send_signal(signal.SIGCONT)
    alert = desk.wait_window("Marktally", 10)
    time.sleep(1.0)
    desk.shot("marktally-typed-behind-alert.png")
    if not desk.windows("Marktally"):
        raise SystemExit("desktop: keys typed behind the alert answered it")
    desk.xdo("windowactivate", "--sync", str(alert))
    desk.key("Return")  # Yes, once the question is in sight
    desk.wait_gone("Marktally")
    time.sleep(1.0)
    before = desk.saved_when(document)
    desk.key("ctrl+s")
    desk.expect_saved(document, before, "after the second new category")
    lines = desk.dump(document)
    if "Quiz 1|Quizzes|45" not in lines:
        raise SystemExit("desktop: the column typed behind the alert reads " + repr(lines[-3:]))
    print("desktop: keys typed before the alert was on the screen waited for its answer; "
          "the column has 45 points")


def open_multiple_report(desk, typed):
    """Reports > Multiple Class Report, the class names typed into its file dialog."""
    desk.wait_window("untitled")
    time.sleep(1.0)
    desk.key("alt+r")
    time.sleep(0.8)
    desk.key("Up", "Return")  # the menu's last item
    dialog = desk.wait_window("Multiple Class Report")
    time.sleep(1.0)
    desk.xdo("windowactivate", "--sync", str(dialog))
    desk.type(typed)
    time.sleep(0.5)
    desk.shot("marktally-multiple-typed-names.png")
    desk.key("Return")
    try:
        desk.wait_gone("Marktally", 30)  # the frame takes the report's title once it is read
    except SystemExit:
        desk.shot("marktally-multiple-not-opened.png")
        raise SystemExit("desktop: the multiple-class report did not open from the names "
                         "typed; see marktally-multiple-typed-names.png and "
                         "marktally-multiple-not-opened.png")
    window = desk.wait_window("Multiple Class Report")
    time.sleep(1.5)
    return window


def printed_text(pdf, failure):
    """Waits for the print job's PDF file and answers its text; failure: what a missing
    file means."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(pdf):
            done = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                  text=True, timeout=30)
            if done.returncode == 0 and done.stdout.strip():
                return done.stdout
        time.sleep(0.2)
    raise SystemExit("desktop: nothing was printed: " + failure)


@contextlib.contextmanager
def multiple_report(desk, name, classes, typed):
    """The program started in a folder of its own that holds the classes (file, first
    student, count, subject), its multiple-class report opened with the names typed;
    answers the report window and the PDF file its print jobs go into. The program quits
    and the folder goes after."""
    folder = os.path.join(desk.work, name)
    os.makedirs(folder, exist_ok=True)
    for file, first, count, subject in classes:
        desk.make_class(file, "--roster", str(first), str(count), subject, folder=folder)
    pdf = os.path.join(folder, "printed.pdf")
    program = desk.start(cwd=folder, pdf=pdf)
    try:
        yield open_multiple_report(desk, typed), pdf
        desk.key("ctrl+q")
        desk.finish(program, f"after the {name} report")
        program = None
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(folder, ignore_errors=True)  # classes of up to a megabyte each


def case_multiple_typed_names(desk):
    """Two class names typed, quoted, into the multiple-class report's file dialog give
    a report of both classes, as clicking both does (names with blanks and accents)."""
    if not shutil.which("pdftotext"):
        raise Skip("no pdftotext to read the printed report back")
    # The key of the c cedilla is bound for the session: a scratch binding that xdotool
    # takes back at once races with the program reading the keyboard map.
    desk.display.bind_keysym(0xE7)
    classes = [("Grade 7 Fran\u00e7ais.mtb", 1, 3, "French"), ("Grade 8 Math.mtb", 4, 3, "Math")]
    with multiple_report(desk, "typed", classes,
                         '"Grade 7 Fran\u00e7ais.mtb" "Grade 8 Math.mtb"') as (_, pdf):
        desk.shot("marktally-multiple-typed-report.png")
        desk.key("ctrl+p")
        text = printed_text(pdf, "Ctrl+P in the multiple-class report")
        missing = [word for word in ["French", "Math"] +
                   [f"Pupil {n:04d}" for n in range(1, 7)] if word not in text]
        if missing:
            raise SystemExit("desktop: the report of two typed class names lacks " +
                             ", ".join(missing) + "; see marktally-multiple-typed-names.png")
    print("desktop: two quoted class names typed into the file dialog give both classes")


def popup_menu(desk):
    """The pop-up menu on the screen: the program's visible window that is not its frame."""
    frames = set(desk.windows("Multiple Class Report"))
    for w in desk.xdo("search", "--onlyvisible", "--class", "marktally"):
        w = int(w)
        if w not in frames:
            x, y, width, height = desk.display.geometry(w)
            if width > 40 and height > 40:
                return x, y, width, height
    return None


def case_multiple_popup(desk):
    """In a 500-student multiple-class report the student pop-up fits the screen and its
    last name is reached with the mouse: the wheel scrolls the menu, a click on the name
    shows that student, whom the pop-up's first item then prints."""
    if not shutil.which("pdftotext"):
        raise Skip("no pdftotext to read the printed page back")
    classes = [("Biology.mtb", 1, 250, "Biology"), ("Chemistry.mtb", 251, 250, "Chemistry")]
    with multiple_report(desk, "five-hundred", classes,
                         '"Biology.mtb" "Chemistry.mtb"') as (window, pdf):
        cx, cy = desk.content(window)
        page = (cx + 300, cy + 300)
        desk.click(*page)
        menu = wait_for("the student pop-up", 10, lambda: popup_menu(desk))
        time.sleep(0.8)
        _, _, sw, sh = desk.display.geometry(desk.display.root)
        desk.shot("marktally-multiple-popup.png")
        x, y, w, h = menu
        if x < 0 or y < 0 or x + w > sw or y + h > sh:
            raise SystemExit(f"desktop: the student pop-up ({w}x{h} at {x},{y}) runs off "
                             f"the {sw}x{sh} screen; see marktally-multiple-popup.png")
        desk.xdo("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        desk.xdo("click", "--repeat", "600", "--delay", "4", "5")  # the wheel, down
        time.sleep(1.0)
        desk.shot("marktally-multiple-popup-end.png")
        x, y, w, h = wait_for("the pop-up", 5, lambda: popup_menu(desk))
        desk.click(x + 40, y + h - 14)  # the last item, at the foot of the first column
        wait_for("the pop-up to close", 5, lambda: not popup_menu(desk))
        time.sleep(1.0)
        desk.shot("marktally-multiple-last-student.png")
        # The pop-up's first item prints the student shown; a menu of the screen's height
        # opens with it at the top.
        desk.click(*page)
        x, y, w, h = wait_for("the student pop-up", 10, lambda: popup_menu(desk))
        time.sleep(0.8)
        desk.click(x + 40, y + 12)
        text = printed_text(pdf, "the pop-up's first item was not clicked; see "
                                 "marktally-multiple-last-student.png")
        if "Pupil 0500" not in text:
            names = sorted(set(re.findall(r"Pupil \d{4}", text)))
            raise SystemExit("desktop: the last name of the pop-up was not reached with the "
                             f"mouse: the student shown was {names}; see "
                             "marktally-multiple-popup-end.png")
    print("desktop: the 500-student pop-up fits the screen and its last name is reached "
          "with the mouse")


def desktop_main(args):
    missing = [tool for tool in ("openbox", "xdotool") if not shutil.which(tool)]
    if missing:
        print("desktop: SKIPPED: no " + " and no ".join(missing) +
              " (scripts/install-deps installs them); the focus, type-ahead, maximise "
              "and About cases need a window manager and real X input")
        return SKIPPED
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="marktally-desktop-")
    wm_log = open(os.path.join(args.out, "openbox.log"), "w")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=wm_log, stderr=wm_log,
                          env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "wm")))
    desk = Desktop(args, work)
    desk.wm = wm
    program = None
    try:
        wait_for("openbox to manage the display", 15,
                 lambda: window_manager_running(desk.display))
        document = desk.make_class("Smoke Class.mtb")
        if args.empty_cell:
            program = desk.start(document)
            window = desk.wait_window("Smoke Class.mtb")
            time.sleep(1.5)
            try:
                case_empty_attendance_cell(desk, document, window, args.known_fault)
            except Skip as skip:
                print("desktop: SKIPPED: " + str(skip))
                return SKIPPED
            desk.key("ctrl+q")
            desk.finish(program, "after the attendance cell")
            program = None
            return 0
        program = desk.start(document)
        window = desk.wait_window("Smoke Class.mtb")
        time.sleep(1.5)
        desk.shot("marktally-desktop.png")
        cases = {"menus": case_menus_then_ctrl_s, "about": case_help_and_about,
                 "refused-key": case_refused_key, "paste": case_paste_alert,
                 "typed-ahead": case_typed_ahead, "typed-behind": case_typed_behind_alert,
                 "service-fields": case_service_fields, "masked-copy": case_masked_copy,
                 "maximise": case_maximise}
        skipped = []
        for name, case in cases.items():
            if not args.only or name in args.only:
                try:
                    case(desk, document, window)
                except Skip as skip:
                    print(f"desktop: SKIPPED {name}: {skip}")
                    skipped.append(name)
        desk.key("ctrl+q")
        desk.finish(program, "after the class")
        program = None
        if not args.only or "place" in args.only:
            case_place_after_restart(desk, document)
        for name, case in (("masked-lock", case_masked_lock),
                           ("multiple-typed", case_multiple_typed_names),
                           ("multiple-popup", case_multiple_popup)):
            if not args.only or name in args.only:
                try:
                    case(desk)
                except Skip as skip:
                    print(f"desktop: SKIPPED {name}: {skip}")
                    skipped.append(name)
        print("desktop: screenshots in " + args.out)
        return SKIPPED if skipped else 0
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        wm.terminate()
        wm.wait(timeout=10)
        wm_log.close()
        for log in desk.logs:
            log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--document-maker")
    parser.add_argument("--out")
    parser.add_argument("--command-line", action="store_true",
                        help="only the program's options and missing displays")
    parser.add_argument("--desktop", action="store_true")
    parser.add_argument("--empty-cell", action="store_true",
                        help="only the empty attendance cell case (with --desktop)")
    parser.add_argument("--only", nargs="*", default=None,
                        help="run only these cases: menus about refused-key paste "
                             "typed-ahead typed-behind service-fields masked-copy maximise "
                             "place masked-lock multiple-typed multiple-popup")
    parser.add_argument("--known-fault", default=None,
                        help="names the fix the empty cell case waits for: skip, not fail")
    args = parser.parse_args()
    if args.command_line:
        sys.exit(command_line_main(args))
    if args.desktop:
        sys.exit(desktop_main(args))
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="marktally-smoke-")
    document = os.path.join(work, "Smoke Class.mtb")
    subprocess.run([args.document_maker, document], check=True)

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(work, "config"))
    log = open(os.path.join(args.out, "marktally.log"), "w")
    program = subprocess.Popen([args.program, document], env=env, stdout=log, stderr=log)
    display = Display()
    try:
        def frame():
            for w in display.windows():
                if "Smoke Class.mtb" in display.name(w):
                    return w
            return None
        window = wait_for("the class window", 30, frame)
        time.sleep(1.5)  # the first update draws the grid
        width, height, rows = display.screenshot()
        shot = os.path.join(args.out, "marktally-smoke.png")
        write_png(shot, width, height, rows)
        x, y, w, h = display.geometry(window)
        black = white = 0
        for r in range(max(y, 0), min(y + h, height)):
            row = rows[r]
            for c in range(max(x, 0), min(x + w, width), 2):
                pixel = row[3 * c:3 * c + 3]
                black += pixel == b"\0\0\0"
                white += pixel == b"\xff\xff\xff"
        sampled = max(1, (w // 2) * h)
        print(f"smoke: window {w}x{h} at {x},{y}; black {black}, white {white} of {sampled}")
        if black < sampled // 100 or white < sampled // 2:
            raise SystemExit("smoke: the window does not look drawn; see " + shot)

        display.close(window)  # closes the class
        wait_for("the class to close", 15,
                 lambda: "Smoke Class" not in display.name(window) and display.name(window))
        display.close(window)  # no class: quits
        code = program.wait(timeout=20)
        if code != 0:
            raise SystemExit(f"smoke: the program ended with {code}")
        print("smoke: screenshot in " + shot)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()


if __name__ == "__main__":
    try:
        main()
    except subprocess.TimeoutExpired:
        sys.exit("smoke: the program did not quit")
