#!/usr/bin/env python3
"""kova's status screen in a real terminal.

tmux runs kova in a pane of a known size; capture-pane reads back what a
user would see, as text and with its colours. Usage:

    terminal_test.py <kova binary> [<tmux binary>]

Every tmux call goes to a private server, stopped at the end.
"""

import difflib
import errno
import fcntl
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback

KOVA = ""
TMUX = ""
SOCKET = "kova-test-%d" % os.getpid()

BLUE = 4
GREY = 7
BLACK = 0
MARKER = "[done]"  # the pane's shell prints it where kova left the cursor


# ---------------------------------------------------------------- boards


def crlf(text):
    """DOS text bytes of a str."""
    return text.replace("\n", "\r\n").encode("latin-1")


def list_date(days_ago):
    t = time.localtime(time.time() - days_ago * 86400)
    return "%02d-%02d-%02d" % (t.tm_mon, t.tm_mday, t.tm_year % 100)


def entry_line(name, size, date, text):
    return "%-13s%11s%-8s %s" % (name, size, date, text)


def area_record(name, directory, file_list_path, skip_flag=0):
    r = bytearray(1280)
    for offset, room, text in ((6, 41, name), (47, 162, directory),
                               (209, 163, file_list_path)):
        b = text.encode("latin-1")[:room]
        r[offset:offset + len(b)] = b
    r[372] = skip_flag & 0xFF
    r[373] = skip_flag >> 8
    return bytes(r)


class Board:
    """Drive C at <dir>/c, the BBS at C:\\BBS; each run in its own folder."""

    def __init__(self, root):
        self.dir = tempfile.mkdtemp(prefix="kt-", dir=root)
        self.drive_c = os.path.join(self.dir, "c")
        os.makedirs(os.path.join(self.drive_c, "Bbs", "MWork"))
        self.cfg = os.path.join(self.dir, "kova.cfg")
        with open(self.cfg, "wb") as f:
            f.write(b"C:\\BBS\r\nTest BBS\r\nx\r\n7\r\nx\r\n")
        self.farea = b""
        self.areas = 0

    def area(self, name, list_bytes=None, fifo=False, skip=0):
        """Area n's list is C:\\BBS\\AREAn\\FILES.BBS; None leaves it out."""
        self.areas += 1
        n = self.areas
        host_dir = os.path.join(self.drive_c, "Bbs", "area%d" % n)
        host_list = os.path.join(host_dir, "Files.Bbs")
        if list_bytes is not None or fifo:
            os.makedirs(host_dir)
            if fifo:
                os.mkfifo(host_list)
            else:
                with open(host_list, "wb") as f:
                    f.write(list_bytes)
        self.farea += area_record(name, "C:\\BBS\\AREA%d" % n,
                                  "C:\\BBS\\AREA%d\\FILES.BBS" % n, skip)
        with open(os.path.join(self.drive_c, "Bbs", "MWork", "farea.dat"),
                  "wb") as f:
            f.write(self.farea)
        return host_list

    def run_dir(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path)
        return path

    def run_headless(self, cwd, args=()):
        """kova with standard output to a file: no terminal, nothing drawn."""
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
               "TERM": "tmux-256color", "KOVA_DRIVE_C": self.drive_c}
        with open(os.path.join(self.dir, "headless.out"), "wb") as out:
            r = subprocess.run([KOVA, self.cfg, *args], cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL, stdout=out,
                               stderr=subprocess.PIPE, timeout=30)
        return r.returncode


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# ------------------------------------------------------------------ tmux


def tmux(*args, check=True):
    r = subprocess.run([TMUX, "-L", SOCKET, "-f", "/dev/null", *args],
                       env=tmux_env(), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=10)
    if check and r.returncode != 0:
        raise RuntimeError("tmux %s: %s" % (" ".join(args),
                                            r.stderr.decode(errors="replace")))
    return r.stdout.decode("utf-8", errors="replace")


def tmux_env():
    # The server takes its environment from the first client: nothing of
    # the caller's (NO_COLOR, TMUX, TERM) may leak into the panes.
    return {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/"),
            "LANG": "C.UTF-8"}


def terminfo_has(name):
    dirs = [os.path.expanduser("~/.terminfo"), "/etc/terminfo",
            "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"]
    for d in dirs:
        for sub in (name[0], "%02x" % ord(name[0])):
            if os.path.isfile(os.path.join(d, sub, name)):
                return True
    return False


def terminals():
    """The TERM values tmux may give a pane that this machine knows."""
    found = [t for t in ("tmux-256color", "screen") if terminfo_has(t)]
    if not found:
        raise RuntimeError("no terminfo entry for tmux-256color or screen")
    return found


_session_count = 0


class Pane:
    """kova in a fresh session; the shell writes its status and then waits."""

    def __init__(self, board, cwd, args=(), width=80, height=25,
                 term=None, env=None, prelude="", stdin=None, job=None):
        """`stdin`: a file for kova's standard input instead of the pane.
        `job`: "foreground" or "background" runs kova as a job of a shell
        with job control, in a process group of its own; a foreground job
        that stops is taken up again by `fg` once a line is typed."""
        global _session_count
        _session_count += 1
        self.name = "s%d" % _session_count
        files = os.path.join(board.dir, self.name)
        self.status_path = files + ".status"
        self.pid_path = files + ".pid"
        self.term_path = files + ".term"
        q = shlex.quote
        kova = " ".join(q(a) for a in [KOVA, board.cfg, *args])
        if stdin is not None:
            kova += " <" + q(stdin)
        run = ("sh -c 'exec 2>&3 3>&-; echo $$ > \"$0\"; exec \"$@\"' %s %s"
               % (q(self.pid_path), kova))
        if job == "background":
            run += " & wait $!"
        run += "\ns=$?\n"
        if job == "foreground":
            # 148: stopped by SIGTSTP.
            run += "while [ $s -eq 148 ]; do read x; fg >/dev/null; s=$?; done\n"
        # The inner shell leaves its pid for the signals and becomes kova.
        # The outer one outlives a Ctrl-C thanks to its trap, which kova
        # does not inherit, and keeps its own notes on how kova ended
        # ("Terminated") off the pane. No core files from SIGQUIT.
        script = (
            "trap true INT\n"
            "ulimit -c 0\n"
            "exec 3>&2 2>/dev/null\n"
            "echo \"$TERM\" > %s\n"
            "%s\n"
            "%s%s"
            "printf '%s'\n"
            "echo $s > %s.tmp && mv %s.tmp %s\n"
            "exec sleep 600\n" % (
                q(self.term_path), prelude, "set -m\n" if job else "", run, MARKER,
                q(self.status_path), q(self.status_path), q(self.status_path)))
        extra = {"LANG": "C.UTF-8", "KOVA_DRIVE_C": board.drive_c}
        # A sanitizer build's settings; its reports land on the pane.
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if k in os.environ:
                extra[k] = os.environ[k]
        extra.update(env or {})
        # One client command: the server goes when its last session does,
        # and with it any option set before.
        cmd = ["set", "-g", "default-terminal", term or terminals()[0], ";",
               "new-session", "-d", "-x", str(width), "-y", str(height),
               "-s", self.name, "-c", cwd]
        for k, v in extra.items():
            cmd += ["-e", "%s=%s" % (k, v)]
        for attempt in range(3):
            try:
                tmux(*cmd, "/bin/sh", "-c", script)
                break
            except RuntimeError as e:
                # The last session's server may still be on its way out.
                if "server exited unexpectedly" not in str(e) or attempt == 2:
                    raise
                time.sleep(0.1)
        self.started = time.monotonic()

    def kill(self):
        tmux("kill-session", "-t", self.name, check=False)

    def status(self):
        try:
            with open(self.status_path) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def wait_status(self, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            s = self.status()
            if s is not None:
                # What the shell printed last is on screen only once tmux
                # has read it, and all of kova's output before it.
                wait_until(lambda: MARKER in self.text_rows_raw(), 3)
                return s
            time.sleep(0.03)
        raise TimeoutError("kova did not end within %g s; the pane shows:\n%s"
                           % (seconds, "\n".join(self.text())))

    def kova_pid(self, seconds=5):
        def read():
            try:
                with open(self.pid_path) as f:
                    return int(f.read().strip())
            except (OSError, ValueError):
                return None
        wait_until(lambda: read() is not None, seconds)
        return read()

    def text_rows_raw(self):
        return tmux("capture-pane", "-p", "-N", "-t", self.name)

    def text(self):
        """The pane's rows, trailing blanks dropped."""
        return [r.rstrip() for r in self.text_rows_raw().split("\n")[:-1]]

    def styled_raw(self):
        return tmux("capture-pane", "-p", "-e", "-N", "-t", self.name)

    def cells(self):
        return parse_styled(self.styled_raw(),
                            int(self.info("#{pane_width}")))

    def info(self, fmt):
        return tmux("display", "-p", "-t", self.name, fmt).strip()

    def cursor(self):
        fmt = "#{cursor_x} #{cursor_y} #{cursor_flag}"
        x, y, shown = self.info(fmt).split()
        return int(y), int(x), shown == "1"

    def resize(self, width, height):
        tmux("resize-window", "-t", self.name, "-x", str(width), "-y",
             str(height))

    def _tty(self, look):
        fd = os.open(self.info("#{pane_tty}"),
                     os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return look(fd)
        finally:
            os.close(fd)

    def modes(self):
        """(echo, canonical) of the pane's terminal."""
        lflag = self._tty(termios.tcgetattr)[3]
        return bool(lflag & termios.ECHO), bool(lflag & termios.ICANON)

    def typed_ahead(self):
        """Bytes typed on the pane that nobody has read."""
        def count(fd):
            buf = fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0")
            return struct.unpack("i", buf)[0]
        return self._tty(count)

    def scribble(self, data):
        """Output onto the pane as another program would write it."""
        self._tty(lambda fd: os.write(fd, data))


def wait_until(predicate, seconds):
    deadline = time.monotonic() + seconds
    while True:
        if predicate():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.03)


# ------------------------------------------------------ captured colours


class Style:
    __slots__ = ("fg", "bg", "bold", "blink", "reverse")

    def __init__(self):
        self.fg = self.bg = None  # None: the terminal's default
        self.bold = self.blink = self.reverse = False

    def copy(self):
        s = Style()
        s.fg, s.bg = self.fg, self.bg
        s.bold, s.blink, s.reverse = self.bold, self.blink, self.reverse
        return s

    def plain(self):
        return (self.fg is None and self.bg is None and not self.bold and
                not self.blink and not self.reverse)

    def __repr__(self):
        flags = "".join(f for f, on in (("B", self.bold), ("K", self.blink),
                                        ("R", self.reverse)) if on)
        return "fg=%s bg=%s%s" % (self.fg, self.bg,
                                  " " + flags if flags else "")


def apply_sgr(style, params):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            style.__init__()
        elif c == 1:
            style.bold = True
        elif c == 5:
            style.blink = True
        elif c == 7:
            style.reverse = True
        elif c == 22:
            style.bold = False
        elif c == 25:
            style.blink = False
        elif c == 27:
            style.reverse = False
        elif 30 <= c <= 37:
            style.fg = c - 30
        elif c == 39:
            style.fg = None
        elif 40 <= c <= 47:
            style.bg = c - 40
        elif c == 49:
            style.bg = None
        elif 90 <= c <= 97:
            style.fg = c - 90 + 8
        elif 100 <= c <= 107:
            style.bg = c - 100 + 8
        elif c in (38, 48) and i + 1 < len(codes):
            if codes[i + 1] == 5 and i + 2 < len(codes):
                value = codes[i + 2]
                i += 2
            else:
                value = tuple(codes[i + 2:i + 5])
                i += 4
            if c == 38:
                style.fg = value
            else:
                style.bg = value
        i += 1


SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER_ESCAPE = re.compile(
    r"\x1b(\[[0-9;?]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|.)")


def parse_styled(raw, width):
    """Rows of (character, Style) from capture-pane -e. The style carries
    over from one row to the next, as tmux writes it."""
    rows = []
    style = Style()
    for line in raw.split("\n")[:-1]:
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                m = SGR.match(line, i)
                if m:
                    apply_sgr(style, m.group(1))
                    i = m.end()
                    continue
                m = OTHER_ESCAPE.match(line, i)
                i = m.end() if m else i + 1
                continue
            row.append((line[i], style.copy()))
            i += 1
        rows.append(row)
    # tmux leaves out the blank cells in default colours at a row's end.
    for row in rows:
        row.extend([(" ", Style())] * (width - len(row)))
    return rows


# --------------------------------------------------------- the pictures


def status_box(row8="", row9="", width=80, height=25, banner=True):
    """What the box shows, as an 80 x 25 screen clipped to width x height."""
    screen = [[" "] * 80 for _ in range(25)]

    def put(col, row, text):
        for k, ch in enumerate(text):
            screen[row][col + k] = ch

    put(1, 1, "┌" + "─" * 77 + "┐")
    for r in range(2, 11):
        put(1, r, "│" + " " * 77 + "│")
    put(1, 11, "└" + "─" * 77 + "┘")
    if banner:
        put(26, 2, "K.O.V.A (c) the kova developers")
        put(72, 2, "v1.4")
        put(27, 3, "Velmor New Files listing")
    assert len(row8) <= 76 and len(row9) <= 76, "keep the test paths short"
    put(2, 8, row8)
    put(2, 9, row9)
    return ["".join(r[:width]).rstrip() for r in screen[:height]]


def box_part(row, col):
    """'frame', 'interior' or None for a cell of the 80 x 25 screen."""
    if not (1 <= row <= 11 and 1 <= col <= 79):
        return None
    if row in (1, 11) or col in (1, 79):
        return "frame"
    return "interior"


def wrapped(lines, width=80):
    """Standard error's lines as the terminal shows them, wrapped."""
    rows = []
    for line in lines:
        while len(line) > width:
            rows.append(line[:width])
            line = line[width:]
        rows.append(line)
    return rows


def with_problems(rows, row, lines, height, width=80):
    """The picture with kova's problem lines from column 0 of row on, then
    the shell's marker; what passes the last row scrolls off the top."""
    rows = list(rows[:row]) + [""] * (row - len(rows[:row]))
    rows += [r.rstrip() for r in wrapped(lines, width)] + [MARKER]
    return rows[-height:] if len(rows) > height else rows


def with_marker(rows, row, height):
    """The picture with the shell's marker printed at column 0 of row."""
    rows = list(rows) + [""] * (height - len(rows))
    rows[row] = MARKER + rows[row][len(MARKER):]
    return rows


# ------------------------------------------------------------- checking


class Checks:
    def __init__(self):
        self.failures = []

    def true(self, ok, message):
        if not ok:
            self.failures.append(message)
        return ok

    def equal(self, want, got, label):
        return self.true(want == got, "%s: expected %r, got %r"
                         % (label, want, got))

    def screen(self, want, got, label):
        """Row-for-row, with a diff and the captured pane on a mismatch."""
        n = max(len(want), len(got))
        want = list(want) + [""] * (n - len(want))
        got = list(got) + [""] * (n - len(got))
        if want == got:
            return True
        diff = difflib.unified_diff(
            ["%2d|%s" % (i, r) for i, r in enumerate(want)],
            ["%2d|%s" % (i, r) for i, r in enumerate(got)],
            "expected", "captured pane", lineterm="")
        self.failures.append("%s: the picture differs\n%s" % (label,
                                                              "\n".join(diff)))
        return False

    def colours(self, cells, width, height, label, row_shift=0,
                colour=True):
        """Interior grey on blue, frame grey on black, nothing else blue;
        with colour off, no cell carries any colour at all."""
        wrong = []
        for r in range(height):
            for k in range(width):
                ch, st = cells[r][k]
                part = box_part(r + row_shift, k)
                if not colour:
                    ok = st.fg is None and st.bg is None
                elif part == "interior":
                    ok = st.fg == GREY and st.bg == BLUE and not st.reverse
                elif part == "frame":
                    ok = st.fg == GREY and st.bg == BLACK and not st.reverse
                else:
                    ok = st.bg in (None, BLACK)
                if not ok:
                    wrong.append("(%d,%d) %r %s [%s]" % (k, r, ch, st, part))
        return self.true(not wrong, "%s: %d cells in the wrong colours, "
                         "(column,row) first ones:\n  %s" % (
                             label, len(wrong), "\n  ".join(wrong[:12])))


# ----------------------------------------------------------------- tests


def board_with_listing_error(root):
    """A board whose kova.lst cannot be created: it is a directory."""
    b = Board(root)
    b.area("Utilities", crlf(entry_line("NEW.ZIP", "10", list_date(1), "x\n")))
    cwd = b.run_dir("out")
    os.makedirs(os.path.join(cwd, "kova.lst"))
    return b, cwd


def error_report_rows(cwd, width=80, height=25):
    return status_box("Can't open %s/kova.lst" % cwd, "Bad Write permission",
                      width, height)


def error_report_line(cwd):
    return ("kova: Can't open %s/kova.lst: Bad Write permission "
            "(Is a directory)" % cwd)


def test_error_report_picture(c, root):
    """The file-open error report leaves the whole box standing, the cursor
    on the row below it, in every terminal type at hand."""
    for term in terminals():
        b, cwd = board_with_listing_error(root)
        p = Pane(b, cwd, term=term)
        try:
            c.equal(1, p.wait_status(), term + ": exit status")
            with open(p.term_path) as f:
                c.equal(term, f.read().strip(), "TERM in the pane")
            # The report's line on standard error follows below the box.
            problems = wrapped([error_report_line(cwd)])
            want = with_problems(error_report_rows(cwd), 12,
                                 [error_report_line(cwd)], 25)
            c.screen(want, p.text(), term + ": 80x25 error report")
            c.colours(p.cells(), 80, 12, term + ": 80x25 error report")
            mrow = 12 + len(problems)
            marker = p.cells()[mrow][:len(MARKER)]
            c.true(all(st.plain() for _, st in marker),
                   "%s: the shell's text after kova is not in plain "
                   "attributes: %r" % (term, marker))
            y, x, shown = p.cursor()
            c.true(shown, term + ": cursor hidden after the report")
            c.equal((mrow, len(MARKER)), (y, x),
                    term + ": cursor (row, column) after the marker")
            c.equal("0", p.info("#{history_size}"),
                    term + ": lines scrolled off the pane")
            c.equal((True, True), p.modes(),
                    term + ": (echo, canonical) after the report")
        finally:
            p.kill()


def test_small_terminal_is_clipped(c, root):
    """A pane smaller than the box shows it cut at its edges, nothing
    wrapped; on exit one fresh line under the picture takes the shell's
    output, and the blank row 0 is all that scrolls off."""
    for width, height in ((60, 10), (80, 12), (40, 5)):
        label = "%dx%d" % (width, height)
        b, cwd = board_with_listing_error(root)
        p = Pane(b, cwd, width=width, height=height)
        try:
            c.equal(1, p.wait_status(), label + ": exit status")
            full = error_report_rows(cwd, width, 25)
            rows = (full[:height] + [""] * height)[:height]
            rows += [r.rstrip() for r in
                     wrapped([error_report_line(cwd)], width)] + [MARKER]
            want = rows[-height:]
            c.screen(want, p.text(), label + ": error report")
            if len(rows) - height == 1:
                c.colours(p.cells(), width, height - 1,
                          label + ": error report", row_shift=1)
            c.equal(str(len(rows) - height), p.info("#{history_size}"),
                    label + ": lines scrolled off the pane")
            history = tmux("capture-pane", "-p", "-S", "-", "-E", "-1", "-t",
                           p.name)
            c.equal([r.rstrip() for r in rows[:len(rows) - height]],
                    [r.rstrip() for r in history.split("\n")[:-1]],
                    label + ": the lines scrolled off")
            c.true(p.cursor()[2], label + ": cursor hidden after the report")
        finally:
            p.kill()


def test_bios_output_and_no_color(c, root):
    """/b and /B draw exactly what direct writing draws; NO_COLOR keeps the
    picture and drops every colour."""
    captures = {}
    for label, args, env in (("no switch", (), None), ("/b", ("/b",), None),
                             ("/B", ("/B",), None),
                             ("NO_COLOR", (), {"NO_COLOR": "1"})):
        b, cwd = board_with_listing_error(root)
        p = Pane(b, cwd, args=args, env=env)
        try:
            c.equal(1, p.wait_status(), label + ": exit status")
            want = with_problems(error_report_rows(cwd), 12,
                                 [error_report_line(cwd)], 25)
            c.screen(want, p.text(), label + ": error report")
            # The run folder differs from run to run; the picture may not.
            captures[label] = (p.styled_raw().replace(cwd, "<cwd>"),
                               p.cursor())
            if label == "NO_COLOR":
                c.colours(p.cells(), 80, 25, label, colour=False)
        finally:
            p.kill()
    for label in ("/b", "/B"):
        c.equal(captures["no switch"], captures[label],
                label + ": styled capture and cursor against no switch")


def success_board(root):
    b = Board(root)
    fresh = entry_line("NEW.ZIP", "2,048", list_date(1), "Fresh\n")
    old = entry_line("OLD.ZIP", "99", list_date(30), "Old\n")
    cont = "                                 more text\n"
    # Enough lines for many frames of progress.
    filler = "".join(entry_line("F%07d.ZIP" % i, str(i), list_date(40),
                                "filler\n") for i in range(60000))
    b.area("Utilities", crlf(old + fresh + cont + filler))
    b.area("Old stuff", crlf(old))
    b.area("Skipped", crlf(fresh), skip=1)
    b.area("Games", crlf(filler + entry_line("GAME.ZIP", "5", list_date(0),
                                             "Today\n")))
    return b


def test_success_clears_screen_and_lists_as_headless(c, root):
    """A run on a terminal ends on a cleared screen with the cursor home, and
    writes the very listing that a run with no terminal writes."""
    b = success_board(root)
    headless = b.run_dir("headless")
    c.equal(0, b.run_headless(headless), "headless exit status")
    want = read_bytes(os.path.join(headless, "kova.lst"))
    c.true(b"NEW.ZIP" in want and b"GAME.ZIP" in want and
           b"OLD.ZIP" not in want, "headless listing lacks its entries")
    for label, args in (("no switch", ()), ("/b", ("/b",))):
        cwd = b.run_dir("tty" + str(len(args)))
        p = Pane(b, cwd, args=args)
        try:
            c.equal(0, p.wait_status(30), label + ": exit status")
            c.screen(with_marker([], 0, 25), p.text(),
                     label + ": screen after a run")
            c.colours(p.cells(), 80, 25, label + ": screen after a run",
                      colour=False)
            c.true(p.cursor()[2], label + ": cursor hidden after the run")
            c.equal((True, True), p.modes(),
                    label + ": (echo, canonical) after the run")
            got = read_bytes(os.path.join(cwd, "kova.lst"))
            at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w),
                      min(len(got), len(want)))
            c.true(got == want, "%s: listing on a terminal differs from the "
                   "headless one (%d against %d bytes, first at byte %d: "
                   "%r against %r)" % (label, len(got), len(want), at,
                                       got[at:at + 40], want[at:at + 40]))
        finally:
            p.kill()


def test_missing_file_list_pauses_with_message(c, root):
    """The message stands on row 8 through the five-second pause; the
    listing is the headless one."""
    b = Board(root)
    b.area("Gone")
    b.area("Here", crlf(entry_line("NEW.ZIP", "7", list_date(2), "New\n")))
    headless = b.run_dir("headless")
    c.equal(0, b.run_headless(headless), "headless exit status")
    want = read_bytes(os.path.join(headless, "kova.lst"))
    c.true(b"NEW.ZIP" in want, "headless listing lacks its entry")

    cwd = b.run_dir("tty")
    p = Pane(b, cwd)
    try:
        picture = status_box("Can't open Files.lst in C:\\BBS\\AREA1")[:12]
        rows = []
        seen_at = None
        while time.monotonic() - p.started < 4.0 and p.status() is None:
            rows = p.text()[:12]
            if rows == picture:
                seen_at = time.monotonic() - p.started
                break
            time.sleep(0.03)
        if c.screen(picture, rows, "as the pause starts"):
            # kova started after the clock did: its pause is not over yet.
            time.sleep(max(0.0, p.started + 4.0 - time.monotonic()))
            c.screen(picture, p.text()[:12], "4 s after the start")
        status = p.wait_status(15)
        took = time.monotonic() - p.started
        c.equal(0, status, "exit status")
        c.true(took >= 5.0, "the run took %.2f s: no five-second pause" % took)
        c.true(took < 12.0, "the run took %.2f s" % took)
        # The problem outlasts the box: its line is on the cleared screen.
        line = ("kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
                "C:\\BBS\\AREA1\\FILES.BBS at %s/Bbs/AREA1/FILES.BBS: "
                "No such file or directory)" % b.drive_c)
        c.screen(with_problems([], 0, [line], 25), p.text(),
                 "screen after the run")
        c.true(read_bytes(os.path.join(cwd, "kova.lst")) == want,
               "listing on a terminal differs from the headless one")
    finally:
        p.kill()


def open_fifo_for_writing(path, pane, seconds=5):
    """Waits for kova to open the list; the pipe then stays open."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
        if pane.status() is not None:
            break
        time.sleep(0.02)
    raise TimeoutError("kova never opened its file list; the pane shows:\n%s"
                       % "\n".join(pane.text()))


def test_signals_leave_terminal_sane(c, root):
    """kova stuck on a file list that is still being written ends by the
    signal, with the box on screen, the attributes reset, the cursor shown
    below the box, the input modes as they were."""
    lines = "".join(entry_line("F%03d.ZIP" % i, "1", list_date(40), "x\n")
                    for i in range(100))
    cases = [("Ctrl-C", "keys", 130)] + [
        (sig.name, sig, 128 + sig) for sig in (
            signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGALRM,
            signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGVTALRM,
            signal.SIGPROF)]
    for label, how, code in cases:
        b = Board(root)
        fifo = b.area("Busy", fifo=True)
        cwd = b.run_dir("tty")
        p = Pane(b, cwd)
        fd = -1
        try:
            fd = open_fifo_for_writing(fifo, p)
            os.write(fd, crlf(lines))
            progress = {
                8: re.compile(r"^ │Read C:\\BBS\\AREA1\\FILES\.BBS +│$"),
                9: re.compile(r"^ │Lines : [1-9][0-9]* +│$"),
            }

            def busy():
                rows = p.text()
                return len(rows) > 9 and all(
                    m.match(rows[r]) for r, m in progress.items())

            if not c.true(wait_until(busy, 5), "%s: no progress shown:\n%s"
                          % (label, "\n".join(p.text()))):
                continue
            if how == "keys":
                tmux("send-keys", "-t", p.name, "C-c")
            else:
                os.kill(p.kova_pid(), how)
            c.equal(code, p.wait_status(), label + ": status the shell saw")
            rows = p.text()
            # The stop line, as the terminal wraps it, then the shell's.
            # No kova.lst stood there before: none is left behind.
            stop = "kova: stopped by %s; %s was not written" % (
                "SIGINT" if how == "keys" else label,
                os.path.join(cwd, "kova.lst"))
            told = [stop[i:i + 80].rstrip() for i in range(0, len(stop), 80)]
            end = 12 + len(told)
            want = with_marker(status_box()[:12] + told, end, 25)
            # The count reached is the pipe's business, not the test's; the
            # terminal itself echoes a typed ^C where the cursor stood.
            after = {8: progress[8],
                     9: re.compile(r"^ │Lines : [1-9][0-9]*(\^C)? +│$")}
            for r, m in after.items():
                if m.match(rows[r]):
                    want[r] = rows[r]
            c.screen(want, rows, label + ": picture after the signal")
            marker = p.cells()[end][:len(MARKER)]
            c.true(all(st.plain() for _, st in marker),
                   "%s: attributes not reset, the shell prints in %s"
                   % (label, marker[0][1] if marker else "?"))
            y, x, shown = p.cursor()
            c.true(shown, label + ": cursor left hidden")
            c.equal((end, len(MARKER)), (y, x),
                    label + ": cursor (row, column) after the marker")
            c.equal((True, True), p.modes(),
                    label + ": (echo, canonical input) after the signal")
        finally:
            if fd >= 0:
                os.close(fd)
            p.kill()


def test_fatal_reports_leave_their_picture(c, root):
    """Each place where a run fails ends it with its report on the screen,
    the cursor below, and the report's line on standard error after it. A
    run held on a file list that is still being written lets the test
    change the output directory at a known step."""
    fresh = entry_line("NEW.ZIP", "10", list_date(1), "x\n")
    big = "".join(entry_line("F%04d.ZIP" % i, "1", list_date(1), "x\n")
                  for i in range(200))

    def directory_at_the_name(cwd):
        os.makedirs(os.path.join(cwd, "kova.lst", "inside"))

    def no_area_file(b, cwd):
        os.unlink(os.path.join(b.drive_c, "Bbs", "MWork", "farea.dat"))

    # label, areas (a list, or "held"), a change before the run, a change
    # while held, the prelude, rows 8 and 9, the box that stands (None: the
    # box has gone), the line on standard error.
    cases = (
        ("a rename over a directory", (fresh, "held"), None,
         directory_at_the_name, "", "Can't open {lst}", "Bad Write permission",
         None, "kova: Can't open {lst}: Bad Write permission (Is a "
         "directory)"),
        ("a write that fails", (big,), None, None,
         "ulimit -f 4; trap '' XFSZ", "Can't write {lst}", "", "banner",
         "kova: Can't write {lst} (File too large)"),
        ("no file-area file", (fresh,), no_area_file, None, "",
         # Set-up fails before the banner.
         "Can't open C:\\BBS\\mwork\\farea.dat", "Path Not found", "bare",
         "kova: Can't open C:\\BBS\\mwork\\farea.dat: Path Not found "
         "({farea}: No such file or directory)"),
    )
    for label, lists, before, held, prelude, row8, row9, box, line in cases:
        b = Board(root)
        fifo = None
        for n, lst in enumerate(lists):
            if lst == "held":
                fifo = b.area("Held%d" % n, fifo=True)
            else:
                b.area("Area%d" % n, crlf(lst))
        cwd = b.run_dir("out")
        lst = os.path.join(cwd, "kova.lst")
        farea = os.path.join(b.drive_c, "Bbs", "MWork", "farea.dat")
        if before is not None:
            before(b, cwd)
        p = Pane(b, cwd, prelude=prelude)
        fd = -1
        try:
            if fifo is not None:
                fd = open_fifo_for_writing(fifo, p)
                os.write(fd, crlf(entry_line("OLD.ZIP", "1", list_date(90),
                                             "x\n")))
                c.true(wait_until(lambda: "Read C:" in "".join(p.text()), 5),
                       label + ": the held list is never read")
                held(cwd)
                os.close(fd)
                fd = -1
            c.equal(1, p.wait_status(), label + ": exit status")
            r8, r9 = row8.format(lst=lst), row9.format(lst=lst)
            if box:
                want = status_box(r8, r9, banner=box == "banner")[:12]
            else:
                # The box went with the clear that ends the area loop; the
                # report stands alone on the cleared screen.
                want = [""] * 8 + ["  " + r8, "  " + r9, "", ""]
            line = line.format(lst=lst, farea=farea)
            c.screen(with_problems(want, 12, [line], 25), p.text(), label)
            y, x, shown = p.cursor()
            c.true(shown, label + ": cursor hidden after the report")
            c.equal((12 + len(wrapped([line])), len(MARKER)), (y, x),
                    label + ": cursor after it")
            c.equal(["kova.lst"] if held else [],
                    sorted(os.listdir(cwd)), label + ": what the run left")
        finally:
            if fd >= 0:
                os.close(fd)
            p.kill()


def test_unopened_configuration_draws_nothing(c, root):
    """A run that ends before the box, on a configuration that cannot be
    opened, leaves its DOS message alone on the terminal: nothing is
    drawn after it, not even the blank screen the box would have gone on."""
    b = Board(root)
    os.unlink(b.cfg)
    p = Pane(b, b.run_dir("out"))
    try:
        c.equal(1, p.wait_status(), "exit status")
        line = "Can't open Config File :%s !!" % b.cfg
        want = ["", ""] + wrapped([line]) + ["", MARKER]
        c.screen(want, p.text(), "the message alone")
    finally:
        p.kill()


def test_bad_command_line_is_told_on_the_terminal_once(c, root):
    """On a terminal the usage screen is the whole answer: the line for
    standard error that a crontab would need is not written there too."""
    b = Board(root)
    p = Pane(b, b.run_dir("out"), args=("/b", "extra"))
    try:
        c.equal(1, p.wait_status(), "exit status")
        text = p.text()
        c.true("Usage : KOVA <cfg_file> {/b}" in text, "the usage screen: %r"
               % text)
        c.true(not any("bad command line" in row for row in text),
               "no line on standard error: %r" % text)
    finally:
        p.kill()


def process_state(pid):
    """'T' while stopped, 'Z' or None once ended, else running or asleep."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def ended(pid):
    return process_state(pid) in ("Z", None)


class HeldRun:
    """kova reading a FIFO list that stays open: after its 100 lines it
    shows `picture` and waits for more, as long as the test likes."""

    def __init__(self, root, **pane_args):
        b = Board(root)
        fifo = b.area("Busy", fifo=True)
        self.pane = Pane(b, b.run_dir("tty"), **pane_args)
        self.fd = -1
        try:
            self.fd = open_fifo_for_writing(fifo, self.pane)
        except Exception:
            self.pane.kill()
            raise
        lines = "".join(entry_line("F%03d.ZIP" % i, "1", list_date(40),
                                   "x\n") for i in range(100))
        os.write(self.fd, crlf(lines))
        self.picture = status_box("Read C:\\BBS\\AREA1\\FILES.BBS",
                                  "Lines : 100")

    def shows(self, picture=None, seconds=5):
        picture = picture or self.picture
        return wait_until(lambda: self.pane.text() == picture, seconds)

    def finish(self):
        """The list ends; the run goes on to its end."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.finish()
        self.pane.kill()


def test_pipe_and_file_size_signals_are_ignored(c, root):
    """SIGPIPE and SIGXFSZ end nothing: the held run goes on to its end."""
    with HeldRun(root) as h:
        p = h.pane
        if not c.true(h.shows(), "no held picture:\n" + "\n".join(p.text())):
            return
        pid = p.kova_pid()
        for sig in (signal.SIGPIPE, signal.SIGXFSZ):
            os.kill(pid, sig)
        time.sleep(0.3)
        c.true(not ended(pid), "kova ended by SIGPIPE or SIGXFSZ")
        h.finish()
        c.equal(0, p.wait_status(), "exit status")
        c.screen(with_marker([], 0, 25), p.text(), "screen after the run")


def test_stop_and_fg_repaint_from_the_model(c, root):
    """Ctrl-Z leaves the terminal as a shell wants it; after `fg` the whole
    box stands again as the run left it, whatever was drawn meanwhile."""
    with HeldRun(root, job="foreground") as h:
        p = h.pane
        if not c.true(h.shows(), "no held picture:\n" + "\n".join(p.text())):
            return
        # Where the hidden cursor rests is no part of the picture.
        before = (p.styled_raw(), p.cursor()[2])
        c.equal((False, False), p.modes(), "(echo, canonical) in the run")
        pid = p.kova_pid()
        tmux("send-keys", "-t", p.name, "C-z")
        if not c.true(wait_until(lambda: process_state(pid) == "T", 3),
                      "kova did not stop"):
            return
        c.equal((12, 0, True), p.cursor(), "cursor (row, column, shown) "
                "when stopped")
        c.equal((True, True), p.modes(), "(echo, canonical) when stopped")
        # Another program draws meanwhile, over the box too.
        p.scribble(b"[1] + Stopped\r\n\x1b[44m\x1b[10;12Hstale\x1b[m\r\n$ ")
        wait_until(lambda: "Stopped" in p.text()[12], 2)
        note = p.cells()[12][:len("[1] + Stopped")]
        c.true(all(st.plain() for _, st in note),
               "the shell's note is not in plain attributes: %r" % note)
        tmux("send-keys", "-t", p.name, "fg", "Enter")
        c.true(wait_until(lambda: (p.styled_raw(), p.cursor()[2]) == before,
                          3), "after fg: the styled capture or the cursor's "
               "showing differ from before")
        c.screen(h.picture, p.text(), "after fg")
        c.equal((False, False), p.modes(), "(echo, canonical) after fg")
        h.finish()
        c.equal(0, p.wait_status(), "exit status")


def missing_list_board(root):
    """Area 1's list is missing (a five-second pause), area 2's is there."""
    b = Board(root)
    b.area("Gone")
    b.area("Here", crlf(entry_line("NEW.ZIP", "7", list_date(2), "New\n")))
    return b


def test_resize_repaints_clipped_then_whole(c, root):
    """A pane made smaller mid-run shows the box clipped to it; made large
    again, the whole box, no stale cell; so too while a pause goes on, which
    keeps its full length."""
    small = (60, 10)
    for label in ("held on a read", "in a pause"):
        if label == "in a pause":
            h = None
            b = missing_list_board(root)
            p = Pane(b, b.run_dir("tty"))
            picture = status_box("Can't open Files.lst in C:\\BBS\\AREA1")
        else:
            h = HeldRun(root)
            p = h.pane
            picture = h.picture
        try:
            if not c.true(wait_until(lambda: p.text() == picture, 5),
                          "%s: no picture to start with:\n%s"
                          % (label, "\n".join(p.text()))):
                continue
            p.resize(*small)
            clipped = [r[:small[0]].rstrip() for r in picture[:small[1]]]
            wait_until(lambda: p.text() == clipped, 3)
            c.screen(clipped, p.text(), label + ": pane made smaller")
            c.colours(p.cells(), small[0], small[1], label + ": smaller")
            p.resize(80, 25)
            wait_until(lambda: p.text() == picture, 3)
            c.screen(picture, p.text(), label + ": pane made large again")
            c.colours(p.cells(), 80, 25, label + ": large again")
            if h:
                h.finish()
            c.equal(0, p.wait_status(15), label + ": exit status")
            if not h:
                took = time.monotonic() - p.started
                c.true(took >= 5.0, "%s: the run took %.2f s: the pause was "
                       "cut short" % (label, took))
        finally:
            if h:
                h.__exit__()
            else:
                p.kill()


def test_signal_tells_the_problems_the_box_had_shown(c, root):
    """A signal during the pause after a missing list: once the terminal is
    left, the stop line, then the problem line that only the box had told."""
    b = missing_list_board(root)
    cwd = b.run_dir("tty")
    p = Pane(b, cwd)
    try:
        picture = status_box("Can't open Files.lst in C:\\BBS\\AREA1")
        if not c.true(wait_until(lambda: p.text() == picture, 5),
                      "no pause picture:\n" + "\n".join(p.text())):
            return
        os.kill(p.kova_pid(), signal.SIGTERM)
        c.equal(128 + signal.SIGTERM, p.wait_status(), "status the shell saw")
        stop = ("kova: stopped by SIGTERM; %s was not written"
                % os.path.join(cwd, "kova.lst"))
        line = ("kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
                "C:\\BBS\\AREA1\\FILES.BBS at %s/Bbs/AREA1/FILES.BBS: "
                "No such file or directory)" % b.drive_c)
        c.screen(with_problems(picture[:12], 12, [stop, line], 25), p.text(),
                 "screen after the signal")
    finally:
        p.kill()


def test_configuration_typed_on_the_terminal_ends_with_ctrl_d(c, root):
    """`kova /dev/stdin`: the lines typed are the configuration, Ctrl-D ends
    it as anywhere else, and the run goes on to its end."""
    b = success_board(root)
    b.cfg = "/dev/stdin"
    cwd = b.run_dir("tty")
    p = Pane(b, cwd)
    try:
        time.sleep(0.3)
        for text in ("C:\\BBS", "Test BBS", "x", "7", "x"):
            tmux("send-keys", "-t", p.name, "-l", text)
            tmux("send-keys", "-t", p.name, "Enter")
        tmux("send-keys", "-t", p.name, "C-d")
        c.equal(0, p.wait_status(10), "exit status")
        c.true(b"NEW.ZIP" in read_bytes(os.path.join(cwd, "kova.lst")),
               "the listing lacks the board's entry")
    finally:
        p.kill()


def test_resize_while_a_fifo_list_is_idle_repaints_at_once(c, root):
    """While kova waits on a FIFO list that sends nothing, each resize is
    repainted at once, not when the list next sends."""
    with HeldRun(root) as h:
        p = h.pane
        if not c.true(h.shows(), "no held picture:\n" + "\n".join(p.text())):
            return
        small = (60, 10)
        clipped = [r[:small[0]].rstrip() for r in h.picture[:small[1]]]
        for i in range(6):
            size, want = (small, clipped) if i % 2 == 0 else ((80, 25),
                                                              h.picture)
            t0 = time.monotonic()
            p.resize(*size)
            shown = wait_until(lambda: p.text() == want, 2)
            took = time.monotonic() - t0
            # 100 ms for kova; the rest is tmux's, on a busy machine.
            c.true(shown and took < 0.5, "resize %d: %s" % (
                i, "shown after %.2f s" % took if shown else "not repainted"))
        h.finish()
        c.equal(0, p.wait_status(), "exit status")


def test_stopped_output_cannot_hold_off_a_signal(c, root):
    """With the terminal's output stopped (Ctrl-S) while kova draws, SIGTERM
    and SIGINT still end it within a second. (A typed Ctrl-C would start
    the output again by itself.)"""
    for sig in (signal.SIGTERM, signal.SIGINT):
        label = sig.name
        b = Board(root)
        fifo = b.area("Busy", fifo=True)
        p = Pane(b, b.run_dir("tty"))
        fd = -1
        try:
            fd = open_fifo_for_writing(fifo, p)
            os.set_blocking(fd, True)
            line = crlf(entry_line("F.ZIP", "1", list_date(40), "x\n")) * 500

            def feed():
                try:
                    while True:
                        os.write(fd, line)
                except OSError:
                    pass  # kova has gone

            threading.Thread(target=feed, daemon=True).start()
            if not c.true(wait_until(lambda: "Lines : " in p.text()[9], 5),
                          label + ": no progress shown"):
                continue
            pid = p.kova_pid()
            tmux("send-keys", "-t", p.name, "C-s")
            time.sleep(0.3)  # kova's next frame now waits on the terminal
            t0 = time.monotonic()
            os.kill(pid, sig)
            gone = wait_until(lambda: ended(pid), 2)
            took = time.monotonic() - t0
            c.true(gone and took < 1.0, "%s: kova %s" % (
                label, "took %.2f s to end" % took if gone else
                "still runs after 2 s"))
            tmux("send-keys", "-t", p.name, "C-q")
            if not gone:
                continue
            c.equal(128 + sig, p.wait_status(), label + ": status the shell saw")
            c.equal((True, True), p.modes(),
                    label + ": (echo, canonical) after the signal")
        finally:
            if fd >= 0:
                os.close(fd)
            p.kill()


def test_typed_keys_stay_out_of_the_box(c, root):
    """Keys typed while the box is up echo nowhere. A run in the background
    leaves the input modes alone and is not stopped for them."""
    with HeldRun(root) as h:
        p = h.pane
        if c.true(h.shows(), "no held picture:\n" + "\n".join(p.text())):
            c.equal((False, False), p.modes(), "(echo, canonical) in the run")
            tmux("send-keys", "-t", p.name, "hello", "Enter", "abc")
            time.sleep(0.3)
            c.screen(h.picture, p.text(), "picture after typing")
            h.finish()
            c.equal(0, p.wait_status(), "exit status")
            c.screen(with_marker([], 0, 25), p.text(), "screen after the run")
    with HeldRun(root, job="background") as h:
        p = h.pane
        if c.true(h.shows(), "background: no held picture:\n"
                  + "\n".join(p.text())):
            c.equal((True, True), p.modes(),
                    "background: (echo, canonical) in the run")
            h.finish()
            c.equal(0, p.wait_status(), "background: exit status")


def test_key_ends_a_pause(c, root):
    """A key press ends the five-second pause early and is read; with
    standard input elsewhere the pause keeps its length, the key unread."""
    message = status_box("Can't open Files.lst in C:\\BBS\\AREA1")
    for label, stdin, early in (("key on the terminal", None, True),
                                ("standard input not the terminal",
                                 "/dev/null", False)):
        b = missing_list_board(root)
        p = Pane(b, b.run_dir("tty"), stdin=stdin)
        try:
            if not c.true(wait_until(lambda: p.text() == message, 4),
                          "%s: no message:\n%s" % (label,
                                                   "\n".join(p.text()))):
                continue
            time.sleep(0.2)
            t0 = time.monotonic()
            tmux("send-keys", "-t", p.name, "Enter")
            c.equal(0, p.wait_status(15), label + ": exit status")
            took = time.monotonic() - t0
            total = time.monotonic() - p.started
            if early:
                c.true(took < 1.0, "%s: the run went on %.2f s after the "
                       "key" % (label, took))
            else:
                c.true(total >= 5.0, "%s: the run took %.2f s: the pause "
                       "was cut short" % (label, total))
            c.equal(0 if early else 1, p.typed_ahead(),
                    label + ": bytes left unread on the terminal")
        finally:
            p.kill()


TESTS = [
    test_error_report_picture,
    test_small_terminal_is_clipped,
    test_bios_output_and_no_color,
    test_success_clears_screen_and_lists_as_headless,
    test_missing_file_list_pauses_with_message,
    test_signals_leave_terminal_sane,
    test_fatal_reports_leave_their_picture,
    test_unopened_configuration_draws_nothing,
    test_bad_command_line_is_told_on_the_terminal_once,
    test_pipe_and_file_size_signals_are_ignored,
    test_stop_and_fg_repaint_from_the_model,
    test_resize_repaints_clipped_then_whole,
    test_stopped_output_cannot_hold_off_a_signal,
    test_signal_tells_the_problems_the_box_had_shown,
    test_configuration_typed_on_the_terminal_ends_with_ctrl_d,
    test_resize_while_a_fifo_list_is_idle_repaints_at_once,
    test_typed_keys_stay_out_of_the_box,
    test_key_ends_a_pause,
]


def main():
    global KOVA, TMUX
    if len(sys.argv) not in (2, 3):
        print("usage: terminal_test.py <kova binary> [<tmux binary>]",
              file=sys.stderr)
        return 2
    KOVA = os.path.abspath(sys.argv[1])
    TMUX = sys.argv[2] if len(sys.argv) == 3 else (shutil.which("tmux") or "")
    if not TMUX or not os.access(TMUX, os.X_OK):
        print("terminal_test: tmux not found (%r); install it (tools/deps "
              "does): these tests need a real terminal" % TMUX,
              file=sys.stderr)
        return 1
    if not os.access(KOVA, os.X_OK):
        print("terminal_test: no kova binary at " + KOVA, file=sys.stderr)
        return 1

    # Short paths: the error report names the run folder inside the box.
    root = tempfile.mkdtemp(prefix="kova-term-", dir="/tmp")
    passed = failed = 0
    try:
        for test in TESTS:
            c = Checks()
            t0 = time.monotonic()
            try:
                test(c, root)
            except Exception:
                c.failures.append(traceback.format_exc())
            took = time.monotonic() - t0
            if c.failures:
                failed += 1
                print("FAIL %s (%.1f s)" % (test.__name__, took))
                for f in c.failures:
                    print("  " + f.replace("\n", "\n  "))
            else:
                passed += 1
                print("ok   %s (%.1f s)" % (test.__name__, took))
            sys.stdout.flush()
    finally:
        tmux("kill-server", check=False)
        # The server leaves its socket behind.
        socket = os.path.join("/tmp", "tmux-%d" % os.getuid(), SOCKET)
        if os.path.exists(socket):
            os.unlink(socket)
        shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
