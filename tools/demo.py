#!/usr/bin/env python3
"""The demonstration behind tools/demo (which sets up and builds first): an installed "Tandril V1.0"
in a sandbox Wine prefix, launcher.exe started on it, the state before and after, the exit codes.

    python3 tools/demo.py [--arch x86|x64] [--build BUILD_DIR]

The x86 build (the product as shipped) runs when Wine's 32-bit side works here, else the x64 build.
"""
import argparse
import os
import select
import shutil
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "harness"))
from fixture import UNINSTALL_KEY, install_product  # noqa: E402
from sandbox import Sandbox, architecture, wait_for  # noqa: E402

SHOTS = os.path.join(ROOT, "build", "demo")
QUESTION_TITLE, WORKER_TITLE, BOX_CAPTION = "软件卸载", "卸载", "信息："
CONFIRM_AT = (40 + 40, 80 + 16)   # the centre of "确认" in the launcher's client area
DATA_FOLDERS, DATA_FILES = 40, 100   # the product's data, so the removal takes a visible moment


def say(text=""):
    print(text, flush=True)


def count_files(path):
    return sum(len(files) for _, _, files in os.walk(path))


def state(sb, product):
    """What of the product and of the uninstaller is there now, as (item, description) pairs."""
    present = lambda path: os.path.lexists(path)
    _, run_path = sb.reg("query", UNINSTALL_KEY, "/v", "RunPath", *(
        ["/reg:%d" % sb.arch.registry_view] if sb.arch.registry_view else []), allowed=(0, 1))
    value = next((line.split("REG_SZ", 1)[1].strip() for line in run_path.splitlines() if "RunPath" in line), None)
    temp = sb.temp_dir
    worker_file = os.path.join(temp, "qvUninstall.exe")
    running = product.product is not None and product.product.poll() is None
    rows = [
        ("uninstall entry HKLM\\...\\Uninstall\\morvek_vun" + (" (32-bit view)" if sb.arch.registry_view else ""),
         ("present, RunPath = " + value) if value else ("present" if product.key_exists() else "absent")),
        ("installation directory " + product.run_path,
         "present, %d files" % count_files(product.install_dir) if present(product.install_dir) else "absent"),
        ("start-menu folder OrvellePC\\Tandril",
         "present: " + ", ".join(sorted(os.listdir(product.start_menu_dir))) if present(product.start_menu_dir)
         else "absent"),
        ("start-menu folder OrvellePC", "present" if present(product.family_dir) else "absent"),
        ("desktop shortcut Tandril.lnk", "present" if present(product.shortcut) else "absent"),
        ("the product", ("running" if running else "ended (exit code %s)" % product.product.returncode)
         + ", %d close request(s) received" % product.close_requests()),
        ("qvUninstall.exe in the temporary folder",
         "present, %d bytes" % os.path.getsize(worker_file) if present(worker_file) else "absent"),
        ("lock file qvUninstall.tem in the temporary folder",
         "present" if present(os.path.join(temp, "qvUninstall.tem")) else "absent"),
    ]
    return rows


def print_states(before, after):
    width = max(len(item) for item, _ in before)
    was_width = max(len(was) for _, was in before)
    say("%-*s  %-*s  %s" % (width, "", was_width, "before", "after"))
    for (item, was), (_, now) in zip(before, after):
        say("%-*s  %-*s  %s" % (width, item, was_width, was, now))


def add_product_data(install_dir):
    for i in range(DATA_FOLDERS):
        folder = os.path.join(install_dir, "data", "cache", "%02d" % i)
        os.makedirs(folder, exist_ok=True)
        for k in range(DATA_FILES):
            with open(os.path.join(folder, "item%03d.dat" % k), "wb") as f:
                f.write(b"Tandril data\r\n" * 8)


def worker_started(watch, timeout):
    """Whether the watch for qvUninstall.exe found the worker's process within the time."""
    ready, _, _ = select.select([watch.proc.stdout], [], [], timeout)
    return bool(ready) and watch.proc.stdout.readline().startswith(b"pid=")


def worker_exit_code(watch):
    """The worker's exit code, read on from the watch's output once it has ended."""
    for line in watch.proc.stdout:
        if line.startswith(b"exit="):
            return int(line[5:])
    return None


def answer_by_machine(sb):
    """Real input on the private display: a click on "确认", screenshots, Return on the box."""
    window = sb.wait_window(QUESTION_TITLE, visible=True)
    say("The launcher asks its question; screenshot " + sb.screenshot(os.path.join(SHOTS, "1-question.png")))
    x, y = (int(v) for v in window["client"].split()[:2])
    sb.click(x + CONFIRM_AT[0], y + CONFIRM_AT[1])
    say("Clicked 确认.")
    sb.wait_window(WORKER_TITLE, visible=True)
    say("The worker shows its progress; screenshot " + sb.screenshot(os.path.join(SHOTS, "2-progress.png")))
    box = sb.wait_msgbox(BOX_CAPTION)
    # The box opens right over the progress window; set it below so the picture shows both.
    left, top, width, height = (int(v) for v in box["rect"].split())
    sb.probe("move", BOX_CAPTION, left, top + height + 40)
    box = sb.wait_msgbox(BOX_CAPTION)
    say("Completion box: %s; screenshot %s" % (box.get("text"), sb.screenshot(os.path.join(SHOTS, "3-completion.png"))))
    left, top, width, _ = (int(v) for v in box["rect"].split())
    sb.click(left + width // 2, top + 10)   # to the front, then the key a user would press
    sb.key("Return")
    say("Pressed Return on the box.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--arch", choices=("x86", "x64"))
    parser.add_argument("--build")
    args = parser.parse_args()
    arch = args.arch
    if not arch:
        usable, why = architecture("x86").available()
        arch = "x86" if usable else "x64"
        if not usable:
            say("The x86 build cannot run here (%s); showing the x64 build of the same sources." % why)
    build = args.build or os.path.join(ROOT, "build", arch)
    display = os.environ.get("DISPLAY")
    os.makedirs(SHOTS, exist_ok=True)

    say("Creating a sandbox Wine prefix under %s/sandboxes (%s build)..." % (os.path.relpath(build, ROOT), arch))
    with Sandbox(build, arch, "demo", display=display) as sb:
        product = install_product(sb, closes=True)
        add_product_data(product.install_dir)
        before = state(sb, product)
        say("Installed Tandril V1.0; the product is running. Starting launcher.exe.")
        watch = sb.watch("qvUninstall.exe")
        launcher = sb.run_program(sb.exe("launcher"))
        if display:
            say("On display %s: answer the question, then dismiss the completion box." % display)
            launcher_code = launcher.exit_code(timeout=None)
        else:
            answer_by_machine(sb)
            launcher_code = launcher.exit_code()
        if worker_started(watch, timeout=15):
            worker_code = worker_exit_code(watch)
        else:
            worker_code = None
            say("The worker did not start: the question was not confirmed.")
        if product.close_requests():
            wait_for("the product to end", lambda: product.product.poll() is not None, timeout=30)
        after = state(sb, product)

        say()
        print_states(before, after)
        say()
        say("exit code of launcher.exe:       %d" % launcher_code)
        say("exit code of qvUninstall.exe:    %s" % ("did not run" if worker_code is None else worker_code))
        if not display:
            say("screenshots:                     %s" % os.path.relpath(SHOTS, os.getcwd()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
