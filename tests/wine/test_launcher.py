"""The launcher under Wine: its window, its keys, every way of closing it, and the hand-off to the
worker with the whole two-stage uninstall that follows a real click on "确认"."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from fixture import COMPLETION, REGISTRY_DAMAGE, UNINSTALL_KEY, install_product, short_name  # noqa: E402
from sandbox import wait_for  # noqa: E402

TITLE = "软件卸载"
WORKER_TITLE = "卸载"
QUESTION = "是否确认卸载 Tandril V1.0"
LOCK = "qvUninstall.tem"
WORKER_FILE = "qvUninstall.exe"
HAND_OFF_FAILED = "卸载程序未能启动："
SHARING_VIOLATION, FILE_NOT_FOUND = "32", "2"
# Client-area centres of the two buttons in the template.
CONFIRM_AT, CANCEL_AT = (40 + 40, 80 + 16), (224 + 40, 80 + 16)
WS_CAPTION, WS_SYSMENU, WS_THICKFRAME = 0x00C00000, 0x00080000, 0x00040000
WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00020000, 0x00010000


def numbers(text):
    return tuple(int(v) for v in text.split())


def click_in_client(sb, window, point):
    x, y = numbers(window["client"])[:2]
    sb.click(x + point[0], y + point[1])


def title_button(sb, name):
    """Where Wine draws a title-bar button of the launcher, as a screen point."""
    found = wait_for("the %s box" % name, lambda: sb.probe("buttons", TITLE).get(name))
    point, reachable = found.split("|")
    assert reachable == "1", "something lies on top of the %s box" % name
    return numbers(point)


def focus_is(sb, text):
    return wait_for("the focus on " + text, lambda: sb.window(TITLE).get("focus") == text)


def dismiss(sb, box):
    """Return on the message box. Wine's desktop passes keys on only while the pointer is over
    some window, and the pointer may still rest where the launcher was."""
    x, y, w, _ = numbers(box["rect"])
    sb.xdotool("mousemove", "--sync", x + w // 2, y + 8)
    sb.key("Return")


def worker_started(watch):
    """Waits until the watch has found the worker's process."""
    watch.wait_line("pid", timeout=60)


def worker_bytes(sb):
    with open(os.path.join(sb.bin, "worker.exe"), "rb") as f:
        return f.read()


def read(path):
    with open(path, "rb") as f:
        return f.read()


class LauncherWindow(WineTestCase):
    def test_window_lock_and_keyboard(self):
        with self.sandbox() as sb:
            hook = sb.start(sb.exe("probe"), "hook", sb.win(os.path.join(sb.bin, "showhook.dll")))
            self.assertEqual(hook.stdout.readline().strip(), b"hooked=1")
            run = sb.run_program(sb.exe("launcher"))
            window = sb.wait_window(TITLE, visible=True)

            # The hook ran inside the launcher while Windows created and then showed the window:
            # no lock at creation, the lock held by the time the window was about to appear.
            log_path = os.path.join(sb.temp_dir, "show-hook.log")
            log = wait_for("the hook's notes", lambda: os.path.exists(log_path) and [
                line.split("|") for line in read(log_path).decode("gbk").splitlines() if "|%s|" % TITLE in line])
            self.assertEqual(log, [["create", TITLE, FILE_NOT_FOUND], ["show", TITLE, SHARING_VIOLATION]])
            hook.stdin.close()

            screen_w, screen_h = numbers(window["screen"])
            self.assertEqual(numbers(window["rect"]), ((screen_w - 349) // 2, (screen_h - 146) // 2, 349, 146))
            style = int(window["style"], 16)
            self.assertEqual(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)
            self.assertEqual(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0, "fixed frame, no maximise box")
            self.assertEqual(window["owner"], "0")
            # Children in stacking order, top first: class, text, client rectangle, visible, enabled.
            children = [c.split("|") for c in window["child"]]
            self.assertEqual([[c[0], c[1], c[3], c[4], c[5]] for c in children], [
                ["Button", "取消", "224 80 80 32", "1", "1"],
                ["Button", "确认", "40 80 80 32", "1", "1"],
                ["FormLabel", QUESTION, "0 0 344 72", "1", "1"]])
            self.check_question_painting(sb, window)

            focus_is(sb, "确认")
            for keys, expected in ((["Tab"], "取消"), (["Tab"], "确认"), (["shift+Tab"], "取消"),
                                   (["shift+Tab"], "确认"),
                                   # Enter neither moves the focus nor clicks: the Tab after it
                                   # lands where a Tab alone would.
                                   (["Return", "Tab"], "取消"), (["Return", "Tab"], "确认"),
                                   # Escape closes only without Shift.
                                   (["shift+Escape", "Tab"], "取消")):
                with self.subTest(keys=keys):
                    sb.key(*keys)
                    focus_is(sb, expected)
                    self.assertTrue(run.running())

            # Minimise, let another window take the activation, restore: "取消" has the focus again.
            left, top, width, _ = numbers(window["rect"])
            min_x, min_y = title_button(sb, "minimize")
            sb.click(min_x, min_y)
            wait_for("the launcher minimised", lambda: sb.window(TITLE)["iconic"] == "1")
            sb.click(screen_w // 2, screen_h // 4)   # the desktop
            wait_for("the launcher deactivated", lambda: sb.window(TITLE)["foreground"] == "0")
            # Minimised, the window is a short title bar whose restore box sits where the minimise
            # box sat, counted from the top-right corner.
            icon_left, icon_top, icon_width, _ = numbers(sb.window(TITLE)["rect"])
            sb.click(icon_left + icon_width - (left + width - min_x), icon_top + min_y - top)
            wait_for("the launcher restored", lambda: sb.window(TITLE)["iconic"] == "0")
            focus_is(sb, "取消")
            self.assertEqual(numbers(sb.window(TITLE)["rect"]), numbers(window["rect"]))
            # Wine's desktop passes keys on only while the pointer is over some window: the
            # pointer still rests where the minimised bar was.
            sb.xdotool("mousemove", "--sync", left + width // 2, top + 40)

            sb.key("Escape")
            self.assertEqual(run.exit_code(), 0)
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, WORKER_FILE)))

    def check_question_painting(self, sb, window):
        """Black text on white, on one line, centred in the label."""
        width, height, pixels = read_ppm(sb.screenshot(os.path.join(sb.root, "launcher.ppm")))
        cx, cy, cw, _ = numbers(window["client"])
        label_w, label_h = min(344, cw), 72
        dark = []
        for y in range(label_h):
            for x in range(label_w):
                r, g, b = pixels(cx + x, cy + y)
                if (r, g, b) == (255, 255, 255):
                    continue
                self.assertTrue(r == g == b and r < 255, "only grey text on white, got %r at %d,%d" % ((r, g, b), x, y))
                if r < 96:
                    dark.append((x, y))
        self.assertTrue(dark, "the question is drawn")
        xs, ys = [p[0] for p in dark], [p[1] for p in dark]
        self.assertLess(max(ys) - min(ys), 20, "one line")
        self.assertLess(abs((min(xs) + max(xs)) / 2 - 344 / 2), 4, "centred horizontally")
        self.assertLess(abs((min(ys) + max(ys)) / 2 - label_h / 2), 4, "centred vertically")


@runs_on_x86
class LauncherClosing(WineTestCase):
    def test_every_close_ends_without_uninstalling(self):
        with self.sandbox() as sb:
            lock = os.path.join(sb.temp_dir, LOCK)
            actions = (
                ("取消", lambda window: click_in_client(sb, window, CANCEL_AT)),
                ("close box", lambda window: sb.click(*title_button(sb, "close"))),
                ("Alt+F4", lambda window: sb.key("alt+F4")),
                ("Escape", lambda window: sb.key("Escape")),
                ("Space on 取消", lambda window: (sb.key("Tab"), focus_is(sb, "取消"), sb.key("space"))),
            )
            for name, close in actions:
                with self.subTest(action=name):
                    if os.path.exists(lock):
                        os.remove(lock)
                    run = sb.run_program(sb.exe("launcher"))
                    window = sb.wait_window(TITLE, visible=True)
                    focus_is(sb, "确认")
                    close(window)
                    self.assertEqual(run.exit_code(), 0)
                    self.assertEqual(sb.window(TITLE)["found"], "0")
                    self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, WORKER_FILE)))
                    self.assertTrue(os.path.isfile(lock), "the lock file stays behind")
                    self.assertEqual(os.path.getsize(lock), 0)


class LauncherHandOff(WineTestCase):
    def confirm(self, sb):
        run = sb.run_program(sb.exe("launcher"))
        window = sb.wait_window(TITLE, visible=True)
        worker = sb.watch(WORKER_FILE)
        focus_is(sb, "确认")
        click_in_client(sb, window, CONFIRM_AT)
        return run, worker

    @runs_on_x86
    def test_confirm_hands_over_and_the_uninstall_runs(self):
        with self.sandbox() as sb:
            product = install_product(sb)
            worker_path = os.path.join(sb.temp_dir, WORKER_FILE)
            expected = worker_bytes(sb)
            with open(worker_path, "wb") as f:
                f.write(b"MZ an earlier, longer file" + b"\0" * (len(expected) + 4096))

            # Someone else holds the lock, so the worker must wait after the launcher has gone.
            holder = sb.start(sb.exe("probe"), "hold", sb.win(os.path.join(sb.temp_dir, LOCK)))
            self.assertEqual(holder.stdout.readline().strip(), b"held=1")
            run, worker = self.confirm(sb)
            self.assertEqual(run.exit_code(), 0)
            self.assertEqual(read(worker_path), expected)
            worker_started(worker)
            self.assertTrue(worker.running(), "the worker waits for the lock")
            self.assertEqual(sb.window(WORKER_TITLE).get("visible", "0"), "0")
            self.assertEqual(product.leftovers(), ["install_dir", "start_menu", "shortcut", "key"])

            holder.stdin.close()
            box = sb.wait_msgbox("信息：")
            self.assertEqual(box["text"], COMPLETION)
            self.assertEqual(product.close_requests(), 1)
            self.assertEqual(product.leftovers(), [])
            self.assertFalse(sb.reg_key_exists(UNINSTALL_KEY, view=sb.arch.registry_view))
            self.assertTrue(os.path.isdir(product.family_dir), "OrvellePC stays in the start menu")
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, LOCK)))
            dismiss(sb, box)
            self.assertEqual(worker.exit_code(), 0)
            self.assertEqual(read(worker_path), expected, "the worker file stays")

            # Again, over a shorter earlier file; with the product gone the worker only reports that.
            with open(worker_path, "wb") as f:
                f.write(b"MZ short")
            run, worker = self.confirm(sb)
            self.assertEqual(run.exit_code(), 0)
            self.assertEqual(read(worker_path), expected)
            box = sb.wait_msgbox("信息：")
            self.assertEqual(box["text"], REGISTRY_DAMAGE)
            dismiss(sb, box)
            self.assertEqual(worker.exit_code(), 0)

    def refused_hand_off(self, sb, worker_path, lock=None):
        """Confirms, and expects the box that names the worker's path instead of a hand-off; the
        lock (when it can exist) stays held until the box is dismissed, and then the launcher
        ends with 1."""
        run = sb.run_program(sb.exe("launcher"))
        window = sb.wait_window(TITLE, visible=True)
        focus_is(sb, "确认")
        click_in_client(sb, window, CONFIRM_AT)
        box = sb.wait_msgbox("信息：")
        self.assertEqual(box["text"], HAND_OFF_FAILED + "\\r\\n" + worker_path)
        self.assertEqual((box["owner"], box.get("button"), box.get("icon", "0")), ("0", ["确定|1"], "0"))
        if lock:
            holder = sb.start(sb.exe("probe"), "hold", sb.win(lock))
            self.assertEqual(holder.stdout.readline().strip(), b"held=0", "the launcher still holds the lock")
            holder.stdin.close()
        self.assertTrue(run.running())
        dismiss(sb, box)
        self.assertEqual(run.exit_code(), 1)

    @runs_on_x86
    def test_a_program_running_under_the_workers_name_is_not_started(self):
        # Another program runs as qvUninstall.exe, so the worker cannot be written over it; starting
        # what stands there would run that program instead of the uninstall.
        with self.sandbox() as sb:
            product = install_product(sb)
            sb.env["PRODUCT_STARTS_LOG"] = sb.win(os.path.join(sb.drive_c, "foreign-starts.log"))
            foreign = os.path.join(sb.temp_dir, WORKER_FILE)
            shutil.copyfile(os.path.join(sb.bin, "product.exe"), foreign)
            elsewhere = os.path.join(sb.drive_c, "Foreign")
            os.makedirs(elsewhere)
            sb.start(sb.win(foreign), sb.win(elsewhere), sb.win(os.path.join(elsewhere, "closes.log")))
            wait_for("the foreign program", lambda: os.path.exists(os.path.join(elsewhere, "win.lock")))
            self.refused_hand_off(sb, sb.win(foreign), lock=os.path.join(sb.temp_dir, LOCK))
            self.assertEqual(read(os.path.join(sb.drive_c, "foreign-starts.log")), b"start\n",
                             "started once, by the test alone")
            self.assertEqual(read(foreign), read(os.path.join(sb.bin, "product.exe")))
            self.assertEqual(product.leftovers(), ["install_dir", "start_menu", "shortcut", "key"])
            self.assertEqual(product.close_requests(), 0)

    def test_a_temporary_folder_that_does_not_exist(self):
        with self.sandbox() as sb:
            temp = os.path.join(sb.user_dir, "NoSuchTemp")
            for name in ("TEMP", "TMP"):
                sb.reg_add("HKCU\\Environment", name, sb.win(temp))
            product = install_product(sb)
            self.refused_hand_off(sb, sb.win(temp) + "\\" + WORKER_FILE)
            self.assertFalse(os.path.exists(temp))
            self.assertEqual(product.leftovers(), ["install_dir", "start_menu", "shortcut", "key"])

    def test_temporary_folder_with_blanks(self):
        with self.sandbox() as sb:
            temp = os.path.join(sb.user_dir, "Temp Folder", "with blanks")
            os.makedirs(temp)
            for name in ("TEMP", "TMP"):
                sb.reg_add("HKCU\\Environment", name, sb.win(temp))
            product = install_product(sb)
            run, worker = self.confirm(sb)
            self.assertEqual(run.exit_code(), 0)
            box = sb.wait_msgbox("信息：")
            self.assertEqual(box["text"], COMPLETION)
            self.assertEqual(read(os.path.join(temp, WORKER_FILE)), worker_bytes(sb))
            self.assertFalse(os.path.exists(os.path.join(temp, LOCK)))
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, WORKER_FILE)))
            self.assertEqual(product.leftovers(), [])
            dismiss(sb, box)
            self.assertEqual(worker.exit_code(), 0)

    @runs_on_x86
    def test_temporary_folder_reached_by_its_short_form(self):
        # 936 lacks the â of the temporary folder, so the launcher hands over through its short
        # form; once a folder of someone's bears that short name, the short form names that folder
        # instead, and the launcher writes nothing there: it says it cannot hand over.
        for borne in (False, True):
            with self.subTest(borne=borne), self.sandbox() as sb:
                temps = os.path.join(sb.user_dir, "Temps")
                temp = os.path.join(temps, "Câche")
                os.makedirs(temp)
                for name in ("TEMP", "TMP"):
                    sb.reg_add("HKCU\\Environment", name, sb.win(temp))
                product = install_product(sb)
                if borne:
                    other = os.path.join(temps, short_name(sb, temps))
                    os.makedirs(other)
                    self.refused_hand_off(sb, sb.win(temps) + "\\C?che\\" + WORKER_FILE)
                    self.assertEqual((os.listdir(other), os.listdir(temp)), ([], []))
                    self.assertEqual(product.leftovers(), ["install_dir", "start_menu", "shortcut", "key"])
                    continue
                run, worker = self.confirm(sb)
                self.assertEqual(run.exit_code(), 0)
                box = sb.wait_msgbox("信息：")
                self.assertEqual(box["text"], COMPLETION)
                self.assertEqual(os.listdir(temp), [WORKER_FILE])
                self.assertEqual(read(os.path.join(temp, WORKER_FILE)), worker_bytes(sb))
                dismiss(sb, box)
                self.assertEqual(worker.exit_code(), 0)

    def test_second_launcher_works_without_the_lock(self):
        with self.sandbox() as sb:
            product = install_product(sb)
            first = sb.run_program(sb.exe("launcher"))
            sb.wait_window(TITLE, visible=True)
            second = sb.run_program(sb.exe("launcher"))
            wait_for("both windows", lambda: sb.probe("count", TITLE).get("count") == "2")
            # The second window lies exactly on top of the first and is the active one.
            window = sb.window(TITLE)
            focus_is(sb, "确认")
            worker = sb.watch(WORKER_FILE)
            click_in_client(sb, window, CONFIRM_AT)
            self.assertEqual(second.exit_code(), 0)
            wait_for("one window left", lambda: sb.probe("count", TITLE).get("count") == "1")
            self.assertTrue(first.running())
            worker_started(worker)
            self.assertTrue(worker.running(), "the worker waits for the first launcher")
            self.assertEqual(sb.window(WORKER_TITLE).get("visible", "0"), "0")
            self.assertIn("install_dir", product.leftovers())

            click_in_client(sb, sb.window(TITLE), CANCEL_AT)
            self.assertEqual(first.exit_code(), 0)
            box = sb.wait_msgbox("信息：")
            self.assertEqual(box["text"], COMPLETION)
            self.assertEqual(product.leftovers(), [])
            dismiss(sb, box)
            self.assertEqual(worker.exit_code(), 0)


def read_ppm(path):
    """A binary PPM (P6) as width, height and a lookup of 8-bit pixels."""
    data = read(path)
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    assert fields[0] == b"P6", fields[0]
    width, height, size = int(fields[1]), int(fields[2]), 1 if int(fields[3]) < 256 else 2
    pixels = data[pos:]

    def pixel(x, y):
        at = (y * width + x) * 3 * size
        return tuple(pixels[at + i * size] for i in range(3))   # the high byte of a 16-bit sample
    return width, height, pixel

if __name__ == "__main__":
    unittest.main()
