#!/usr/bin/env python3
"""The web page as callers meet it: the sample board, with ANSI colour in
every one of the 16 colours and an area that cannot be read, through the Nu
HTML checker (vnu-jar on a Java runtime) and axe-core in headless Chromium
at desktop and phone widths, in light and dark. tools/deps installs them;
where one is missing the test is skipped (status 77) and says which.

Usage: web_checks_test.py KOVA MAKE_SAMPLE_BBS CLOCK_SHIM SOURCE_DIR"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

KOVA, SAMPLE, SHIM, SOURCE = sys.argv[1:5]
MODULES = os.environ.get("KOVA_WEB_CHECKS",
                         os.path.join(SOURCE, ".web-checks", "node_modules"))
VNU = os.path.join(MODULES, "vnu-jar", "build", "dist", "vnu.jar")
NOW = "1773576000"  # 2026-03-15 12:00 UTC


def skip(why):
    print("web checks skipped: " + why)
    sys.exit(77)


def tools():
    java = shutil.which("java")
    node = shutil.which("node")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    missing = [name for name, found in (("java", java), ("node", node),
                                         ("chromium", chromium)) if not found]
    for module in ("vnu-jar", "axe-core", "puppeteer-core"):
        if not os.path.isdir(os.path.join(MODULES, module)):
            missing.append(module + " in " + MODULES)
    if missing:
        skip("not installed: " + ", ".join(missing) + " (tools/deps installs them)")
    return java, node, chromium


def colour_line():
    """An entry whose description shows every colour, plain and bold."""
    text = b""
    for n in range(8):
        text += b"\x1b[3%dm%d\x1b[1m%d\x1b[0m" % (n, n, n + 8)
    text += b"\x1b[2J\x1b[94mbright"
    return ("COLOURS.ZIP".ljust(13).encode() + b"4096".rjust(11)
            + b"03-15-26 " + text + b"\r\n")


def main():
    java, node, chromium = tools()
    with tempfile.TemporaryDirectory() as tmp:
        board = os.path.join(tmp, "sample")
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "LD_PRELOAD": SHIM,
               "KOVA_TEST_NOW": NOW, "LANG": "C.UTF-8",
               "KOVA_DRIVE_C": os.path.join(board, "drive_c")}
        subprocess.run([SAMPLE, board], env=env, check=True, capture_output=True)
        utils = glob.glob(os.path.join(board, "drive_c", "bbs", "files", "utils", "*"))[0]
        with open(utils, "ab") as f:
            f.write(colour_line())
        page = os.path.join(board, "kova.html")
        r = subprocess.run([KOVA, "--html", page, "--link-prefix",
                            "https://bbs.example.org/dl/",
                            os.path.join(board, "kova.cfg")],
                           cwd=board, env=env, capture_output=True)
        if r.returncode != 0:
            print(r.stderr.decode(errors="replace"))
            return 1
        failed = False
        nu = subprocess.run([java, "-jar", VNU, "--errors-only", "--format", "json",
                             page], capture_output=True, text=True)
        messages = json.loads(nu.stderr or '{"messages": []}')["messages"]
        print("Nu HTML checker: %d error(s)" % len(messages))
        for m in messages:
            print("  line %s: %s" % (m.get("lastLine"), m.get("message")))
            failed = True
        axe = subprocess.run([node, os.path.join(SOURCE, "tests", "web_checks.js"),
                              MODULES, chromium, page], capture_output=True, text=True)
        if axe.returncode != 0:
            print("axe-core did not run:\n" + axe.stderr)
            return 1
        for view, violations in json.loads(axe.stdout).items():
            print("axe-core, %s: %d violation(s)" % (view, len(violations)))
            for v in violations:
                print("  %s: %s\n    %s" % (v["id"], v["help"], "\n    ".join(v["nodes"])))
                failed = True
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
