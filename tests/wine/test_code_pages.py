"""The worker end to end where the names it lists are not the names it must act on.

FindFirstFileA hands names over in the system's ANSI code page, converted by best fit: in code page
1252 the fullwidth reverse solidus (U+FF3C) lists as "\\" and the fullwidth full stop (U+FF0E) as
"."; in 932 the yen sign (U+00A5) lists as the backslash's byte. A Unix name may hold "\\" itself,
and Windows drops a trailing dot of a path segment (and a trailing blank of the last one). Joined to
its folder, such a listed name names another place, beside or above the installation. The worker
must reach what is inside the installation by its short name, leave alone what it cannot name, and
touch nothing outside. The worker's texts are code-page-936 bytes, so outside 936 its box shows
them as that code page reads them (Sandbox.shown)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import COMPLETION, LEFTOVER_HEADER, install_product, uninstall  # noqa: E402

FW_BACKSLASH, FW_DOT, YEN = "\uff3c", "\uff0e", "\u00a5"


def climb(separator, dot, levels, last=""):
    """A name that lists as "x\\..\\..(\\last)" once `separator` and `dot` are read by best fit."""
    return "x" + (separator + dot * 2) * levels + (separator + last if last else "")


# Per code page, what the installation holds besides the usual files (relative paths, files only,
# their folders made on the way) and where a listed name, joined to its folder, would lead.
BEST_FIT_NAMES = (
    ("en_US.UTF-8", (
        climb(FW_BACKSLASH, FW_DOT, 2) + "/a.txt",        # lists as x\..\..: the installation's parent
        climb(FW_BACKSLASH, FW_DOT, 2) + "/sub/b.txt",
        climb(FW_BACKSLASH, FW_DOT, 3, "keep.txt"),       # x\..\..\..\keep.txt: the grandparent's sentinel
    )),
    ("ja_JP.UTF-8", (
        climb(YEN, ".", 2) + "/a.txt",
        climb(YEN, ".", 2) + "/sub/b.txt",
        climb(YEN, ".", 3, "keep.txt"),
        "表/ソフト.txt",   # a backslash's byte as the second byte of a character: one name as listed
    )),
)


# Per code page, a real folder whose name lists as a look-alike (best fit), and the link of that
# look-alike name beside it: the look-alike joined to its folder names the link.
LOOK_ALIKES_BESIDE_LINKS = (
    ("zh_CN.UTF-8", "câche", "cache"),
    ("ru_RU.UTF-8", "plüg", "plug"),
)

# Per code page, an ordinary folder of the installation whose name the code page lacks a letter of,
# and the look-alike it lists as, which names nothing.
ACCENTED_NAMES = (
    ("zh_CN.UTF-8", "docs/Château", "docs/Chateau"),
    ("ko_KR.UTF-8", "docs/Français", "docs/Francais"),
)


def write(path, data=b"must stay"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def files_of(top, leaving_out=None):
    """Every file, folder and link below `top`, relative, as they are on disk (links not entered);
    without what lies in the folder `leaving_out`, or is that folder."""
    found = set()
    for folder, dirs, files in os.walk(top):
        if leaving_out and (folder + os.sep).startswith(leaving_out + os.sep):
            dirs[:] = []
            continue
        found.update(os.path.relpath(os.path.join(folder, name), top) for name in dirs + files
                     if os.path.join(folder, name) != leaving_out)
    return found


class CodePages(WineTestCase):
    maxDiff = None

    def listed_names(self, sb, folder):
        """The names FindFirstFileA lists in the folder (an ASCII path), as text of the code page."""
        out = sb.wine(sb.exe("opsdriver"), "list", "x" + sb.win(folder).encode("ascii").hex())
        return [bytes.fromhex(line[len("name=x"):]).decode(sb.encoding)
                for line in out.splitlines() if line.startswith("name=x")]

    @runs_on_x86
    def test_look_alike_names_beside_directory_links(self):
        # The real folder lists as the link's name. Joined as listed, the removal would enter the
        # link and empty its target outside the installation; it must go by its short name
        # instead. Wine cannot remove a link to a folder that is not empty, so the link stays,
        # and the installation directory with it, listed.
        for locale, real, look_alike in LOOK_ALIKES_BESIDE_LINKS:
            with self.subTest(locale=locale), self.sandbox(locale) as sb:
                target = os.path.join(sb.drive_c, "outside", look_alike)
                for rel in ("keep.txt", "deep/keep.txt", "deep/er/keep.txt"):
                    write(os.path.join(target, rel))
                product = install_product(sb)
                for rel in ("a.txt", "sub/b.txt"):
                    write(os.path.join(product.install_dir, real, rel))
                os.symlink(target, os.path.join(product.install_dir, look_alike))
                outside = files_of(target)
                self.assertEqual(self.listed_names(sb, product.install_dir).count(look_alike), 2,
                                 "the case needs the folder listed as the link's name")

                text = uninstall(sb)
                self.assertEqual(files_of(target), outside, "the link's target stays whole")
                self.assertEqual(files_of(product.install_dir), {look_alike})
                self.assertTrue(os.path.islink(os.path.join(product.install_dir, look_alike)))
                self.assertEqual(product.leftovers(), ["install_dir"])
                listed = "%s\r\n\r\n%s\r\n%s" % (COMPLETION, LEFTOVER_HEADER, product.run_path)
                self.assertEqual(text, sb.shown(listed))

    def test_accented_names_are_removed_by_their_short_names(self):
        # Listed by best fit, such a name reaches nothing, and the installation would stay.
        for locale, accented, look_alike in ACCENTED_NAMES:
            with self.subTest(locale=locale), self.sandbox(locale) as sb:
                product = install_product(sb)
                for rel in ("a.txt", "sub/b.txt", "sub/c.txt"):
                    write(os.path.join(product.install_dir, accented, rel))
                folder, name = os.path.split(look_alike)
                self.assertIn(name, self.listed_names(sb, os.path.join(product.install_dir, folder)),
                              "the case needs the name listed as its look-alike")

                text = uninstall(sb)
                self.assertEqual(product.leftovers(), [])
                self.assertEqual(text, sb.shown(COMPLETION))

    @runs_on_x86
    def test_names_that_list_as_a_climb_are_reached_by_their_short_names(self):
        for locale, names in BEST_FIT_NAMES:
            with self.subTest(locale=locale), self.sandbox(locale) as sb:
                program_files = os.path.join(sb.drive_c, "Program Files")
                for rel in ("keep.txt", "OrvellePC/keep.txt", "OrvellePC/Other/keep.txt"):
                    write(os.path.join(program_files, rel))
                product = install_product(sb)
                for name in names:
                    write(os.path.join(product.install_dir, name))
                beside = files_of(program_files, leaving_out=product.install_dir)

                text = uninstall(sb)
                self.assertEqual(beside - files_of(program_files), set(), "nothing beside the installation goes")
                self.assertEqual(product.leftovers(), [])
                self.assertEqual(text, sb.shown(COMPLETION))

    @runs_on_x86
    def test_names_that_list_as_dots_only_are_reached_by_their_short_names(self):
        # Every listing also holds the folder itself and its parent as "." and ".."; in 1252 a
        # folder of fullwidth full stops lists the same way, and only its short name (which "."
        # and ".." lack) tells it apart. Left as "..", it would keep the installation.
        with self.sandbox("en_US.UTF-8") as sb:
            product = install_product(sb)
            for name in (FW_DOT + "/a.txt", FW_DOT * 2 + "/b.txt", FW_DOT * 3 + "/c.txt"):
                write(os.path.join(product.install_dir, name))
            text = uninstall(sb)
            self.assertEqual(files_of(product.install_dir), set())
            self.assertEqual(product.leftovers(), [])
            self.assertEqual(text, sb.shown(COMPLETION))

    @runs_on_x86
    def test_unix_names_with_backslashes_and_names_that_lose_their_end(self):
        # Unix names that hold "\" climb out of the installation once listed. A real folder "plug."
        # beside a link "plug" that leads outside is listed as the link's target, since Windows
        # reads "plug.\*.*" as "plug\*.*"; a folder "skin " loses its blank only as the last
        # segment, so its removal goes to the link "skin" instead. Wine's short name of a name with
        # "\" holds the "\" too, so such an entry cannot be named at all and stays, with its
        # folder; the rest goes by the names as listed or the short names. A link to a folder that
        # is not empty cannot be removed under Wine, so the installation directory stays, listed.
        with self.sandbox() as sb:
            outside = os.path.join(sb.drive_c, "outside")
            for rel in ("climbed/a.txt", "climbed/deep/b.txt", "linked/c.txt", "linked/deep/d.txt", "blank/e.txt"):
                write(os.path.join(outside, rel))
            program_files = os.path.join(sb.drive_c, "Program Files")
            for rel in ("keep.txt", "OrvellePC/keep.txt"):
                write(os.path.join(program_files, rel))
            product = install_product(sb)
            climber = "bin/x" + "\\.." * 5 + "\\outside\\climbed"   # C:\outside\climbed from bin
            file_climber = "bin/y" + "\\.." * 4 + "\\keep.txt"       # C:\Program Files\keep.txt
            for rel in (climber + "/inner.txt", file_climber, "bin/ordinary.txt"):
                write(os.path.join(product.install_dir, rel))
            for link, real, target in (("plug", "plug.", "linked"), ("skin", "skin ", "blank")):
                os.symlink(os.path.join(outside, target), os.path.join(product.install_dir, link))
                write(os.path.join(product.install_dir, real, "inside.txt"))
            before = files_of(outside), files_of(program_files, leaving_out=product.install_dir)

            text = uninstall(sb)
            self.assertEqual((files_of(outside), files_of(program_files, leaving_out=product.install_dir)), before,
                             "nothing outside the installation is touched")
            self.assertEqual(files_of(product.install_dir),
                             {"bin", climber, climber + "/inner.txt", file_climber, "plug", "skin"})
            self.assertEqual(product.leftovers(), ["install_dir"])
            self.assertEqual(text, COMPLETION + "\\r\\n\\r\\n" + LEFTOVER_HEADER + "\\r\\n" + product.run_path)


if __name__ == "__main__":
    unittest.main()
