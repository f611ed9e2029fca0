"""The worker run on its own under Wine, against an installed product in a sandbox.

The worker runs as the launcher leaves it: "qvUninstall.exe" in the temporary folder. The uninstall
entry is written where a worker of the build under test looks: the x64 build reads the 64-bit view
of HKLM\\SOFTWARE; the 32-bit build, as shipped, reads HKLM\\SOFTWARE\\Wow6432Node."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import (COMPLETION, LEFTOVER_HEADER, REGISTRY_DAMAGE, TITLE_START, OtherViewEntry,  # noqa: E402
                     install_product, place_worker, product_window_title, web_address)
from sandbox import wait_for  # noqa: E402

LOCK_NAME = "qvUninstall.tem"


def listing_text(*paths):
    """The completion box's text when these locations stayed, as the probe prints it."""
    return COMPLETION + "\\r\\n\\r\\n" + LEFTOVER_HEADER + "".join("\\r\\n" + p for p in paths)


def label_text(window):
    return [child.split("|")[1] for child in window.get("child", [])]


class WorkerAbort(WineTestCase):
    """Without an installation directory in the registry the worker stops before touching anything,
    even when the registry view it never looks at holds a complete entry."""
    runs_on_x86 = True

    def test_no_entry_or_no_value_only_shows_the_damage_box(self):
        for registry in (False, "no-value"):
            with self.subTest(registry=registry), self.sandbox() as sb:
                product = install_product(sb, registry=registry)
                other = OtherViewEntry(sb)
                worker = place_worker(sb)
                run = sb.run_program(worker)
                box = sb.wait_msgbox("信息：")
                self.assertEqual(box["text"], REGISTRY_DAMAGE)
                self.assertEqual(box["owner"], "0")
                self.assertEqual(box.get("button"), ["确定|1"])
                self.assertEqual(box.get("icon", "0"), "0", "an OK box without icon")
                window = sb.window("卸载")
                self.assertEqual(window["visible"], "0", "the progress window must never show")
                sb.key("Return")
                self.assertEqual(run.exit_code(), 0)
                self.assertEqual(product.close_requests(), 0)
                self.assertTrue(os.path.isdir(product.install_dir))
                self.assertTrue(os.path.isdir(product.start_menu_dir))
                self.assertTrue(os.path.exists(product.shortcut))
                self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, LOCK_NAME)), "the lock is not touched")
                self.assertTrue(os.path.exists(os.path.join(sb.temp_dir, "qvUninstall.exe")))
                self.assertEqual(other.damage(), [])


class WorkerRun(WineTestCase):
    """Runs that reach the completion box."""

    def start_worker(self, sb):
        return sb.run_program(place_worker(sb))

    def finish(self, sb, run, text):
        """Waits for the completion box, checks it and the window behind it, dismisses it with a
        real key press and checks the exit code. Returns the window as it stood under the box."""
        box = sb.wait_msgbox("信息：")
        self.assertEqual(box["text"], text)
        self.assertEqual((box["owner"], box.get("button")), ("0", ["确定|1"]))
        window = sb.window("卸载")
        self.assertEqual((window["visible"], window["enabled"]), ("1", "0"), "shown, still disabled")
        self.assertIn("正在删除按注册项...", label_text(window))
        sb.key("Return")
        self.assertEqual(run.exit_code(), 0)
        self.assertTrue(os.path.exists(os.path.join(sb.temp_dir, "qvUninstall.exe")),
                        "the worker never deletes its own executable")
        return window

    @runs_on_x86
    def test_complete_run(self):
        with self.sandbox() as sb:
            product = install_product(sb)
            other = OtherViewEntry(sb)
            run = self.start_worker(sb)
            box = sb.wait_msgbox("信息：")
            window = sb.window("卸载")
            screen_w, screen_h = map(int, window["screen"].split())
            left, top, width, height = map(int, window["rect"].split())
            self.assertEqual((left, top), ((screen_w - width) // 2, (screen_h - height) // 2), "centred")
            self.assertEqual(box["text"], COMPLETION)
            # The box opens over the window's centre; dragged aside by its title bar, it uncovers
            # the window as the box's modal loop has painted it.
            box_left, box_top = map(int, box["rect"].split()[:2])
            sb.xdotool("mousemove", "--sync", box_left + 30, box_top + 10, "mousedown", "1",
                       "mousemove", "--sync", box_left + 30, box_top + 210, "mouseup", "1")
            wait_for("the box to move", lambda: sb.msgbox("信息：")["rect"].split()[1] != str(box_top))
            sb.screenshot(os.path.join(sb.build_dir, "worker-completion.png"))
            self.assertEqual(product.leftovers(), [])
            self.assertTrue(os.path.isdir(product.family_dir), "OrvellePC stays in the start menu")
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, LOCK_NAME)))
            self.finish(sb, run, COMPLETION)
            self.assertEqual(product.close_requests(), 1)
            self.assertEqual(other.damage(), [], "the other registry view and its installation stay")

    def test_installation_directory_texts_that_name_the_same_directory(self):
        # The handle file is found through the text as stored, so a close request proves that the
        # text was used as the directory: with a trailing backslash the path to "win.lock" carries
        # a doubled one.
        cases = (
            ("trailing backslash", lambda sb, d: sb.win(d) + "\\", "REG_SZ"),
            ("expandable text", lambda sb, d: "%SystemDrive%\\" + os.path.relpath(d, sb.drive_c).replace("/", "\\"),
             "REG_EXPAND_SZ"),
        )
        for name, run_path, kind in cases:
            with self.subTest(name), self.sandbox() as sb:
                install_dir = os.path.join(sb.drive_c, "Program Files", "OrvellePC", "Tandril")
                product = install_product(sb, install_dir, run_path=run_path(sb, install_dir), run_value_kind=kind)
                self.finish(sb, self.start_worker(sb), COMPLETION)
                self.assertEqual(product.leftovers(), [])
                self.assertEqual(product.close_requests(), 1)

    @runs_on_x86
    def test_desktop_folder_ending_in_a_second_byte_5c(self):
        # "淺" is 9C 5C in code page 936: the desktop folder's path ends in a byte 0x5C that is no
        # backslash. Joined without one, the shortcut's path would name "C:\淺Tandril.lnk", a file
        # of another name that goes instead, while the shortcut stays.
        with self.sandbox() as sb:
            sb.move_desktop(os.path.join(sb.drive_c, "淺"))
            product = install_product(sb)
            self.assertEqual(sb.win(product.shortcut), "C:\\淺\\Tandril.lnk")
            other = os.path.join(sb.drive_c, "淺Tandril.lnk")
            with open(other, "wb") as f:
                f.write(b"another program's file")
            self.finish(sb, self.start_worker(sb), COMPLETION)
            self.assertEqual(product.leftovers(), [])
            self.assertTrue(os.path.exists(other), "a file of another name stays")

    def test_titles_that_differ_get_no_close_request(self):
        cases = (
            ("one blank", TITLE_START + " " + "%s"),
            ("letter case", TITLE_START.upper() + "  %s"),
            ("web address", TITLE_START + "  %s.cn"),
        )
        for name, pattern in cases:
            with self.subTest(name), self.sandbox() as sb:
                title = pattern % web_address(sb)
                self.assertNotEqual(title, product_window_title(sb))
                product = install_product(sb, title=title)
                self.finish(sb, self.start_worker(sb), COMPLETION)
                self.assertEqual(product.leftovers(), [])
                self.assertEqual(product.close_requests(), 0)

    def test_waits_while_another_process_holds_the_lock(self):
        with self.sandbox() as sb:
            product = install_product(sb)
            holder = sb.start(sb.exe("probe"), "hold", sb.win(os.path.join(sb.temp_dir, LOCK_NAME)))
            self.assertEqual(holder.stdout.readline().strip(), b"held=1")
            run = self.start_worker(sb)
            # The close request comes right before the wait, so from then on the worker is waiting.
            wait_for("the close request", lambda: product.close_requests() == 1)
            sb.wait_window("卸载")
            deadline = time.monotonic() + 5   # longer than the grace for a lock nobody holds
            while time.monotonic() < deadline:
                self.assertEqual(sb.window("卸载")["visible"], "0", "hidden while the lock is held")
                self.assertEqual(product.leftovers(), ["install_dir", "start_menu", "shortcut", "key"])
                self.assertIn("Tandril.exe", product.tree())
            self.assertTrue(run.running())

            holder.stdin.close()
            holder.wait(timeout=30)
            released = time.monotonic()
            sb.wait_msgbox("信息：")
            self.assertLess(time.monotonic() - released, 10, "goes on soon after the holder has ended")
            self.finish(sb, run, COMPLETION)
            self.assertEqual(product.leftovers(), [])
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, LOCK_NAME)))

    def test_lock_that_nobody_can_hold_does_not_stop_the_uninstall(self):
        # A folder where the lock file belongs fails every open without a holder; the worker gives
        # it a short grace and then goes on. Being a folder, it stays.
        with self.sandbox() as sb:
            product = install_product(sb)
            lock = os.path.join(sb.temp_dir, LOCK_NAME)
            os.makedirs(lock)
            run = self.start_worker(sb)
            self.finish(sb, run, COMPLETION)
            self.assertEqual(product.leftovers(), [])
            self.assertTrue(os.path.isdir(lock))

    def test_what_cannot_be_removed_stays_and_is_listed(self):
        with self.sandbox() as sb:
            install_dir = os.path.join(sb.drive_c, "Program Files", "OrvellePC", "Tandril")
            held = os.path.join(install_dir, "data", "skins", "red", "skin.bin")   # one of the installed files
            product = install_product(sb, install_dir, hold=held)
            read_only = os.path.join(install_dir, "data", "config.ini")
            os.chmod(read_only, 0o444)
            run = self.start_worker(sb)
            self.finish(sb, run, listing_text(product.run_path))
            self.assertEqual(product.tree(), {"data/", "data/config.ini", "data/skins/", "data/skins/red/",
                                              "data/skins/red/skin.bin"})
            self.assertEqual(product.leftovers(), ["install_dir"])
            self.assertTrue(os.path.isdir(product.family_dir))

    def test_drive_root_is_refused_and_listed(self):
        # C: of this sandbox's own prefix, which is thrown away afterwards.
        with self.sandbox() as sb:
            product = install_product(sb, run_path="C:\\")
            known = [os.path.join(sb.drive_c, *p) for p in (("windows", "win.ini"),
                                                           ("windows", "system32", "kernel32.dll"),
                                                           ("windows", "system32", "drivers", "etc", "hosts"))]
            known += [os.path.join(product.install_dir, p) for p in product.tree() if not p.endswith("/")]
            top = sorted(os.listdir(sb.drive_c))
            self.assertTrue(all(os.path.exists(p) for p in known))
            self.finish(sb, self.start_worker(sb), listing_text("C:\\"))
            self.assertEqual([p for p in known if not os.path.exists(p)], [])
            self.assertEqual(sorted(os.listdir(sb.drive_c)), top)
            self.assertEqual(product.leftovers(), ["install_dir"])

    @runs_on_x86
    def test_installation_directories_that_name_no_installation(self):
        # Spellings of a drive's root and paths relative to the worker's folder (the temporary
        # folder): none is an installation directory, so nothing anywhere but the start-menu
        # folder, the shortcut and the key may go, and the box names the text as it was read.
        for run_path in ("D:\\\\", "D:/", ".", ".."):
            with self.subTest(run_path=run_path), self.sandbox() as sb:
                drive = sb.scratch_drive("d")
                for path in [os.path.join(drive, rel) for rel in ("keep.txt", "Program Files/Tandril/Tandril.exe",
                                                                  "deep/er/keep.txt")] + [
                        os.path.join(sb.temp_dir, "another program's.tmp"), os.path.join(sb.user_dir, "notes.txt")]:
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(b"must stay")
                product = install_product(sb, run_path=run_path)
                before = files_of(sb.drive_c, drive)
                self.finish(sb, self.start_worker(sb), listing_text(run_path))
                uninstalled = {p for p in before if p in (product.start_menu_dir, product.shortcut)
                               or p.startswith(product.start_menu_dir + os.sep)}
                self.assertEqual(before - files_of(sb.drive_c, drive), uninstalled)
                self.assertEqual(product.leftovers(), ["install_dir"])

    @runs_on_x86
    def test_installation_directory_on_a_share_whose_server_name_is_the_euro_sign(self):
        # "€" is 0x80 in code page 936, a character of one byte, so the "\" after it ends the server
        # name: a spelling of the share's root is refused and listed, and a folder below it goes.
        for run_path, names_the_root in (("\\\\€\\share\\sub\\..", True), ("\\\\€\\share\\Tandril", False)):
            with self.subTest(run_path=run_path), self.sandbox() as sb:
                share = sb.network_share("€", "share")
                for rel in ("keep.txt", "sub/keep.txt"):
                    os.makedirs(os.path.dirname(os.path.join(share, rel)), exist_ok=True)
                    with open(os.path.join(share, rel), "wb") as f:
                        f.write(b"must stay")
                product = install_product(sb, os.path.join(share, "Tandril"), run_path=run_path, product=False)
                before = files_of(share)
                installed = files_of(product.install_dir) | {product.install_dir}
                run = self.start_worker(sb)
                if names_the_root:
                    # Python's GBK has no 0x80, so the box's text reads with U+FFFD in its place.
                    self.finish(sb, run, listing_text(run_path.replace("€", "\ufffd")))
                    self.assertEqual(files_of(share), before)
                    self.assertEqual(product.leftovers(), ["install_dir"])
                else:
                    self.finish(sb, run, COMPLETION)
                    self.assertEqual(files_of(share), before - installed)
                    self.assertEqual(product.leftovers(), [])

    def test_installation_directory_longer_than_the_ansi_calls_take(self):
        with self.sandbox() as sb:
            install_dir = os.path.join(sb.drive_c, "Program Files", *["OrvellePC Tandril " + "d" * 22] * 7)
            product = install_product(sb, install_dir, product=False)
            self.assertGreater(len(product.run_path), 260)
            files = product.tree()
            self.finish(sb, self.start_worker(sb), listing_text(product.run_path))
            self.assertEqual(product.tree(), files)
            self.assertEqual(product.leftovers(), ["install_dir"])

    def test_a_product_window_that_lies_about_its_title_length(self):
        # The handle names a window that answers WM_GETTEXTLENGTH with nonsense: no fault, and the
        # uninstall runs to its end. Wine measures the text itself for a length that is not
        # negative, so there the largest one still reads the true title.
        for claimed, closes in (("-1", {0}), ("2147483647", {0, 1})):
            with self.subTest(claimed=claimed), self.sandbox() as sb:
                product = install_product(sb, length=claimed)
                self.finish(sb, self.start_worker(sb), COMPLETION)
                self.assertEqual(product.leftovers(), [])
                self.assertIn(product.close_requests(), closes)


def files_of(*folders):
    """Every file and folder below these folders, as full Unix paths."""
    found = set()
    for top in folders:
        for folder, dirs, files in os.walk(top):
            found.update(os.path.join(folder, name) for name in dirs + files)
    return found


if __name__ == "__main__":
    unittest.main()
