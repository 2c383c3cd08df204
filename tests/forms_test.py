#!/usr/bin/env python3
"""The listing's forms on the real binary: the sample board in every form at
once, dated on a fixed day, checked against each other, against an expected
file each, by a strict HTML5 parser and by the shipped JSON Schema; and every
byte 0x00-0xFF through each form.

Usage: forms_test.py KOVA MAKE_SAMPLE_BBS CLOCK_SHIM SOURCE_DIR [--update]
(--update rewrites the expected files from this build's output.)"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import html5lib
import jsonschema

try:
    import feedparser
except ImportError:  # tools/deps installs it; the feed's test says so
    feedparser = None

KOVA, SAMPLE, SHIM, SOURCE = sys.argv[1:5]
UPDATE = "--update" in sys.argv[5:]
EXPECTED = os.path.join(SOURCE, "tests", "forms")
SCHEMA = os.path.join(SOURCE, "doc", "kova-listing.schema.json")
STATE_SCHEMA = os.path.join(SOURCE, "doc", "kova-state.schema.json")
ATOM = "{http://www.w3.org/2005/Atom}"
RFC3339 = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$")
DAY = 86400
NOW = "1773576000"  # 2026-03-15 12:00 UTC: the sample's dates count back from it
GLYPHS = (" ☺☻♥♦♣♠•◘\t◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")  # 0x00-0x1F as the forms show them
HTML_NS = "{http://www.w3.org/1999/xhtml}"


def fixed_env(drive_c, now=NOW):
    env = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "LD_PRELOAD": SHIM,
           "KOVA_TEST_NOW": str(now), "LANG": "C.UTF-8"}
    if drive_c:
        env["KOVA_DRIVE_C"] = drive_c
    return env


def run(args, cwd, drive_c=None, now=NOW):
    return subprocess.run(args, cwd=cwd, env=fixed_env(drive_c, now),
                          stdin=subprocess.DEVNULL, capture_output=True)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def forms_of(board, cfg, extra=()):
    """Runs kova on a board with every form at once; returns the outputs."""
    out = os.path.join(board, "out")
    os.makedirs(out, exist_ok=True)
    r = run([KOVA, "--text", "kova.txt", "--html", "kova.html", "--json",
             "kova.json", *extra, cfg], out, os.path.join(board, "drive_c"))
    return r, {
        "lst": read(os.path.join(out, "kova.lst")),
        "txt": read(os.path.join(out, "kova.txt")),
        "html": read(os.path.join(out, "kova.html")),
        "json": read(os.path.join(out, "kova.json")),
    }


def strict_html(page):
    return html5lib.HTMLParser(strict=True, namespaceHTMLElements=True).parse(page)


def text_of(element):
    return "".join(element.itertext())


def make_sample(board):
    """The sample board, made afresh in `board`."""
    subprocess.run([SAMPLE, board], env=fixed_env(None), check=True,
                   capture_output=True)


class SampleBoard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        board = os.path.join(cls.tmp.name, "sample")
        make_sample(board)
        cls.run_result, cls.forms = forms_of(board,
                                             os.path.join(board, "kova.cfg"))
        cls.doc = json.loads(cls.forms["json"])
        cls.dom = strict_html(cls.forms["html"])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_run_succeeds_with_its_one_expected_problem(self):
        self.assertEqual(self.run_result.returncode, 0)
        self.assertIn(b"Can't open Files.lst", self.run_result.stderr)

    def test_each_form_matches_its_expected_file(self):
        for name in ("lst", "txt", "html", "json"):
            path = os.path.join(EXPECTED, "sample." + name)
            if UPDATE:
                with open(path, "wb") as f:
                    f.write(self.forms[name])
            with self.subTest(form=name):
                self.assertEqual(self.forms[name], read(path))

    def test_text_is_the_listing_in_utf8_with_lf(self):
        self.assertEqual(self.forms["txt"].decode("utf-8"),
                         self.forms["lst"].decode("cp437").replace("\r\n", "\n"))

    def test_json_follows_the_schema(self):
        schema = json.loads(read(SCHEMA))
        jsonschema.Draft202012Validator(
            schema, format_checker=jsonschema.FormatChecker()).validate(self.doc)

    def test_all_forms_hold_the_same_areas_entries_and_totals(self):
        # kova.lst's own account: each section's number and totals in order.
        lst = self.forms["lst"].decode("cp437").split("\r\n")
        numbers = [int(l.split(":")[1]) for l in lst if l.strip().startswith("AREA :")]
        files = [int(l.split(":")[1]) for l in lst if l.startswith("Total files in this area")]
        octets = [int(l.split(":")[1]) for l in lst if l.startswith("Total octets processed")]
        areas = self.doc["areas"]
        self.assertGreater(len(areas), 3)
        self.assertEqual([a["number"] for a in areas], numbers)
        self.assertEqual([a["totals"]["files"] for a in areas], files)
        self.assertEqual([a["totals"]["bytes"] for a in areas], octets)
        self.assertEqual(self.doc["totals"]["files"], sum(files))
        self.assertEqual(self.doc["totals"]["bytes"], sum(octets))
        self.assertIn("Total files scanned : %d" % sum(files), lst[-2])
        self.assertEqual(lst[-1].split(":")[1].strip(), "%d octets ..." % sum(octets))
        # Every entry line of kova.lst is an entry of the JSON, in order.
        names = [e["name"] for a in areas for e in a["entries"]]
        entry_lines = [l[:13].strip() for l in lst
                       if len(l) > 29 and l[26] == "-" and l[29] == "-"]
        self.assertEqual(names, entry_lines)

        all_sections = self.dom.findall(".//%ssection" % HTML_NS)
        sections = [s for s in all_sections if s.get("class") == "area"]
        self.assertEqual([s.get("id") for s in sections],
                         ["area-%d" % n for n in numbers])
        # The areas whose list could not be read stand in their places.
        not_read = [s for s in all_sections if s.get("class") == "area not-read"]
        self.assertEqual([s.get("id") for s in not_read],
                         ["area-%d" % a["number"] for a in self.doc["not_read"]])
        self.assertEqual([s.get("id") for s in all_sections],
                         sorted((s.get("id") for s in all_sections),
                                key=lambda i: int(i.split("-")[1])))
        for section, area in zip(sections, areas):
            rows = section.findall(".//%stbody/%str" % (HTML_NS, HTML_NS))
            self.assertEqual([text_of(r[0]) for r in rows],
                             [e["name"] for e in area["entries"]])
            self.assertEqual([int(r[1].find("%sdata" % HTML_NS).get("value"))
                              for r in rows],
                             [e["size"] for e in area["entries"]])
            self.assertEqual(self.totals_in(section), area["totals"])
        footer = self.dom.find(".//%sfooter" % HTML_NS)
        self.assertEqual(self.totals_in(footer), self.doc["totals"])

    def totals_in(self, element):
        data = {d.get("class"): int(d.get("value"))
                for d in element.iter("%sdata" % HTML_NS)}
        return {"files": data["files"], "bytes": data["bytes"]}

    def test_the_index_links_every_section_with_its_count(self):
        nav = self.dom.find(".//%snav" % HTML_NS)
        items = nav.findall(".//%sli" % HTML_NS)
        sections = self.dom.findall(".//%ssection" % HTML_NS)
        self.assertEqual([i.find("%sa" % HTML_NS).get("href") for i in items],
                         ["#" + s.get("id") for s in sections])
        counts = {"#area-%d" % a["number"]: a["totals"]["files"]
                  for a in self.doc["areas"]}
        for item in items:
            href = item.find("%sa" % HTML_NS).get("href")
            data = item.find("%sdata" % HTML_NS)
            if href in counts:
                self.assertEqual(int(data.get("value")), counts[href])
            else:
                self.assertIsNone(data)
                self.assertIn("not read", text_of(item))

    def test_each_row_labels_its_size_and_date_and_keeps_the_bytes(self):
        rows = [r for r in self.dom.iter("%str" % HTML_NS)
                if r.get("class") == "entry"]
        self.assertGreater(len(rows), 5)
        for row in rows:
            labels = [text_of(s) for s in row.iter("%sspan" % HTML_NS)
                      if s.get("class") == "label"]
            self.assertEqual(labels, ["Size: ", "Date: "])
            size = row[1].find("%sdata" % HTML_NS)
            self.assertEqual(size.get("title"),
                             "{:,} bytes".format(int(size.get("value"))))
            self.assertRegex(text_of(size), r"^\d+(\.\d+)? (B|kB|MB|GB)$")

    def test_the_page_is_made_for_a_phone_and_names_the_board(self):
        head = self.dom.find("%shead" % HTML_NS)
        viewport = [m for m in head.iter("%smeta" % HTML_NS)
                    if m.get("name") == "viewport"]
        self.assertEqual(len(viewport), 1)
        title = text_of(head.find("%stitle" % HTML_NS))
        self.assertIn(self.doc["bbs_name"], title)
        self.assertIn("2026-03-15", title)
        self.assertIn("7 days", title)
        self.assertEqual(self.dom.findall(".//%sscript" % HTML_NS), [])


def byte_board(root):
    """One area whose list has an entry per byte value, the byte in its
    description between '<' and '>'. LF and CR are the list's line ends, and
    Ctrl-Z would end it: they go in no line."""
    drive = os.path.join(root, "drive_c")
    os.makedirs(os.path.join(drive, "BBS", "MWORK"))
    os.makedirs(os.path.join(drive, "BBS", "BYTES"))
    # The record's layout, read from the one header that holds it.
    layout = read(os.path.join(SOURCE, "src", "input", "area_layout.h"), "r")
    offsets = dict(re.findall(r"constexpr size_t (k\w+) = (\d+);", layout))
    record = bytearray(1280)
    for field, value in (("kAreaNameOffset", b"Bytes"),
                         ("kAreaDirectoryOffset", b"C:\\BBS\\BYTES"),
                         ("kFileListPathOffset", b"C:\\BBS\\BYTES\\FILES.BBS")):
        at = int(offsets[field])
        record[at:at + len(value)] = value
    with open(os.path.join(drive, "BBS", "MWORK", "FAREA.DAT"), "wb") as f:
        f.write(bytes(record))
    lines = b""
    for b in range(256):
        if b in (0x0A, 0x0D, 0x1A):
            continue
        entry = ("B%02X" % b).ljust(13).encode() + b"1".rjust(11) + b"03-14-26"
        lines += entry + b" <" + bytes([b]) + b">\r\n"
    with open(os.path.join(drive, "BBS", "BYTES", "FILES.BBS"), "wb") as f:
        f.write(lines)
    cfg = os.path.join(root, "kova.cfg")
    with open(cfg, "wb") as f:
        f.write(b"C:\\BBS\r\nBytes <&> BBS\r\nx\r\n7\r\nx\r\n")
    return cfg


class EveryByte(unittest.TestCase):
    def test_every_byte_through_each_form(self):
        with tempfile.TemporaryDirectory() as tmp:
            r, forms = forms_of(tmp, byte_board(tmp))
            self.assertEqual(r.returncode, 0, r.stderr)
            doc = json.loads(forms["json"])
            entries = {e["name"]: e for e in doc["areas"][0]["entries"]}
            rows = {text_of(row[0]): row for row in strict_html(forms["html"])
                    .iter("%str" % HTML_NS) if row.get("class") == "entry"}
            text = forms["txt"].decode("utf-8")
            for ctl in range(0x20):
                self.assertNotIn(chr(ctl), text.replace("\n", "").replace("\t", ""))
            for b in range(256):
                if b in (0x0A, 0x0D, 0x1A):
                    continue
                want = (GLYPHS[b] if b < 0x20 else "⌂" if b == 0x7F
                        else bytes([b]).decode("cp437"))
                key = "B%02X" % b
                # ESC starts an escape sequence: the page and the JSON's
                # description drop it, the JSON's raw line keeps it.
                shown = "" if b == 0x1B else want
                with self.subTest(byte=key):
                    self.assertEqual(entries[key]["description"], ["<" + shown + ">"])
                    self.assertEqual(entries[key]["raw"], ["<" + want + ">"])
                    self.assertEqual(text_of(rows[key][3]), "<" + shown + ">")
                    self.assertIn(key.ljust(13) + "1".rjust(11) + "03-14-26 <"
                                  + want + ">\n", text)
            self.assertEqual(doc["bbs_name"], "Bytes <&> BBS")


class ColourAndLinks(unittest.TestCase):
    """ANSI colour in a description is colour on the page and gone from
    the JSON's description; --link-prefix links every file, encoded."""

    def test_colour_spans_and_encoded_links(self):
        with tempfile.TemporaryDirectory() as tmp:
            cfg = byte_board(tmp)
            lst = os.path.join(tmp, "drive_c", "BBS", "BYTES", "FILES.BBS")
            with open(lst, "wb") as f:
                f.write("A B&%.ZIP".ljust(13).encode() + b"1".rjust(11)
                        + b"03-14-26 \x1b[1;33mYellow\x1b[0m plain"
                        b"\x1b[2J\x1b[34mblue\r\n")
            # A BBS name in colour: the page shows its text, as the feed does.
            with open(cfg, "wb") as f:
                f.write(b"C:\\BBS\r\n\x1b[1;33mGold\x1b[0m BBS\r\nx\r\n7\r\nx\r\n")
            r, forms = forms_of(tmp, cfg, ("--link-prefix", "https://dl.example/f/"))
            self.assertEqual(r.returncode, 0, r.stderr)
            page = strict_html(forms["html"])
            self.assertEqual(text_of(page.find(".//%sh1" % HTML_NS)), "New files on Gold BBS")
            self.assertTrue(text_of(page.find(".//%stitle" % HTML_NS)).startswith("Gold BBS: "))
            row = [r for r in page.iter("%str" % HTML_NS)
                   if r.get("class") == "entry"][0]
            spans = [(s.get("class"), text_of(s)) for s in row[3].iter("%sspan" % HTML_NS)]
            self.assertEqual(spans, [("c11 b", "Yellow"), ("c4", "blue")])
            self.assertEqual(text_of(row[3]), "Yellow plainblue")
            self.assertEqual(row[0].find("%sa" % HTML_NS).get("href"),
                             "https://dl.example/f/1/A%20B%26%25.ZIP")
            entry = json.loads(forms["json"])["areas"][0]["entries"][0]
            self.assertEqual(entry["description"], ["Yellow plainblue"])
            self.assertEqual(entry["raw"], ["←[1;33mYellow←[0m plain←[2J←[34mblue"])
            self.assertEqual(entry["url"], "https://dl.example/f/1/A%20B%26%25.ZIP")
            self.assertIn(b"\x1b[1;33mYellow", forms["lst"])


class EmptyRun(unittest.TestCase):
    def test_a_run_with_no_new_file_says_so(self):
        with tempfile.TemporaryDirectory() as tmp:
            cfg = byte_board(tmp)
            # Every entry is dated the day before: nothing is new today.
            for extra, sentence in (
                    (("--days", "0"), "No new files dated 2026-03-15."),
                    (("--days", "1", "--exclude", "1"),
                     "No new files dated 2026-03-15 or the day before."),
                    (("--days", "7", "--exclude", "1"),
                     "No new files in the 7 days up to 2026-03-15.")):
                r, forms = forms_of(tmp, cfg, extra)
                self.assertEqual(r.returncode, 0, r.stderr)
                page = strict_html(forms["html"])
                self.assertEqual([text_of(p) for p in page.iter("%sp" % HTML_NS)
                                  if p.get("class") == "nothing"], [sentence])


def atom_of(board, cfg, now, extra=()):
    out = os.path.join(board, "out")
    os.makedirs(out, exist_ok=True)
    r = run([KOVA, "--atom", "kova.atom", "--site", "https://BBS.example.org/files/",
             "--html", "kova.html", "--since-last", "kova.state", *extra, cfg],
            out, os.path.join(board, "drive_c"), now)
    return r, read(os.path.join(out, "kova.atom")), os.path.join(out, "kova.state")


class Feed(unittest.TestCase):
    """The Atom feed on the sample board on two days: what feedparser makes
    of it, RFC 4287's required elements, RFC 3339 dates, ids that stay."""

    @unittest.skipIf(feedparser is None, "python3-feedparser is not installed (tools/deps)")
    def test_the_feed_parses_and_its_ids_stay_from_day_to_day(self):
        import xml.etree.ElementTree as ET
        with tempfile.TemporaryDirectory() as tmp:
            board = os.path.join(tmp, "sample")
            make_sample(board)
            cfg = os.path.join(board, "kova.cfg")
            ids = []
            for day, now in enumerate((int(NOW), int(NOW) + DAY)):
                r, feed, state = atom_of(board, cfg, now,
                                         ("--days", "7") if day == 0 else ())
                self.assertEqual(r.returncode, 0, r.stderr)
                parsed = feedparser.parse(feed)
                self.assertFalse(parsed.bozo, parsed.get("bozo_exception"))
                root = ET.fromstring(feed)
                self.assertEqual(root.tag, ATOM + "feed")
                for required in ("id", "title", "updated", "author"):
                    self.assertIsNotNone(root.find(ATOM + required), required)
                self.assertEqual(root.find(ATOM + "id").text, "https://BBS.example.org/files/")
                links = {l.get("rel"): l.get("href") for l in root.findall(ATOM + "link")}
                self.assertEqual(links, {
                    "self": "https://BBS.example.org/files/kova.atom",
                    "alternate": "https://BBS.example.org/files/kova.html"})
                for when in root.iter(ATOM + "updated"):
                    self.assertRegex(when.text, RFC3339)
                entries = root.findall(ATOM + "entry")
                for e in entries:
                    for required in ("id", "title", "updated"):
                        self.assertIsNotNone(e.find(ATOM + required), required)
                    self.assertRegex(e.find(ATOM + "id").text,
                                     r"^tag:bbs\.example\.org,\d{4}-\d{2}-\d{2}:\d+/\S+$")
                    self.assertEqual(e.find(ATOM + "content").get("type"), "text")
                    self.assertTrue(e.find(ATOM + "updated").text.endswith("T00:00:00Z"))
                ids.append({e.find(ATOM + "title").text: e.find(ATOM + "id").text
                            for e in entries})
                self.assertEqual(len(parsed.entries), len(entries))
                with open(STATE_SCHEMA) as f:
                    jsonschema.Draft202012Validator(json.load(f)).validate(
                        json.loads(read(state)))
            # The second day lists only what came since: an entry of both
            # days' windows would keep its id; the first day's are all new.
            self.assertGreater(len(ids[0]), 5)
            for title, id_ in ids[1].items():
                if title in ids[0]:
                    self.assertEqual(ids[0][title], id_)

    @unittest.skipIf(feedparser is None, "python3-feedparser is not installed (tools/deps)")
    def test_an_entry_keeps_its_id_when_listed_again(self):
        import xml.etree.ElementTree as ET
        with tempfile.TemporaryDirectory() as tmp:
            board = os.path.join(tmp, "sample")
            make_sample(board)
            cfg = os.path.join(board, "kova.cfg")
            ids = []
            for now in (int(NOW), int(NOW) + DAY):
                out = os.path.join(board, "out")
                os.makedirs(out, exist_ok=True)
                r = run([KOVA, "--atom", "kova.atom", "--site", "https://bbs.example.org/",
                         cfg], out, os.path.join(board, "drive_c"), now)
                self.assertEqual(r.returncode, 0, r.stderr)
                root = ET.fromstring(read(os.path.join(out, "kova.atom")))
                ids.append({e.find(ATOM + "title").text: e.find(ATOM + "id").text
                            for e in root.findall(ATOM + "entry")})
            both = set(ids[0]) & set(ids[1])
            self.assertGreater(len(both), 5)
            for title in both:
                self.assertEqual(ids[0][title], ids[1][title], title)


class LinesAsTheListingShowsThem(unittest.TestCase):
    """A read longer than 80 characters is one line in every form; a line
    repeated in the list is shown once and counted each time, as in
    kova.lst."""

    def test_long_and_repeated_lines(self):
        with tempfile.TemporaryDirectory() as tmp:
            cfg = byte_board(tmp)
            long_text = "L" * 150
            entry = "LONG.ZIP".ljust(13).encode() + b"7".rjust(11) + b"03-14-26"
            twice = "TWICE.ZIP".ljust(13).encode() + b"5".rjust(11) + b"03-14-26 same"
            lst = os.path.join(tmp, "drive_c", "BBS", "BYTES", "FILES.BBS")
            with open(lst, "wb") as f:
                f.write(entry + b" " + long_text.encode() + b"\r\n"
                        + b"   and more\r\n" + twice + b"\r\n" + twice + b"\r\n")
            r, forms = forms_of(tmp, cfg)
            self.assertEqual(r.returncode, 0, r.stderr)
            area = json.loads(forms["json"])["areas"][0]
            self.assertEqual([(e["name"], e["description"]) for e in area["entries"]],
                             [("LONG.ZIP", [long_text, "and more"]),
                              ("TWICE.ZIP", ["same"])])
            self.assertEqual(area["totals"], {"files": 3, "bytes": 17})
            lines = forms["txt"].decode("utf-8").split("\n")
            self.assertIn(entry.decode() + " " + long_text, lines)
            self.assertEqual(lines.count(twice.decode()), 1)
            self.assertIn(b"Total files in this area : 3\r\n", forms["lst"])
            rows = [r for r in strict_html(forms["html"]).iter("%str" % HTML_NS)
                    if r.get("class") == "entry"]
            self.assertEqual([text_of(r[0]) for r in rows], ["LONG.ZIP", "TWICE.ZIP"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
