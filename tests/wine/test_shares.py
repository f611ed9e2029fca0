"""Removal on a network share whose server name holds a byte from 0x80 that is a character of its own
in the system's code page: the euro sign (0x80) in code page 936, "é" (0xE9) in 1252, where no byte
leads a pair. A "\\" after such a byte is a separator. Taken as the second half of a pair, it hides
where the server name ends: a spelling of the share's root then passes for a folder below it, and
the whole share is emptied, while a folder below the root passes for the root and stays.

The share is a folder of the sandbox full of files that must stay (Sandbox.network_share). The paths
go to the driver as their exact bytes in the sandbox's code page."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import runs_on_x86  # noqa: E402
from test_operations import OperationsCase, arg  # noqa: E402

# Spellings of the share's root, the server's bytes in place of %s: Windows resolves every one of
# them to \\SERVER\share.
ROOT_SPELLINGS = [
    b"\\\\%s\\share", b"\\\\%s\\share\\", b"\\\\%s\\share\\.", b"\\\\%s\\share\\.\\",
    b"\\\\%s\\share\\sub\\..", b"\\\\%s\\share\\sub\\..\\", b"\\\\%s\\share\\sub\\..\\..",
    b"\\\\%s\\share\\Tandril\\..", b"\\\\%s\\share\\sub\\.\\..", b"\\\\%s\\share/.", b"\\\\%s\\share/sub/..",
    b"//%s/share", b"//%s/share/", b"//%s/share/.", b"//%s/share/sub/..", b"\\\\%s\\SHARE\\sub\\..",
    b"  \\\\%s\\share\\sub\\..",
]
# Windows takes a run of separators as one, so these name the share's root too. Wine drops a doubled
# separator from a drive's path but keeps it in a share's path (the full form of "\\SERVER\share\\"
# stays so), and such a path then names nothing here (error 123): they are refused all the same.
UNREACHABLE_SPELLINGS = [b"\\\\%s\\share\\\\", b"\\\\%s\\share\\\\sub\\..", b"\\\\%s\\\\share"]
# A folder below the root, written in ways that Windows resolves to \\SERVER\share\Tandril.
FOLDER_SPELLINGS = [
    b"\\\\%s\\share\\Tandril", b"\\\\%s\\share\\Tandril\\", b"//%s/share/Tandril", b"\\\\%s\\share\\sub\\..\\Tandril",
    b"\\\\%s\\share\\.\\Tandril", b"\\\\%s\\SHARE\\Tandril", b"  \\\\%s\\share\\Tandril",
]
SHARE_CONTENTS = ["sentinel.txt", "sub/keep.txt", "other/deep/keep.txt"]
FOLDER_CONTENTS = ["Tandril.exe", "data/skin.bin", "data/empty/"]


class ShareRemoval:
    """The share's cases in a sandbox of one code page. `server` is the server name as Wine finds it
    on disk; `server_bytes` is its spelling in the code page; `other_spellings` are further spellings
    of the root, written out."""
    server = server_bytes = None
    other_spellings = []

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.share = cls.sb.network_share(cls.server, "share")

    def spell(self, template):
        return template % self.server_bytes

    def fresh_share(self):
        """Fills the share anew; returns what of it must stay, all but the folder "Tandril" below its root."""
        shutil.rmtree(os.path.join(self.share, "Tandril"), ignore_errors=True)
        self.make(self.share, SHARE_CONTENTS)
        kept = self.remaining(self.share)
        self.make(os.path.join(self.share, "Tandril"), FOLDER_CONTENTS)
        return kept

    def test_every_spelling_of_the_share_root_is_refused_and_keeps_everything(self):
        self.fresh_share()
        root_listing = sorted(self.listing(self.spell(b"\\\\%s\\share")))
        self.assertIn((b"sentinel.txt", 0x20), root_listing, "the case needs the share reached by its server name")
        spellings = [(self.spell(t), True) for t in ROOT_SPELLINGS] + [(p, True) for p in self.other_spellings]
        spellings += [(self.spell(t), False) for t in UNREACHABLE_SPELLINGS]
        for path, reaches_share in spellings:
            with self.subTest(path=path):
                self.fresh_share()   # each spelling meets the whole share, whatever the one before did
                everything = self.remaining(self.share)
                if reaches_share:
                    # Listed through the spelling, the share's root shows: that is what it names.
                    # (The driver's listing adds "\\*.*" itself.)
                    self.assertEqual(sorted(self.listing(path.strip(b" ").rstrip(b"\\/"))), root_listing)
                self.assertEqual(self.op("tree", arg(path))["result"], "0")
                self.assertEqual(self.remaining(self.share), everything)
                self.assertEqual(self.op("refused", arg(path))["refused"], "1")

    def test_a_folder_below_the_share_root_is_removed(self):
        for template in FOLDER_SPELLINGS:
            path = self.spell(template)
            with self.subTest(path=path):
                kept = self.fresh_share()
                self.assertEqual(self.op("refused", arg(path))["refused"], "0")
                self.assertEqual(self.op("tree", arg(path))["result"], "1")
                self.assertEqual(self.remaining(self.share), kept)
                self.assertEqual(self.op("gone", arg(self.spell(b"\\\\%s\\share\\Tandril")))["gone"], "1")


@runs_on_x86   # the shipped programs' own reading of the path
class ShareWithEuroInCodePage936(ShareRemoval, OperationsCase):
    locale = "zh_CN.UTF-8"
    server, server_bytes = "€", b"\x80"   # 0x80 is the euro sign, a character of one byte, in 936


@runs_on_x86
class ShareWithAccentInCodePage1252(ShareRemoval, OperationsCase):
    locale = "en_US.UTF-8"
    server, server_bytes = "é", b"\xe9"
    other_spellings = [b"\\\\\xc9\\share\\sub\\.."]   # "É": Wine finds the server in any letter case


if __name__ == "__main__":
    unittest.main()
