"""The worker end to end where the installation directory's text, as the registry keeps it, is not
what the ANSI calls hand over.

The registry keeps "RunPath" in UTF-16. Read through the ANSI calls, an expandable text holding
two-byte characters comes back cut (ExpandEnvironmentStringsA answers its size query in UTF-16
units, not bytes), and a text written by a Unicode installer comes back converted by best fit (in
936 `â` reads as `a`, in 949 the won sign as "\\", in 1251 and 1252 the fullwidth ＼ and ． as "\\"
and "."). Either way the text names another place: the parent of the installation, a look-alike
folder beside it, the folder above it. The worker must remove the installation it names (by its
short form, when the code page cannot spell it), touch nothing else, and say truthfully what stayed.
The worker's texts are code-page-936 bytes, so outside 936 its box shows them as that code page
reads them (Sandbox.shown)."""
import itertools
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import (COMPLETION, LEFTOVER_HEADER, UNINSTALL_KEY, install_product, program_files,  # noqa: E402
                     short_name, uninstall)
from test_code_pages import files_of, write  # noqa: E402

# Per code page, a folder name of three characters that take two bytes each there (three UTF-16
# units, six bytes): the ANSI expansion comes back three bytes short, which is exactly "\v1".
TWO_BYTE_FOLDERS = (
    ("ko_KR.UTF-8", "오르벨"),
    ("ja_JP.UTF-8", "オベル"),
    ("hi_IN.UTF-8", "Évêché"),   # UTF-8: É, ê and é take two bytes each
)
EXPANDABLE_LEAVES = (
    "v1",        # cut by three bytes, the text names the parent, where a folder "Other" lies beside
    "Tandril",   # cut, it names no folder at all, which must not read as a removal
)

W, YEN, FW_BACKSLASH, FW_DOT = "\u20a9", "\u00a5", "\uff3c", "\uff0e"
# Per code page: the folder of the case (below drive C), the installation below it as the Unicode
# installer named it, the place its best-fit reading names, how the box spells the installation
# where the code page lacks a character, and the kind of value RunPath is stored as.
CACHE_IN_936 = ("zh_CN.UTF-8", "Games", "Câche", "Cache", "C?che", "REG_SZ")
UNICODE_RUN_PATHS_ELSEWHERE = (
    ("ko_KR.UTF-8", "Program Files/OrvellePC", "Tandril" + W + ".." + W + "Other", "Other", "Tandril?..?Other",
     "REG_SZ"),
    ("ja_JP.UTF-8", "Program Files/OrvellePC", "Tandril" + YEN + ".." + YEN + "Other", "Other", "Tandril?..?Other",
     "REG_SZ"),
    ("ru_RU.UTF-8", "Program Files/OrvellePC", "Tandril" + FW_BACKSLASH + FW_DOT * 2, ".", "Tandril???", "REG_SZ"),
    # Expanded whole, the text still holds what the code page lacks.
    ("en_US.UTF-8", "Program Files/OrvellePC", "Tandril" + FW_BACKSLASH + FW_DOT * 2, ".", "Tandril???",
     "REG_EXPAND_SZ"),
)
UNICODE_RUN_PATHS = (CACHE_IN_936,) + UNICODE_RUN_PATHS_ELSEWHERE

# Per code page, installations reached by their short forms: the installation below C:\Games, with
# {} for a folder of a name the code page lacks a letter of (as the installation itself, or a level
# above it), that name, how the box spells it, and what stands before RunPath's path.
SHORT_FORMS_IN_936 = (
    ("zh_CN.UTF-8", "{}", "Câche", "C?che", ""),
    ("zh_CN.UTF-8", "{}/Tandril", "Câche", "C?che", ""),
    ("zh_CN.UTF-8", "{}", "Câche", "C?che", "  "),   # skipped by the removal, and so by the lookup
)
SHORT_FORMS_IN_1252 = (
    ("en_US.UTF-8", "{}", "Łukasz", "?ukasz", ""),
    ("en_US.UTF-8", "{}/Tandril", "Łukasz", "?ukasz", ""),
)


def stored_run_path(sb, install_dir, kind):
    """RunPath as the installer stored it: the directory's path, or that path to be expanded from
    %SystemDrive%."""
    path = sb.win(install_dir)
    return path if kind == "REG_SZ" else "%SystemDrive%" + path[len("C:"):]


def import_run_path(sb, text):
    """Stores RunPath as a Unicode installer may, any UTF-16 units, a lone surrogate too, which no
    command line carries: a .reg file of the value's bytes, imported by regedit. regedit says
    nothing of a file it could not take, so the value is looked for afterwards."""
    view = sb.arch.registry_view
    key = UNINSTALL_KEY.replace("HKLM\\SOFTWARE\\",
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + ("Wow6432Node\\" if view == 32 else ""), 1)
    data = ",".join("%02x" % b for b in (text + "\0").encode("utf-16-le", "surrogatepass"))
    path = os.path.join(sb.test_dir, "run-path.reg")
    with open(path, "wb") as f:
        f.write(("\ufeffWindows Registry Editor Version 5.00\r\n\r\n[%s]\r\n\"RunPath\"=hex(1):%s\r\n"
                 % (key, data)).encode("utf-16-le", "surrogatepass"))
    sb.wine("regedit", "/s", sb.win(path))
    sb.reg("query", UNINSTALL_KEY, "/v", "RunPath", *(["/reg:%d" % view] if view else []))


def fill(folder):
    """A folder full of someone's files, as a test's sentinel."""
    for rel in ("keep.txt", "data/keep.bin", "data/deep/keep.txt"):
        write(os.path.join(folder, rel))


def install_beside_look_alike(sb, top_rel, install_rel, look_alike_rel, kind):
    """The product installed under a Unicode name in the folder `top_rel` of drive C, with RunPath
    stored in Unicode, beside a look-alike folder full of someone's files. Returns the folder and
    the product. The product's program stays out: it takes its folder from an ANSI command line,
    read by best fit too."""
    top = os.path.join(sb.drive_c, top_rel)
    fill(os.path.join(top, look_alike_rel))
    install_dir = os.path.join(top, install_rel)
    product = install_product(sb, install_dir, run_path=stored_run_path(sb, install_dir, kind),
                              run_value_kind=kind, product=False)
    return top, product


class RunPathTexts(WineTestCase):
    maxDiff = None

    def check_expandable(self, locale, folder_name):
        for leaf in EXPANDABLE_LEAVES:
            with self.subTest(locale=locale, leaf=leaf), self.sandbox(locale) as sb:
                folder = os.path.join(program_files(sb), folder_name)
                fill(os.path.join(folder, "Other"))
                product = install_product(sb, os.path.join(folder, leaf), run_value_kind="REG_EXPAND_SZ",
                                          run_path="%ProgramFiles%\\" + folder_name + "\\" + leaf)
                beside = files_of(folder, leaving_out=product.install_dir)

                text = uninstall(sb)
                self.assertEqual(files_of(folder, leaving_out=product.install_dir), beside,
                                 "nothing beside the installation goes")
                self.assertEqual(product.leftovers(), [])
                self.assertEqual(product.close_requests(), 1, "the close request reached the product")
                self.assertEqual(text, sb.shown(COMPLETION))

    @runs_on_x86
    def test_expandable_run_path_with_two_byte_characters_in_936(self):
        self.check_expandable("zh_CN.UTF-8", "奥维尔")

    def test_expandable_run_path_with_two_byte_characters_in_other_code_pages(self):
        for locale, folder_name in TWO_BYTE_FOLDERS:
            self.check_expandable(locale, folder_name)

    def check_short_form(self, locale, top_rel, install_rel, look_alike_rel, _, kind):
        with self.subTest(locale=locale), self.sandbox(locale) as sb:
            top, product = install_beside_look_alike(sb, top_rel, install_rel, look_alike_rel, kind)
            before = files_of(top, leaving_out=product.install_dir)

            text = uninstall(sb)
            self.assertEqual(files_of(top, leaving_out=product.install_dir), before,
                             "the look-alike place and everything beside stay")
            self.assertEqual(product.leftovers(), [])
            self.assertEqual(text, sb.shown(COMPLETION))

    @runs_on_x86
    def test_unicode_run_path_in_936_is_removed_by_its_short_form(self):
        self.check_short_form(*CACHE_IN_936)

    def test_unicode_run_paths_in_other_code_pages_are_removed_by_their_short_forms(self):
        for case in UNICODE_RUN_PATHS_ELSEWHERE:
            self.check_short_form(*case)

    def check_short_forms(self, cases):
        """Each case twice: as it is, the installation goes by its short form; with a folder of
        someone's bearing that short name beside it (Wine makes short names up from a hash, and a
        literal name is found first), the short form names that folder: it stays whole, and the
        installation stays and is listed."""
        for (locale, place, name, shown, blanks), borne in itertools.product(cases, (False, True)):
            with self.subTest(locale=locale, place=place, blanks=blanks, borne=borne), self.sandbox(locale) as sb:
                games = os.path.join(sb.drive_c, "Games")
                install_dir = os.path.join(games, place.format(name))
                product = install_product(sb, install_dir, run_path=blanks + sb.win(install_dir), product=False)
                if borne:
                    fill(os.path.join(games, place.format(short_name(sb, games))))
                before, installed = files_of(games, leaving_out=install_dir), product.tree()

                text = uninstall(sb)
                self.assertEqual(files_of(games, leaving_out=install_dir), before, "nothing beside goes")
                if borne:
                    listed = blanks + "C:\\Games\\" + place.format(shown).replace("/", "\\")
                    expected = (["install_dir"], installed,
                                sb.shown(COMPLETION + "\r\n\r\n" + LEFTOVER_HEADER + "\r\n" + listed))
                else:
                    expected = ([], set(), sb.shown(COMPLETION))
                self.assertEqual((product.leftovers(), product.tree(), text), expected)

    @runs_on_x86
    def test_short_forms_in_936_only_where_they_name_the_installation(self):
        self.check_short_forms(SHORT_FORMS_IN_936)

    def test_short_forms_in_1252_only_where_they_name_the_installation(self):
        self.check_short_forms(SHORT_FORMS_IN_1252)

    def test_unicode_run_path_that_names_nothing_is_listed_with_question_marks(self):
        # No such directory: it has no short form either, so nothing may be removed through it, and
        # the rest of the uninstall goes on.
        for locale, top_rel, install_rel, look_alike_rel, shown_rel, kind in UNICODE_RUN_PATHS:
            with self.subTest(locale=locale), self.sandbox(locale) as sb:
                top, product = install_beside_look_alike(sb, top_rel, install_rel, look_alike_rel, kind)
                shutil.rmtree(product.install_dir)
                before = files_of(top)

                text = uninstall(sb)
                self.assertEqual(files_of(top), before, "nothing is removed")
                self.assertEqual(product.leftovers(), [])
                listed = sb.win(os.path.join(top, shown_rel))
                self.assertEqual(text, sb.shown(COMPLETION + "\r\n\r\n" + LEFTOVER_HEADER + "\r\n" + listed))

    def test_run_path_with_a_lone_surrogate_in_utf8_is_listed_with_a_question_mark(self):
        # UTF-8 takes no flag against best fit: the lone surrogate converts to U+FFFD, and only
        # reading the bytes back tells. Taken as it converts, the text would name a folder U+FFFD "x".
        with self.sandbox("hi_IN.UTF-8") as sb:
            games = os.path.join(sb.drive_c, "Games")
            fill(os.path.join(games, "\ufffdx"))
            product = install_product(sb, os.path.join(games, "x"), registry=False, product=False)
            shutil.rmtree(product.install_dir)
            import_run_path(sb, "C:\\Games\\\ud800x")
            before = files_of(games)

            text = uninstall(sb)
            self.assertEqual(files_of(games), before, "nothing is removed")
            self.assertEqual(product.leftovers(), [])
            self.assertEqual(text, sb.shown(COMPLETION + "\r\n\r\n" + LEFTOVER_HEADER + "\r\nC:\\Games\\?x"))


if __name__ == "__main__":
    unittest.main()
