"""The window-form runtime under Wine, through formdemo: a window shaped like the worker's whose
creation handler plays a scenario and stops at "checkpoint N" boxes while the test looks on.

formdemo is copied into a folder of the sandbox for every test, so that the files it writes
into its current directory (its exit routine's runs, its handlers' events) are the test's own.
The shipped x86 build runs what depends on the architecture: the shown window, the program's
end with its exit codes and fault, and the start-up folder."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase, runs_on_x86  # noqa: E402
from sandbox import wait_for  # noqa: E402

WINDOW = "演示"
CHECKPOINT = "checkpoint %d"
TEMPLATE_TEXT = "正在删除按安装目录..."
# class|text|id|left top width height|visible|enabled|style: a WS_CHILD|WS_CLIPSIBLINGS label, shown
# (WS_VISIBLE); it is visible on the screen only when its window is
LABEL = "FormLabel|%s|1|0 0 168 32|1|1|54000000"
LABEL_IN_HIDDEN_WINDOW = "FormLabel|%s|1|0 0 168 32|0|1|54000000"
CENTRED = "425 352 174 63"   # (1024 - 174) / 2, (768 - 63) / 2
WM_MOVE, WM_CLOSE, WM_SYSCOMMAND, SC_RESTORE = 0x0003, 0x0010, 0x0112, 0xF120
ICON_TILE = (40, 120, 200)   # the application icon's blue tile (tools/make_icon.py)


class FormDemo:
    """formdemo.exe in a folder of the sandbox, and what its runs leave there."""

    def __init__(self, sb, folder=None, name="formdemo.exe"):
        self.sb = sb
        self.dir = folder or os.path.join(sb.test_dir, "app")
        os.makedirs(self.dir, exist_ok=True)
        self.path = os.path.join(self.dir, name)
        shutil.copy(os.path.join(sb.bin, "formdemo.exe"), self.path)

    def file(self, name):
        return os.path.join(self.dir, name)

    def run(self, *args, cwd=None):
        for name in ("events.txt", "exit-routine.txt", "go.txt", "idle.txt", "ending.txt"):
            if os.path.exists(self.file(name)):
                os.remove(self.file(name))
        return self.sb.run_program(self.sb.win(self.path), *args, cwd=cwd)

    def lines(self, name):
        if not os.path.exists(self.file(name)):
            return []
        with open(self.file(name)) as f:
            return f.read().split()

    def events(self):
        return self.lines("events.txt")

    def exit_routine_runs(self):
        return self.lines("exit-routine.txt")

    def go(self):
        open(self.file("go.txt"), "w").close()


def rect_of(window, key="rect"):
    return [int(v) for v in window[key].split()]


def title_bar_icon_pixels(sb, window):
    """The title bar's icon square in a screenshot: how many pixels have the icon's tile colour,
    and how many are white (its arrow)."""
    left, top, _, _ = rect_of(window)
    client_left, client_top, _, _ = rect_of(window, "client")
    frame = client_left - left
    size = client_top - top - frame
    shot = sb.screenshot(os.path.join(sb.root, "screen.png"))
    raw = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (size, size, left + frame, top + frame),
                          "+repage", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    tile = sum(1 for p in pixels if all(abs(a - b) <= 8 for a, b in zip(p, ICON_TILE)))
    white = sum(1 for p in pixels if min(p) >= 240)
    return tile, white


def title_bar_buttons(sb, title=WINDOW):
    """Screen points of the close and minimise boxes, each checked to reach the window itself."""
    found = sb.probe("buttons", title)
    points = {}
    for name in ("close", "minimize"):
        point, _, reaches = found[name].partition("|")
        assert reaches == "1", "%s box of %s is covered: %r" % (name, title, found)
        points[name] = [int(v) for v in point.split()]
    return points


class WindowBuild(WineTestCase):
    @runs_on_x86
    def test_visible_write_shows_the_window_at_once_centred_with_label_and_icon(self):
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            run = demo.run("show")
            box = sb.wait_msgbox(CHECKPOINT % 1)   # the creation handler is still running
            window = sb.window(WINDOW)
            self.assertEqual(window["visible"], "1")
            self.assertEqual(window["rect"], CENTRED)
            self.assertEqual(window["screen"], "1024 768")
            self.assertEqual(window.get("child"), [LABEL % TEMPLATE_TEXT])
            self.assertEqual((window["owner"], window["exstyle"]), ("0", "00000100"))
            # visible, clip siblings and children, caption, system menu, minimise box; disabled while
            # the task-modal box is up
            self.assertEqual(int(window["style"], 16) & ~0x08000000, 0x16CA0000)
            self.assertEqual(box["owner"], "0")
            # The window's icon as the title bar shows it (Wine answers no WM_GETICON across processes).
            tile, white = wait_for("the icon in the title bar",
                                   lambda: (lambda t: t if t[0] >= 100 and t[1] >= 10 else None)(
                                       title_bar_icon_pixels(sb, window)), timeout=30)

            sb.key("Return")   # the handler writes the label twice, nothing dispatched in between
            sb.wait_msgbox(CHECKPOINT % 2)
            self.assertEqual(sb.window(WINDOW).get("child"), [LABEL % "正在删除按注册项..."])
            sb.key("Return")
            self.assertEqual(run.exit_code(), 0)
            self.assertEqual(demo.exit_routine_runs(), ["main"])
            self.assertEqual(demo.events(), ["created"])

    def test_without_visible_write_shown_only_after_the_handler_and_closing_ends_the_loop(self):
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            run = demo.run("hidden")
            sb.wait_msgbox(CHECKPOINT % 1)
            window = sb.window(WINDOW)
            self.assertEqual((window["found"], window["visible"]), ("1", "0"), "hidden while the handler runs")
            self.assertEqual(window["rect"], CENTRED)
            self.assertEqual(window.get("child"), [LABEL_IN_HIDDEN_WINDOW % TEMPLATE_TEXT])
            sb.key("Return")
            window = sb.wait_window(WINDOW, visible=True)
            self.assertEqual((window["rect"], window["enabled"]), (CENTRED, "1"))
            self.assertEqual(demo.events(), ["created", "moved", "resized"], "the build's events, in order")

            # The title-bar buttons work on an enabled window: the same points are refused once disabled.
            buttons = title_bar_buttons(sb)
            sb.click(*buttons["minimize"])
            wait_for("the window to minimise", lambda: sb.window(WINDOW)["iconic"] == "1")
            sb.probe("post", WINDOW, str(WM_SYSCOMMAND), str(SC_RESTORE))
            wait_for("the window to come back", lambda: sb.window(WINDOW)["iconic"] == "0")
            sb.click(*title_bar_buttons(sb)["close"])
            self.assertEqual(run.exit_code(), 0)
            self.assertEqual(demo.exit_routine_runs(), ["main"])

    def test_build_centres_by_truncating_division_on_a_narrow_screen(self):
        with self.sandbox() as sb:
            # Set before any window exists: the virtual desktop takes its size when it starts.
            sb.reg_add("HKCU\\Software\\Wine\\Explorer\\Desktops", "Default", "161x600")
            demo = FormDemo(sb)
            run = demo.run("thread")
            window = sb.wait_window(WINDOW, visible=True)
            self.assertEqual(window["screen"], "161 600")
            # -13 / 2 and 537 / 2, toward zero. (The width is Windows's to clamp to the screen.)
            self.assertEqual(rect_of(window)[:2], [-6, 268])
            demo.go()
            self.assertEqual(run.exit_code(), 7)


class DisabledWindow(WineTestCase):
    def test_disabled_window_ignores_its_close_and_minimise_boxes(self):
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            run = demo.run("disabled")
            sb.wait_msgbox(CHECKPOINT % 1)
            sb.probe("move", CHECKPOINT % 1, "0", "0")   # the box opens over the window's buttons
            buttons = title_bar_buttons(sb)
            window = sb.window(WINDOW)
            self.assertEqual((window["visible"], window["enabled"]), ("1", "0"))

            def click_both():
                sb.click(*buttons["close"])
                sb.click(*buttons["minimize"])

            click_both()   # while the box is open
            sb.key("Return")   # taken after the clicks: once the box has gone they were handled
            sb.wait_gone(CHECKPOINT % 1, box=True)

            # The handler now takes no message; the box that disabled the window too has gone.
            self.assertEqual(sb.window(WINDOW)["enabled"], "0")
            click_both()
            sb.xdotool("mousemove", "--sync", 3, 3)   # input reaches Windows in order: once this
            wait_for("the clicks to reach the program", lambda: sb.probe("cursor")["cursor"] == "3 3")
            demo.go()   # the handler returns; the event loop handles the queued clicks, then the timer
            wait_for("the queued input to be handled",
                     lambda: os.path.exists(demo.file("idle.txt")) or not run.running())
            window = sb.window(WINDOW)
            self.assertEqual((window["found"], window["visible"], window["iconic"], window["enabled"]),
                             ("1", "1", "0", "0"))
            self.assertEqual(window["rect"], CENTRED)
            sb.probe("post", WINDOW, str(WM_CLOSE))
            self.assertEqual(run.exit_code(), 0)
            self.assertEqual(demo.events(), ["created", "moved", "resized"])
            self.assertEqual(demo.exit_routine_runs(), ["main"])


class InfoBox(WineTestCase):
    # flags, the keys that answer the box, the result, its buttons (None: not looked at), an icon
    CASES = [
        (0x00, ["Return"], 0, ["确定|1"], False),
        (0x10, ["Return"], 0, ["确定|1"], True),    # MB_ICONERROR
        (0x01, ["Escape"], 1, None, False),         # MB_OKCANCEL, Cancel
        (0x04, ["Tab", "Return"], 6, None, False),  # MB_YESNO, No
        (0x04, ["Return"], 5, None, False),         # MB_YESNO, Yes
        (0x05, ["Return"], 3, None, False),         # MB_RETRYCANCEL, Retry
    ]

    def test_caption_buttons_and_result_by_pressed_button(self):
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            for flags, keys, result, buttons, icon in self.CASES:
                with self.subTest(flags=flags, keys=keys):
                    run = demo.run("infobox", str(flags))
                    box = sb.wait_msgbox("信息：")   # no caption given
                    self.assertEqual((box["text"], box["owner"]), ("问题", "0"))
                    if buttons is not None:
                        self.assertEqual(box.get("button"), buttons)
                    self.assertEqual(box.get("icon", "0"), "1" if icon else "0")
                    sb.key(*keys)
                    self.assertEqual(run.exit_code(), result)
                    self.assertEqual(demo.exit_routine_runs(), ["main"])


class ProgramEnd(WineTestCase):
    runs_on_x86 = True

    def test_end_program_gives_the_exit_code_and_runs_the_exit_routine_once(self):
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            for code, unsigned in ((0, 0), (3, 3), (-2, 4294967294)):
                with self.subTest(code=code):
                    self.assertEqual(demo.run("end", str(code)).exit_code(), unsigned)
                    self.assertEqual(demo.exit_routine_runs(), ["main"])
                    self.assertEqual(demo.events(), ["created"])

            with self.subTest("from another thread"):
                run = demo.run("thread")
                sb.wait_window(WINDOW, visible=True)
                sb.probe("send", WINDOW, str(WM_MOVE))   # handlers still run before the end
                demo.go()
                self.assertEqual(run.exit_code(), 7)
                self.assertEqual(demo.exit_routine_runs(), ["main"], "ended by the main thread")
                self.assertEqual(demo.events(), ["created", "moved", "resized", "moved"])

            with self.subTest("from another thread while the main thread ends"):
                # The exit routine takes messages after the other thread's EndProgram(7) began.
                self.assertEqual(demo.run("thread-in-end").exit_code(), 0)
                self.assertEqual(demo.exit_routine_runs(), ["main"], "run to its end, once, by the main thread")
                self.assertEqual(demo.events(), ["created"])

    def test_runtime_fault_box_then_exit_code_minus_one_files_closed_no_exit_routine(self):
        size = 2 ** 63 if self.arch == "x64" else 2 ** 31
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            run = demo.run("fault")
            sb.wait_window(WINDOW, visible=True)
            held = sb.win(demo.file("held.tmp"))
            self.assertEqual(sb.probe("hold", held)["held"], "0", "held by the program")
            sb.probe("post", WINDOW, str(WM_MOVE))   # the handler of the move raises the fault
            box = sb.wait_msgbox("错误")
            self.assertEqual(box["text"], "运行时出错!\\r\\n\\r\\n错误信息：分配 %d 字节内存失败!\\r\\n" % size)
            self.assertEqual((box["owner"], box.get("icon"), box.get("button")), ("0", "1", ["确定|1"]))
            # From the fault on no handler runs: a move answered by the box's loop reaches none.
            self.assertEqual(sb.probe("send", WINDOW, str(WM_MOVE))["sent"], "1")
            self.assertEqual(sb.probe("hold", held)["held"], "0", "held during the box")
            self.assertTrue(run.running())
            sb.key("Return")
            self.assertEqual(run.exit_code(), 4294967295)
            self.assertEqual(demo.exit_routine_runs(), [])
            self.assertEqual(demo.events(), ["created", "moved", "resized", "moved"])
            self.assertEqual(sb.probe("hold", held)["held"], "1", "closed at the end")

    def test_runtime_fault_on_another_thread_keeps_its_end_when_the_main_thread_ends(self):
        size = 2 ** 63 if self.arch == "x64" else 2 ** 31
        with self.sandbox() as sb:
            demo = FormDemo(sb)
            run = demo.run("thread-fault")
            box = sb.wait_msgbox("错误")
            self.assertEqual(box["text"], "运行时出错!\\r\\n\\r\\n错误信息：分配 %d 字节内存失败!\\r\\n" % size)
            demo.go()   # the main thread now calls EndProgram(0)
            wait_for("the main thread's EndProgram", lambda: os.path.exists(demo.file("ending.txt")))
            # Past its call the main thread takes messages again, waiting for the fault's end; an end
            # of its own would have ended the process instead.
            wait_for("the main thread to wait in its end", lambda: not run.running() or sb.probe(
                "send", WINDOW, str(WM_MOVE))["sent"] == "1")
            self.assertTrue(run.running(), "the fault's box is dismissed by the user, not cut short")
            self.assertEqual(sb.msgbox("错误")["visible"], "1")
            self.assertEqual(demo.exit_routine_runs(), [])
            self.assertEqual(demo.events(), ["created"], "no handler runs once the fault has begun")
            sb.key("Return")
            self.assertEqual(run.exit_code(), 4294967295)
            self.assertEqual(demo.exit_routine_runs(), [])


class StartUp(WineTestCase):
    runs_on_x86 = True

    def test_current_directory_is_the_executables_folder_wherever_started(self):
        with self.sandbox() as sb:
            elsewhere = os.path.join(sb.test_dir, "elsewhere")
            os.makedirs(elsewhere)
            # A name with a character whose second byte is that of a backslash ("乗" is 81 5C in
            # GBK), and a drive root.
            for folder, name in ((os.path.join(sb.drive_c, "程序 目录"), "演示乗.exe"), (sb.drive_c, "formdemo.exe")):
                with self.subTest(folder=folder, name=name):
                    demo = FormDemo(sb, folder, name)
                    report = os.path.join(elsewhere, "cwd.txt")
                    run = demo.run("cwd", sb.win(report), cwd=elsewhere)
                    self.assertEqual(run.exit_code(), 0)
                    with open(report, "rb") as f:
                        self.assertEqual(f.read().decode("gbk"), sb.win(folder))
                    self.assertEqual(demo.exit_routine_runs(), ["main"], "relative names land there too")


if __name__ == "__main__":
    unittest.main()
