"""The one rule by which a text that Windows keeps in Unicode becomes a text of the programs, under
Wine's own conversion in each code page: its ANSI text when it converts exactly; else, for a path
that exists, its short form, when that names the same place; else the text as shown, with "?" for
each character the code page lacks, which no removal ever takes. The ANSI calls convert by best
fit instead ("â" as "a", "₩" as "\\" in 949, "＼" as "\\" in 1252), so a best fit must count as no
exact text at all.

The expected bytes are stated here, not taken from Python's codecs: those differ from the code
pages of Windows where it matters (Python's gbk lacks the euro sign, which 936 has as 0x80)."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import short_name  # noqa: E402
from sandbox import parse_lines  # noqa: E402

# The code pages of the table's columns, by the locale that gives Wine each.
LOCALES = ("zh_CN.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "ko_KR.UTF-8", "hi_IN.UTF-8")   # 936 932 1252 949 65001


class Lacks:
    """No exact text: shown (and taken as a path) as these bytes."""

    def __init__(self, shown):
        self.shown = shown


class Short(Lacks):
    """No exact text, but an existing path: taken by its short form, shown as these bytes."""


# A folder that exists only under a name that 936, 932 and 949 lack a letter of, and one inside it.
FOLDER = "C:\\ops\\text\\Câche"
INNER = FOLDER + "\\inner"
P = b"C:\\ops\\text\\"

CASES = (
    # (what, UTF-16 text, expected in 936, 932, 1252, 949, 65001); bytes: the exact text, also
    # shown and taken as a path.
    ("plain ASCII", "C:\\Program Files\\Tandril", (b"C:\\Program Files\\Tandril",) * 5),
    ("the empty text", "", (b"",) * 5),
    ("GBK text", "奥维尔", (
        b"\xb0\xc2\xce\xac\xb6\xfb", Lacks(b"\x89\x9c??"), Lacks(b"???"), Lacks(b"???"),
        b"\xe5\xa5\xa5\xe7\xbb\xb4\xe5\xb0\x94")),
    ("the euro sign", "€", (b"\x80", Lacks(b"?"), b"\x80", b"\xa2\xe6", b"\xe2\x82\xac")),
    ("â, a in 936 by best fit", "â", (Lacks(b"?"), Lacks(b"?"), b"\xe2", Lacks(b"?"), b"\xc3\xa2")),
    ("Ł, L in 1252 by best fit", "Ł", (Lacks(b"?"), Lacks(b"?"), Lacks(b"?"), b"\xa8\xa9", b"\xc5\x81")),
    ("the won sign, a backslash in 949 by best fit", "Tandril₩..₩Other", (Lacks(b"Tandril?..?Other"),) * 4
     + (b"Tandril\xe2\x82\xa9..\xe2\x82\xa9Other",)),
    ("the yen sign, a backslash in 932 by best fit", "¥",
     (Lacks(b"?"), Lacks(b"?"), b"\xa5", Lacks(b"?"), b"\xc2\xa5")),
    ("fullwidth reverse solidus and full stops, a climb in 1252 by best fit", "Tandril＼．．", (
        b"Tandril\xa3\xdc\xa3\xae\xa3\xae", b"Tandril\x81\x5f\x81\x44\x81\x44", Lacks(b"Tandril???"),
        b"Tandril\xa1\xac\xa3\xae\xa3\xae", b"Tandril\xef\xbc\xbc\xef\xbc\x8e\xef\xbc\x8e")),
    ("a letter with no look-alike anywhere", "ملف", (Lacks(b"???"),) * 4 + (b"\xd9\x85\xd9\x84\xd9\x81",)),
    ("a surrogate pair is one character", "a😀b", (Lacks(b"a?b"),) * 4 + (b"a\xf0\x9f\x98\x80b",)),
    ("a lone high surrogate", "a\ud800b", (Lacks(b"a?b"),) * 5),
    ("a lone low surrogate at the end", "a\udc00", (Lacks(b"a?"),) * 5),
    ("a NUL inside", "a\0b", (Lacks(b"a?b"),) * 5),
    ("a path that exists only under its Unicode name", FOLDER, (
        Short(P + b"C?che"), Short(P + b"C?che"), P + b"C\xe2che", Short(P + b"C?che"), P + b"C\xc3\xa2che")),
    ("a path below such a folder", INNER, (
        Short(P + b"C?che\\inner"), Short(P + b"C?che\\inner"), P + b"C\xe2che\\inner",
        Short(P + b"C?che\\inner"), P + b"C\xc3\xa2che\\inner")),
    # The removal skips leading blanks, so the short form is looked up as it will: without them.
    ("leading blanks before such a path", "  " + FOLDER, (
        Short(b"  " + P + b"C?che"), Short(b"  " + P + b"C?che"), b"  " + P + b"C\xe2che", Short(b"  " + P + b"C?che"),
        b"  " + P + b"C\xc3\xa2che")),
    ("a path that does not exist", "C:\\ops\\text\\Château", (
        Lacks(P + b"Ch?teau"), Lacks(P + b"Ch?teau"), P + b"Ch\xe2teau", Lacks(P + b"Ch?teau"),
        P + b"Ch\xc3\xa2teau")),
)


def units(text):
    """The driver's argument for a UTF-16 text: its UTF-16LE bytes in hex, lone surrogates and all."""
    return "x" + text.encode("utf-16-le", "surrogatepass").hex()


class CodePageTexts(WineTestCase):
    maxDiff = None

    @runs_on_x86
    def test_exact_text_short_form_or_shown_text(self):
        for column, locale in enumerate(LOCALES):
            with self.subTest(locale=locale), self.sandbox(locale) as sb:
                ops = os.path.join(sb.drive_c, "ops")
                os.makedirs(os.path.join(ops, "text", "Câche", "inner"))
                shutil.copy(os.path.join(sb.bin, "opsdriver.exe"), ops)

                def driver(*args):
                    return parse_lines(sb.wine("C:\\ops\\opsdriver.exe", *args))

                # The short name as the ANSI listing gives it: Wine makes one of its own for every
                # name that is not 8.3.
                short = short_name(sb, os.path.join(ops, "text"))
                # Then a folder of someone's bears that short name as its literal name, which is found
                # first: the short form names that folder, no longer the path, and is not taken.
                for borne in (False, True):
                    if borne:
                        os.makedirs(os.path.join(ops, "text", short, "inner"))
                    for what, text, expected in CASES:
                        with self.subTest(what, short_name_borne_by_another_folder=borne):
                            want = expected[column]
                            if isinstance(want, bytes):
                                want = ("x" + want.hex(),) * 3
                            else:
                                shown = "x" + want.shown.hex()
                                taken = isinstance(want, Short) and not borne
                                path = want.shown.replace(b"C?che", short.encode("ascii")) if taken else want.shown
                                want = ("none", shown, "x" + path.hex())
                            found = driver("text", units(text))
                            self.assertEqual((found["exact"], found["shown"], found["path"]), want)


if __name__ == "__main__":
    unittest.main()
