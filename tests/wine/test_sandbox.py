"""The sandbox itself, seen from inside Windows: its programs reach drive C and the drives a test
adds, and no drive, however it is spelled, leads them to the machine's own files; and every Wine
process it starts does start."""
import concurrent.futures
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase  # noqa: E402
from sandbox import parse_lines  # noqa: E402


def arg(text):
    """A text argument of the operations driver: its bytes in hex."""
    return "x" + text.encode("gbk").hex()


class Drives(WineTestCase):
    runs_on_x86 = True   # the 32-bit side resolves drives on its own, inside its namespace

    def listing(self, sb, folder):
        """The names FindFirstFileA lists in the folder, "." and ".." left out."""
        out = sb.wine(sb.exe("opsdriver"), "list", arg(folder))
        names = {bytes.fromhex(value[1:]).decode("gbk") for key, _, value in
                 (line.partition("=") for line in out.splitlines()) if key == "name"}
        return names - {".", ".."}

    def test_only_drive_c_and_the_scratch_drive_are_reachable(self):
        with self.sandbox() as sb:
            scratch = sb.scratch_drive("d")   # before the first program, so Windows lists it too
            for name in ("kept.txt", "tree/inner.txt"):
                os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
                with open(os.path.join(scratch, name), "w") as f:
                    f.write(name)
            self.assertEqual(sb.probe("drives")["drives"], "C:\\ D:\\")

            on_c, on_d = set(os.listdir(sb.drive_c)), {"kept.txt", "tree"}
            cases = [
                # (folder as a program is handed it, what is listed there)
                ("Z:", set()),   # Wine's drive of the machine's root
                ("\\\\?\\Z:", set()),
                ("\\\\.\\Z:", set()),
                ("C:", on_c),
                ("C:\\windows\\..\\..\\..", on_c),   # climbing up ends at the root of the drive
                ("D:", on_d),
                ("D:\\tree\\..\\..", on_d),
            ]
            for folder, expected in cases:
                with self.subTest(folder=folder):
                    self.assertEqual(self.listing(sb, folder), expected)

            with self.subTest("a tree on the scratch drive is removed, the rest of it stays"):
                out = sb.wine(sb.exe("opsdriver"), "tree", arg("D:\\tree"))
                self.assertEqual(parse_lines(out)["result"], "1")
                self.assertEqual(os.listdir(scratch), ["kept.txt"])

            with self.subTest("no device of the prefix leads out of it, after programs have run"):
                devices = os.path.join(sb.prefix, "dosdevices")
                inside = os.path.realpath(sb.prefix) + os.sep
                self.assertEqual([name for name in os.listdir(devices)
                                  if not os.path.realpath(os.path.join(devices, name)).startswith(inside)], [])

            with self.subTest("the harness names no path outside the drives"):
                with self.assertRaises(ValueError):
                    sb.win(os.path.join(sb.root, "home"))


class Starts(WineTestCase):
    runs_on_x86 = True   # its Wine commands start inside the namespace of the 32-bit side

    def start(self, sb, args):
        """Starts a Wine command and waits for it; None when it ran, else what Wine said."""
        with tempfile.TemporaryFile() as err:
            proc = sb.start(*args, stderr=err)
            proc.communicate(timeout=120)
            if proc.returncode == 0:
                return None
            err.seek(0)
            return "%s: exit code %d: %s" % (" ".join(args), proc.returncode,
                                              err.read().decode("utf-8", "replace").strip()[-300:])

    def test_wine_starts_however_its_heap_grows(self):
        # With this setting glibc grows a heap 30 MB at a time. Wine's loader sits at 0x7d000000 and,
        # with addresses randomized, its heap begins up to 32 MB after it: then one start in about
        # fifteen finds its heap across 0x7ffe0000, where Wine must map the shared user data, and
        # fails before any program runs. A hundred starts show whether that can still happen.
        with self.sandbox() as sb:
            sb.env["MALLOC_TOP_PAD_"] = "30000000"
            commands = [("cmd", "/c", "exit", "0"), (sb.exe("probe"), "drives")] * 50
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                failed = [f for f in pool.map(lambda args: self.start(sb, args), commands) if f]
            self.assertEqual(failed, [])


if __name__ == "__main__":
    unittest.main()
