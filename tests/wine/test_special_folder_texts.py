"""The worker end to end where its special folders, the desktop and the start menu's programs folder,
have paths that the system's ANSI code page cannot hand over as they are.

SHGetSpecialFolderPathA converts a folder's path by best fit and cuts it at MAX_PATH bytes, with no
terminating NUL. In code page 1252 a profile "C:\\Łukasz" reads as "C:\\Lukasz", another user's folder;
in 949 a programs folder of 152 UTF-16 units takes 280 bytes, and its first 260 name a folder two
levels above it. Through such a text the worker would delete another place's shortcut and start-menu
folder and say the uninstall is done, while its own stay. Its own must go by a spelling that names
them exactly (the path itself, whole, or its short form), or else stay and be listed, with "?" for
each character the code page lacks; the other place is never touched."""
import collections
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import COMPLETION, LEFTOVER_HEADER, install_product, short_name, uninstall  # noqa: E402
from sandbox import EXPLORER  # noqa: E402

HANGUL = "가" * 64   # 64 UTF-16 units, 128 bytes in code page 949; as a Unix name 192 bytes of the 255 allowed
HANGUL_80 = "가" * 80


def profile(root):
    """The desktop and the programs folder of a profile at `root`, where Windows puts them."""
    return os.path.join(root, "Desktop"), os.path.join(root, "Start Menu", "Programs")


def on_share(server):
    return lambda sb: profile(sb.network_share(server, "profile"))


def profiles(sb, name):
    """The profile `name` in C:\\Profiles, a folder of its own, so that its short name is the one
    there."""
    return profile(os.path.join(sb.drive_c, "Profiles", name))


def bearing_short_name(sb):
    """A profile that bears, as its literal name, the short name Wine made up for the one profile in
    C:\\Profiles: the short form of the user's folders names this one's."""
    return profiles(sb, short_name(sb, os.path.join(sb.drive_c, "Profiles")))


def listed_in_profile(shown):
    return lambda product: ["C:\\Profiles\\%s\\Start Menu\\Programs\\OrvellePC\\Tandril" % shown,
                            "C:\\Profiles\\%s\\Desktop\\Tandril.lnk" % shown]


# locale: the sandbox's; folders(sb): the user's desktop (None: where Wine puts it) and programs folder;
# look_alike(sb): a desktop (or None) and a programs folder that each get a shortcut or start-menu
# folder of the product's names; stays: what of the product stays (InstalledProduct.leftovers);
# listed(product): the paths the box lists for it, as Windows texts.
Case = collections.namedtuple("Case", "locale folders look_alike stays listed")
CASES = {
    # Ł is not in 1252 and reads as L. The short forms, C:\_UKA~INY\... under Wine, convert exactly.
    "profile": Case("en_US.UTF-8", lambda sb: profile(os.path.join(sb.drive_c, "Łukasz")),
                    lambda sb: profile(os.path.join(sb.drive_c, "Lukasz")), [], lambda product: []),
    # The same in 936, where â is missing.
    "profile_in_936": Case("zh_CN.UTF-8", lambda sb: profiles(sb, "Câche"), lambda sb: profiles(sb, "Cache"), [],
                           lambda product: []),
    # A folder bears the profile's short name (C:\\Profiles\\_UKA~INY, C:\\Profiles\\C_CH~YW5), and a
    # literal name is found first: the short form names that folder, so the user's shortcut and
    # start-menu folder have no spelling and stay, and that folder's stay too.
    "profile_whose_short_name_another_folder_bears": Case(
        "en_US.UTF-8", lambda sb: profiles(sb, "Łukasz"), bearing_short_name, ["start_menu", "shortcut"],
        listed_in_profile("?ukasz")),
    "profile_whose_short_name_another_folder_bears_in_936": Case(
        "zh_CN.UTF-8", lambda sb: profiles(sb, "Câche"), bearing_short_name, ["start_menu", "shortcut"],
        listed_in_profile("C?che")),
    # A server's name has no short form, so nothing below it has a spelling in 1252.
    "profile_on_a_server": Case(
        "en_US.UTF-8", on_share("Łukasz-pc"), on_share("Lukasz-pc"), ["start_menu", "shortcut"],
        lambda product: ["\\\\?ukasz-pc\\profile\\Start Menu\\Programs\\OrvellePC\\Tandril",
                         "\\\\?ukasz-pc\\profile\\Desktop\\Tandril.lnk"]),
    # Every character converts exactly, but the programs folder (152 units) takes 280 bytes, more than
    # the 260 that SHGetSpecialFolderPathA fills; the first 260 are C:\HANGUL\HANGUL, the look-alike.
    # Taken whole, it reaches the ANSI calls, which count MAX_PATH in characters.
    "programs_longer_than_the_ansi_buffer": Case(
        "ko_KR.UTF-8", lambda sb: (None, os.path.join(sb.drive_c, HANGUL, HANGUL, "Start Menu", "Programs")),
        lambda sb: (None, os.path.join(sb.drive_c, HANGUL, HANGUL)), [], lambda product: []),
    # The same with a programs folder of 254 units (494 bytes), whose start-menu folder, at 272 units,
    # is longer than the ANSI calls take: it stays and is listed. Cut at 260 bytes the folder reads
    # C:\HANGUL_80\(48 characters), the look-alike.
    "start_menu_folder_longer_than_the_ansi_calls_take": Case(
        "ko_KR.UTF-8", lambda sb: (None, os.path.join(sb.drive_c, HANGUL_80, HANGUL_80, HANGUL_80, "Programs")),
        lambda sb: (None, os.path.join(sb.drive_c, HANGUL_80, HANGUL_80[:48])), ["start_menu"],
        lambda product: [product.sandbox.win(product.start_menu_dir)]),
}


def box_text(sb, listed):
    """The completion box's text, as the probe reads it, when these paths stay: the programs' own
    texts are code-page-936 bytes, a listed path is in the sandbox's code page."""
    text = COMPLETION.encode("gbk")
    if listed:
        text += ("\r\n\r\n" + LEFTOVER_HEADER).encode("gbk") + b"".join(b"\r\n" + p.encode(sb.encoding) for p in listed)
    return sb.probe("shown", "hex:" + text.hex())["text"]


def write(path, data=b"must stay"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class SpecialFolderTexts(WineTestCase):
    maxDiff = None

    def check(self, name):
        case = CASES[name]
        with self.sandbox(case.locale) as sb:
            desktop, programs = case.folders(sb)
            if desktop:
                sb.move_desktop(desktop)
            sb.move_programs(programs)
            product = install_product(sb)
            other_desktop, other_programs = case.look_alike(sb)
            others = self.others([other_desktop] if other_desktop else [], [other_programs])
            self.assertNotIn(product.shortcut, others)
            self.assertNotIn(product.start_menu_dir, [os.path.dirname(p) for p in others])

            text = uninstall(sb)
            # One comparison, so that a failure shows all three: what of the look-alike went, what of
            # the product stayed, and what the box said about it.
            self.assertEqual(([p for p in others if not os.path.exists(p)], product.leftovers(), text),
                             ([], case.stays, box_text(sb, case.listed(product))))
            self.assertTrue(os.path.isdir(product.family_dir), "OrvellePC stays in the start menu")

    def others(self, desktops, programs_folders):
        """A shortcut of the product's name in each desktop folder and a start-menu folder of its
        names in each programs folder, made now; their paths."""
        paths = [os.path.join(folder, "Tandril.lnk") for folder in desktops]
        paths += [os.path.join(folder, "OrvellePC", "Tandril", leaf) for folder in programs_folders
                  for leaf in ("Tandril.lnk", "卸载 Tandril.lnk")]
        for path in paths:
            write(path)
        return paths

    @runs_on_x86
    def test_profile_whose_name_the_code_page_cannot_spell(self):
        self.check("profile")

    @runs_on_x86
    def test_profile_whose_name_936_cannot_spell(self):
        self.check("profile_in_936")

    def test_profile_whose_short_name_another_folder_bears(self):
        self.check("profile_whose_short_name_another_folder_bears")

    @runs_on_x86
    def test_profile_whose_short_name_another_folder_bears_in_936(self):
        self.check("profile_whose_short_name_another_folder_bears_in_936")

    def test_profile_on_a_server_whose_name_the_code_page_cannot_spell(self):
        self.check("profile_on_a_server")

    def test_programs_folder_longer_in_bytes_than_the_ansi_buffer(self):
        self.check("programs_longer_than_the_ansi_buffer")

    def test_start_menu_folder_longer_than_the_ansi_calls_take(self):
        self.check("start_menu_folder_longer_than_the_ansi_calls_take")

    def test_folders_that_are_not_there(self):
        # Wine's SHGetSpecialFolderPathW fails for a folder that does not exist (error 3), though it
        # has written the folder's path into the buffer. The worker then has no folder: it deletes
        # nothing by the bare names, which would resolve against its current directory (C:\ here)
        # or the look-alike's, and the box lists the bare names. The product's shortcut and
        # start-menu folder, where Wine puts them, are no longer the user's, and stay.
        with self.sandbox("en_US.UTF-8") as sb:
            product = install_product(sb)
            for value, path in (("Desktop", "C:\\Łukasz\\Desktop"),
                                ("Programs", "C:\\Łukasz\\Start Menu\\Programs")):
                sb.reg_add(EXPLORER + "User Shell Folders", value, path, kind="REG_EXPAND_SZ")
                sb.reg_add(EXPLORER + "Shell Folders", value, path)
            look_alike_desktop, look_alike_programs = profile(os.path.join(sb.drive_c, "Lukasz"))
            others = self.others([sb.drive_c, sb.temp_dir, look_alike_desktop],
                                 [sb.drive_c, sb.temp_dir, look_alike_programs])
            text = uninstall(sb)
            self.assertEqual(([p for p in others if not os.path.exists(p)], product.leftovers(), text),
                             ([], ["start_menu", "shortcut"], box_text(sb, ["OrvellePC\\Tandril", "Tandril.lnk"])))
            self.assertFalse(os.path.exists(os.path.join(sb.drive_c, "Łukasz")), "the worker makes no folder")


if __name__ == "__main__":
    unittest.main()
