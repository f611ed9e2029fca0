"""The runtime's operations under Wine, one call per run of the driver program: the registry entry,
special folders, data files and their share modes across real processes, file and directory
removal, the INI reader and the close request to a real product window of another process."""
import os
import re
import select
import shutil
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import BUILD_DIR, WineTestCase, runs_on_x86  # noqa: E402
from sandbox import DEFAULT_LOCALE, Sandbox, parse_lines, wait_for  # noqa: E402

REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ = 0, 1, 2, 3, 4, 7
HKCU, HKLM = 0, 4
UNINSTALL = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SECOND_BYTE_5C = "乗"   # 0x81 0x5C in code page 936: its second byte is a backslash


def gbk(text):
    return text if isinstance(text, bytes) else text.encode("gbk")


def arg(text):
    """A text argument of the driver: its exact bytes in hex, so nothing on the way can change one."""
    return "x" + gbk(text).hex()


def text_of(value):
    return bytes.fromhex(value[1:])


def web_address():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^PRODUCT_WEB_ADDRESS:STRING=(.*)$", f.read(), re.M).group(1)


class OperationsCase(WineTestCase):
    """One sandbox for the whole class: its cases use separate keys, files and folders. The driver
    runs from C:\\ops, so a path relative to its current directory stays on the sandbox's C:.
    `locale` picks the ANSI code page that Wine gives the class's programs."""
    locale = DEFAULT_LOCALE

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sb = Sandbox(BUILD_DIR, cls.arch, cls.__name__[:40], locale=cls.locale).__enter__()
        cls.ops_dir = os.path.join(cls.sb.drive_c, "ops")
        os.makedirs(cls.ops_dir)
        shutil.copy(os.path.join(cls.sb.bin, "opsdriver.exe"), cls.ops_dir)
        cls.driver = "C:\\ops\\opsdriver.exe"

    @classmethod
    def tearDownClass(cls):
        cls.sb.__exit__(None, None, None)

    def op(self, *args, timeout=120):
        with tempfile.TemporaryFile() as messages:
            proc = self.sb.start(self.driver, *[str(a) for a in args], stderr=messages)
            out, _ = proc.communicate(timeout=timeout)
            found = parse_lines(out.decode("gbk", "replace"))
            if not found:
                # Every operation prints a line; a run without one is the driver's own failure.
                messages.seek(0)
                raise AssertionError("opsdriver %s printed nothing and ended with %s; Wine said: %r\n%s"
                                     % (" ".join(map(str, args)), proc.returncode, messages.read()[-2000:],
                                        self.sb.scene()))
        return found

    def text(self, *args):
        return text_of(self.op(*args)["text"])

    def path(self, *parts):
        return os.path.join(self.sb.drive_c, *parts)

    def write(self, path, data=b"content"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(gbk(data))
        return path

    def make(self, root, entries):
        """Files (with contents) and folders (names ending in "/") under root."""
        for name in entries:
            path = os.path.join(root, name)
            if name.endswith("/"):
                os.makedirs(path, exist_ok=True)
            else:
                self.write(path, name.encode("utf-8"))
        return root

    def listing(self, path):
        """The entries FindFirstFileA lists in the folder, in its order: (name bytes, attributes)."""
        lines = [line.split("=", 1) for line in self.sb.wine(self.driver, "list", arg(path)).splitlines()]
        names = [text_of(v) for k, v in lines if k == "name"]
        return list(zip(names, [int(v) for k, v in lines if k == "attributes"]))

    def remaining(self, root):
        """Everything below root, relative, folders ending in "/"."""
        found = set()
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            found.update(os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs)
            found.update(os.path.normpath(os.path.join(rel, f)) for f in files)
        return found

    def content(self, path):
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class Lines:
    """The standard output of a running driver, read line by line without ever blocking for long."""

    def __init__(self, proc):
        self.proc = proc
        self.pending = b""

    def next(self, timeout=60):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no line from the driver")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    raise AssertionError("the driver ended early")
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return parse_lines(line.decode("gbk"))

    def send(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()


class RegistryOperations(OperationsCase):
    runs_on_x86 = True   # the shipped build reads and deletes in the 32-bit registry view
    KEY = "Software\\OpsTest"

    def regset(self, root, key, name, kind, data):
        self.assertEqual(self.op("regset", root, arg(key), arg(name), kind, arg(data))["status"], "0")

    def exists(self, root, key, name=""):
        found = self.op("regquery", root, arg(key), arg(name))
        return found["key"] == "1", found["value"] == "1"

    def test_read_registry_text(self):
        key = self.KEY
        for name, kind, data in (
                ("sz", REG_SZ, b"C:\\Program Files\\Tandril\0"),
                ("blanks", REG_SZ, b"  C:\\Tandril\\ \0"),
                ("gbk", REG_SZ, gbk("C:\\程序\\%s\\表\0" % SECOND_BYTE_5C)),
                ("long", REG_SZ, b"L" * 5000 + b"\0"),
                ("expand", REG_EXPAND_SZ, b"%SystemRoot%\\Tandril\0"),
                ("expand_unknown", REG_EXPAND_SZ, b"%OPS_NO_SUCH_VARIABLE%\\x\0"),
                ("expand_empty", REG_EXPAND_SZ, b"\0"),
                ("dword", REG_DWORD, b"\x01\0\0\0"),
                ("binary", REG_BINARY, b"abc\0"),
                ("multi", REG_MULTI_SZ, b"a\0b\0\0"),
                ("none", REG_NONE, b"abc\0"),
                ("empty", REG_SZ, b"\0"),
                ("nodata", REG_SZ, b""),
                ("nonul", REG_SZ, b"abc"),
                ("nulinside", REG_SZ, b"ab\0cd\0"),
                ("", REG_SZ, b"the key's unnamed value\0"),
                (SECOND_BYTE_5C, REG_SZ, b"named with a second byte 0x5C\0")):
            self.regset(HKCU, key, name, kind, data)
        self.regset(HKCU, "", "OpsRootValue", REG_SZ, b"in the root key\0")
        self.regset(HKLM, "SOFTWARE\\OpsTest", "machine", REG_SZ, b"HKLM\0")

        v = key + "\\"
        cases = [
            # (what, root, path, default or None, expected)
            ("REG_SZ", HKCU, v + "sz", None, b"C:\\Program Files\\Tandril"),
            ("REG_SZ with a default", HKCU, v + "sz", "d", b"C:\\Program Files\\Tandril"),
            ("blanks and a trailing backslash stay", HKCU, v + "blanks", None, b"  C:\\Tandril\\ "),
            ("GBK text", HKCU, v + "gbk", None, gbk("C:\\程序\\%s\\表" % SECOND_BYTE_5C)),
            ("no upper limit", HKCU, v + "long", None, b"L" * 5000),
            ("REG_EXPAND_SZ is expanded", HKCU, v + "expand", None, b"C:\\windows\\Tandril"),
            ("an unknown variable stays", HKCU, v + "expand_unknown", "d", b"%OPS_NO_SUCH_VARIABLE%\\x"),
            ("an empty REG_EXPAND_SZ", HKCU, v + "expand_empty", "d", b""),
            ("REG_DWORD", HKCU, v + "dword", None, b""),
            ("REG_DWORD with a default", HKCU, v + "dword", "d", b"d"),
            ("REG_BINARY", HKCU, v + "binary", None, b""),
            ("REG_MULTI_SZ", HKCU, v + "multi", "d", b"d"),
            ("REG_NONE", HKCU, v + "none", None, b""),
            ("an empty string, also with a default", HKCU, v + "empty", "d", b""),
            ("no data at all gives the default", HKCU, v + "nodata", "d", b"d"),
            ("no data at all, no default", HKCU, v + "nodata", None, b""),
            ("stored without its NUL", HKCU, v + "nonul", None, b"abc"),
            ("a NUL inside", HKCU, v + "nulinside", None, b"ab"),
            ("missing value", HKCU, v + "missing", None, b""),
            ("missing value with a default", HKCU, v + "missing", "默认", gbk("默认")),
            ("missing value with an empty default", HKCU, v + "missing", "", b""),
            ("missing key", HKCU, "Software\\OpsNoSuchKey\\sz", "d", b"d"),
            ("a trailing backslash reads the unnamed value", HKCU, v, None, b"the key's unnamed value"),
            ("a second byte 0x5C does not split", HKCU, v + SECOND_BYTE_5C, None, b"named with a second byte 0x5C"),
            ("no backslash: a value of the root key", HKCU, "OpsRootValue", None, b"in the root key"),
            ("root 3 is HKEY_CURRENT_USER", 3, v + "sz", None, b"C:\\Program Files\\Tandril"),
            ("root -1 is HKEY_CURRENT_USER", -1, v + "sz", None, b"C:\\Program Files\\Tandril"),
            ("root 6 is HKEY_CURRENT_USER", 6, v + "sz", None, b"C:\\Program Files\\Tandril"),
            ("root 1 is not HKEY_CURRENT_USER", 1, v + "sz", None, b""),
            ("root 5 is not HKEY_CURRENT_USER", 5, v + "sz", None, b""),
            ("root 4 is HKEY_LOCAL_MACHINE", HKLM, "SOFTWARE\\OpsTest\\machine", None, b"HKLM"),
            ("root 0 is not HKEY_LOCAL_MACHINE", HKCU, "SOFTWARE\\OpsTest\\machine", None, b""),
        ]
        for what, root, path, default, expected in cases:
            with self.subTest(what):
                args = ["regread", root, arg(path)] + ([] if default is None else [arg(default)])
                self.assertEqual(self.text(*args), expected)

    def test_delete_registry_item(self):
        # The entry as the installer leaves it: the key goes with all its values.
        entry = UNINSTALL + "\\morvek_vun"
        self.regset(HKLM, entry, "RunPath", REG_SZ, b"C:\\Tandril\0")
        self.regset(HKLM, entry, "DisplayName", REG_SZ, b"Tandril\0")
        with self.subTest("the uninstall entry"):
            self.assertEqual(self.op("regdelete", HKLM, arg(entry))["result"], "1")
            self.assertEqual(self.exists(HKLM, entry), (False, False))
            self.assertEqual(self.exists(HKLM, UNINSTALL)[0], True)

        base = "Software\\OpsDel"
        self.regset(HKCU, base + "\\withsub\\child", "v", REG_SZ, b"1\0")
        self.regset(HKCU, base + "\\withsub", "v", REG_SZ, b"1\0")
        with self.subTest("a key with a subkey stays"):
            self.assertEqual(self.op("regdelete", HKCU, arg(base + "\\withsub"))["result"], "0")
            self.assertEqual(self.exists(HKCU, base + "\\withsub", "v"), (True, True))
            self.assertEqual(self.exists(HKCU, base + "\\withsub\\child", "v"), (True, True))

        self.regset(HKCU, base + "\\entry", "RunPath", REG_SZ, b"C:\\Tandril\0")
        self.regset(HKCU, base, "entry", REG_SZ, b"a value of the entry's name\0")
        with self.subTest("a value of the entry's name in the parent goes instead of the key"):
            self.assertEqual(self.op("regdelete", HKCU, arg(base + "\\entry"))["result"], "1")
            self.assertEqual(self.exists(HKCU, base, "entry"), (True, False))
            self.assertEqual(self.exists(HKCU, base + "\\entry", "RunPath"), (True, True))

        self.regset(HKCU, base + "\\unnamed", "", REG_SZ, b"x\0")
        with self.subTest("a trailing backslash deletes the key's unnamed value"):
            self.assertEqual(self.op("regdelete", HKCU, arg(base + "\\unnamed\\"))["result"], "1")
            self.assertEqual(self.exists(HKCU, base + "\\unnamed", ""), (True, False))

        self.regset(HKCU, base + "\\bycode3", "v", REG_SZ, b"x\0")
        with self.subTest("root 3 deletes in HKEY_CURRENT_USER"):
            self.assertEqual(self.op("regdelete", 3, arg(base + "\\bycode3"))["result"], "1")
            self.assertEqual(self.exists(HKCU, base + "\\bycode3"), (False, False))

        with self.subTest("nothing to delete"):
            self.assertEqual(self.op("regdelete", HKCU, arg(base + "\\missing"))["result"], "0")


# What each OpenMode asks for and what each ShareMode allows others: R read, W write.
ACCESS = {1: "R", 2: "W", 3: "RW", 4: "W", 5: "W", 6: "RW"}
SHARING = {1: "RW", 2: "W", 3: "R", 4: ""}


class FileOperations(OperationsCase):
    @runs_on_x86   # the shipped programs' own view of it
    def test_special_folders(self):
        user = "C:\\users\\%s\\" % os.path.basename(self.sb.user_dir)
        roaming = user + "AppData\\Roaming\\"
        start_menu = roaming + "Microsoft\\Windows\\Start Menu\\"
        expected = {
            1: user + "Documents\\", 2: user + "Favorites\\", 3: user + "Desktop\\",
            4: "C:\\windows\\Fonts\\", 5: start_menu, 6: start_menu + "Programs\\",
            7: start_menu + "Programs\\StartUp\\", 8: roaming, 9: "C:\\windows\\",
            10: "C:\\windows\\system32\\", 11: user + "Temp\\",
            0: "", 12: "", -1: "", 2147483647: "", -2147483648: "",
        }
        for code, path in expected.items():
            with self.subTest(code=code):
                found = self.text("folder", code).decode("gbk")
                if code == 10 and self.arch == "x86":
                    self.assertIn(found, (path, "C:\\windows\\syswow64\\"))
                else:
                    self.assertEqual(found.lower(), path.lower())
                if found:
                    self.assertFalse(found.endswith("\\\\"), "exactly one backslash at the end")
        with self.subTest("a missing folder is not created"):
            favourites = os.path.join(self.sb.user_dir, "Favorites")
            shutil.rmtree(favourites)
            self.assertIn(self.text("folder", 2).decode("gbk").lower(), ("", expected[2].lower()))
            self.assertFalse(os.path.exists(favourites))

    def test_open_modes(self):
        folder = self.path("ops", "modes")
        os.makedirs(folder)
        existing, missing = "old contents", None
        cases = [
            # (what, file before, mode, share (None: omitted), opened, file after)
            ("read, missing", missing, 1, 1, False, None),
            ("write, missing", missing, 2, 1, False, None),
            ("read and write, missing", missing, 3, 1, False, None),
            ("create or empty, missing", missing, 4, 1, True, b""),
            ("create when missing, write", missing, 5, 4, True, b""),
            ("create when missing, read and write", missing, 6, 1, True, b""),
            ("read, existing", existing, 1, 1, True, b"old contents"),
            ("write, existing", existing, 2, 1, True, b"old contents"),
            ("read and write, existing", existing, 3, 1, True, b"old contents"),
            ("mode 4 empties", existing, 4, 1, True, b""),
            ("mode 5 keeps the contents", existing, 5, 4, True, b"old contents"),
            ("mode 6 keeps the contents", existing, 6, 1, True, b"old contents"),
            ("mode and share omitted", existing, None, None, True, b"old contents"),
            ("share omitted", existing, 3, None, True, b"old contents"),
            ("mode 0", existing, 0, 1, False, b"old contents"),
            ("mode 7", existing, 7, 1, False, b"old contents"),
            ("mode -1", existing, -1, 1, False, b"old contents"),
            ("mode 0 does not create", missing, 0, 1, False, None),
            ("mode 7 does not create", missing, 7, 4, False, None),
            ("share 0 does not empty", existing, 4, 0, False, b"old contents"),
            ("share 5 does not empty", existing, 4, 5, False, b"old contents"),
            ("share 0 does not create", missing, 5, 0, False, None),
            ("share 5 does not create", missing, 6, 5, False, None),
        ]
        for index, (what, before, mode, share, opened, after) in enumerate(cases):
            with self.subTest(what):
                path = os.path.join(folder, "file%d.dat" % index)
                if before is not None:
                    self.write(path, before)
                args = ["open", arg(self.sb.win(path))] + [a for a in (mode, share) if a is not None]
                self.assertEqual(self.op(*args)["number"] != "0", opened)
                self.assertEqual(self.content(path), after)
        with self.subTest("an empty name"):
            self.assertEqual(self.op("open", arg(""), 5, 4)["number"], "0")
        with self.subTest("a directory of that name"):
            self.assertEqual(self.op("open", arg(self.sb.win(folder)), 5, 4)["number"], "0")

    def test_share_modes(self):
        # Another open succeeds only when each side allows what the other asks for; so the probes
        # reveal which access and which sharing each mode and share really passes to Windows.
        path = self.write(self.path("ops", "share.dat"))
        probes = [(m, s) for m in ACCESS for s in SHARING]
        holders = [(m, s) for m in ACCESS for s in SHARING] + [None]
        for holder in holders:
            hm, hs = holder or (3, 1)
            with self.subTest(holder=holder or "mode and share omitted"):
                head = [hm, hs] if holder else ["-"]
                out = self.sb.wine(self.driver, "share", arg(self.sb.win(path)), *map(str, head),
                                   *[str(x) for p in probes for x in p])
                self.assertNotEqual(parse_lines(out)["holder"], "0")
                got = {}
                for line in out.splitlines():
                    if line.startswith("probe="):
                        pm, ps, opened = line[6:].split(",")
                        got[int(pm), int(ps)] = opened == "1"
                want = {(pm, ps): set(ACCESS[pm]) <= set(SHARING[hs]) and set(ACCESS[hm]) <= set(SHARING[ps])
                        for pm, ps in probes}
                self.assertEqual(got, want)

    @runs_on_x86   # the shipped programs' own view of it
    def test_close_data_file(self):
        first = self.sb.win(self.path("ops", "close-first.dat"))
        second = self.sb.win(self.path("ops", "close-second.dat"))
        found = self.op("closes", arg(first), arg(second))
        self.assertNotEqual(found["first"], "0")
        self.assertNotEqual(found["second"], "0")
        self.assertEqual(found["first_again"], "0", "a second exclusive open in one process fails")
        self.assertNotEqual(found["first_after_close"], "0", "CloseDataFile released the first")
        self.assertEqual(found["second_after_close"], "0",
                         "closing the first twice, 0 or an unknown number must leave the second open")
        self.assertEqual(found["distinct"], "1")

    @runs_on_x86   # the shipped programs' own view of it
    def test_exclusive_open_across_processes(self):
        lock = self.sb.win(os.path.join(self.sb.temp_dir, "qvUninstall.tem"))
        for release in ("CloseDataFile", "the holder's end"):
            with self.subTest(release=release):
                holder = Lines(self.sb.start(self.driver, "hold", arg(lock)))
                self.assertNotEqual(holder.next()["number"], "0")
                self.assertEqual(self.op("open", arg(lock), 5, 4)["number"], "0", "held by the other process")
                if release == "CloseDataFile":
                    holder.send("close")
                    self.assertEqual(holder.next()["closed"], "1")
                else:
                    holder.proc.stdin.close()
                    holder.proc.wait(timeout=60)
                self.assertNotEqual(self.op("open", arg(lock), 5, 4)["number"], "0")
                if release == "CloseDataFile":
                    self.assertIsNone(holder.proc.poll(), "the holder still runs")
                    holder.proc.stdin.close()
                    holder.proc.wait(timeout=60)

    @runs_on_x86   # the shipped programs' own view of it
    def test_child_without_inheritance_holds_nothing(self):
        lock = self.sb.win(os.path.join(self.sb.temp_dir, "inherit.tem"))
        for inherit in (0, 1):
            with self.subTest(inherit=inherit):
                marker = os.path.join(self.ops_dir, "release-%d" % inherit)
                # Wine hands the child the parent's output pipe as well, so the parent's end is
                # awaited, not the end of its output.
                parent = Lines(self.sb.start(self.driver, "spawn", arg(lock), arg(self.sb.win(marker)), inherit))
                self.assertNotEqual(parent.next()["number"], "0")
                self.assertEqual(parent.next()["started"], "1")
                parent.proc.wait(timeout=60)
                # The parent has ended; its child waits for the marker. Only an inherited handle
                # can keep the lock from the next open.
                opened = self.op("open", arg(lock), 5, 4)["number"] != "0"
                self.assertEqual(opened, not inherit)
                self.write(marker, b"")
                if inherit:
                    wait_for("the child to release the inherited lock",
                             lambda: self.op("open", arg(lock), 5, 4)["number"] != "0", timeout=60, interval=0.5)

    def test_remove_file(self):
        plain = self.write(self.path("ops", "remove", "plain.txt"))
        read_only = self.write(self.path("ops", "remove", "read-only.txt"))
        os.chmod(read_only, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        for what, path, removed in (("a file", plain, True), ("a missing file", self.path("ops", "remove", "no.txt"), False),
                                    ("a read-only file", read_only, False)):
            with self.subTest(what):
                self.assertEqual(self.op("remove", arg(self.sb.win(path)))["result"], "1" if removed else "0")
                self.assertFalse(os.path.exists(path) and removed)
        self.assertTrue(os.path.exists(read_only), "the read-only file stays")

    def test_delay_with_a_negative_time_returns(self):
        # A negative time taken as unsigned would sleep for weeks; the bound only catches that.
        self.assertEqual(self.op("delay", -5, timeout=60)["done"], "1")


class DirectoryRemoval(OperationsCase):
    def tree(self, path):
        return self.op("tree", arg(path))["result"] == "1"


    def test_read_only_file_deep_inside(self):
        root = self.make(self.path("trees", "readonly"), [
            "a.txt", "sub1/x.txt", "sub1/y/z.txt", "sub2/other.txt", "sub2/deep/ro.txt", "sub2/deep/zz.txt"])
        os.chmod(os.path.join(root, "sub2/deep/ro.txt"), stat.S_IRUSR)
        self.assertFalse(self.tree(self.sb.win(root)))
        self.assertEqual(self.remaining(root), {"sub2/", "sub2/deep/", "sub2/deep/ro.txt"})

    def test_subfolder_listed_before_a_file(self):
        root = self.make(self.path("trees", "order"), ["a_sub/inner.txt", "a_sub/nested/n.txt", "b.txt"])
        listed = [name for name, _ in self.listing(self.sb.win(root))]
        self.assertLess(listed.index(b"a_sub"), listed.index(b"b.txt"), "the case needs the folder listed first")
        self.assertTrue(self.tree(self.sb.win(root)))
        self.assertFalse(os.path.exists(root))

    def test_removed_trees(self):
        entries = ["f.txt", "sub/g.txt", "sub/deeper/h.txt", "empty/"]
        cases = [
            # (what, folder under C:\trees, entries, how the path is written)
            ("a trailing backslash", "trailing", entries, lambda p: p + "\\"),
            ("leading blanks", "blanks", entries, lambda p: "   " + p),
            ("an empty directory", "empty", [], lambda p: p),
            ("names that begin with a dot", "dots", [".hidden", ".cfg/inner.txt", "..more", "normal.txt"], lambda p: p),
            ("GBK names, one with a second byte 0x5C", "中文目录/%s" % SECOND_BYTE_5C,
             ["说明.txt", "%s/表.txt" % SECOND_BYTE_5C, "%s/子/%s.dat" % (SECOND_BYTE_5C, SECOND_BYTE_5C)], lambda p: p),
        ]
        for what, folder, contents, written in cases:
            with self.subTest(what):
                root = self.make(self.path("trees", *folder.split("/")), contents)
                os.makedirs(root, exist_ok=True)
                self.assertTrue(self.tree(written(self.sb.win(root))))
                self.assertFalse(os.path.exists(root))

    def test_refused_and_failed_paths(self):
        kept = self.make(self.path("trees", "kept"), ["f.txt", "sub/g.txt"])
        a_file = self.write(self.path("trees", "a-file.txt"))
        cases = [
            ("blanks only", "   "),
            ("empty", ""),
            ("a tab stays part of the path", "\t" + self.sb.win(kept)),
            ("a missing directory", self.sb.win(self.path("trees", "missing"))),
            ("a file", self.sb.win(a_file)),
        ]
        for what, path in cases:
            with self.subTest(what):
                self.assertFalse(self.tree(path))
                self.assertEqual(self.remaining(kept), {"f.txt", "sub/", "sub/g.txt"})
                self.assertTrue(os.path.exists(a_file))

    def test_names_outside_the_code_page(self):
        # The ANSI listing spells such names with "?", which opens nothing: the short names reach them.
        root = self.make(self.path("trees", "unicode"), [
            "한국어.txt", "عربي/ملف.txt", "😀/😀.dat", "مجلد/", "한/说明.txt", "说明.txt"])
        self.assertTrue(any(b"?" in name for name, _ in self.listing(self.sb.win(root))), "the case needs lost names")
        self.assertTrue(self.tree(self.sb.win(root)))
        self.assertFalse(os.path.exists(root))

    def test_which_paths_are_refused(self):
        # Decided as Windows resolves the path, from the driver's current directory C:\ops; nothing
        # is deleted here, so the shares and drives named need not exist.
        cases = [
            # (path, refused)
            ("C:\\\\", True), ("C:/", True), ("C:\\.", True), ("C:\\..", True), ("C:\\windows\\..", True),
            ("C:\\.\\", True), ("C:\\ops\\..\\..", True), ("C:\\..\\windows\\..", True), ("  C:/", True),
            ("C:\\ ", True), ("C:\\..\\..\\..", True), ("D:\\\\", True), ("D:/.", True),
            ("C:", True), ("C:\\", True), ("\\", True), ("\\.", True), (".", True), ("..", True),
            ("..\\..\\..", True), ("Tandril", True), ("C:ops", True), ("\\ops", True),
            ("\\\\server\\share", True), ("//server/share/", True), ("\\\\server\\share\\x\\..", True),
            ("\\\\server\\share\\..\\..", True), ("\\\\?\\C:\\", True), ("\\\\?\\C:\\ops\\sub", True),
            ("\\\\.\\C:\\ops\\sub", True),
            ("C:\\ops\\sub", False), ("C:/ops/sub", False), ("C:\\ops\\.\\sub", False),
            ("C:\\ops\\..\\ops\\sub", False), ("C:\\windows\\..\\ops", False), ("  C:\\ops\\sub", False),
            ("C:\\ops\\sub\\", False), ("C:\\ops\\\\sub", False), ("\\\\server\\share\\Tandril", False),
            ("D:\\Tandril", False),
        ]
        for path, refused in cases:
            with self.subTest(path=path):
                self.assertEqual(self.op("refused", arg(path))["refused"], "1" if refused else "0")

    def test_gone_only_when_the_system_says_so(self):
        present = self.make(self.path("gone", "present"), ["f.txt"])
        deep = self.path("gone", *["d" * 40] * 7)   # longer than the ANSI calls take
        os.makedirs(deep)
        cases = [
            ("a folder that is there", self.sb.win(present), False),
            ("a file that is there", self.sb.win(os.path.join(present, "f.txt")), False),
            ("a missing file", self.sb.win(os.path.join(present, "no.txt")), True),
            ("a file in a missing folder", self.sb.win(self.path("gone", "none", "no.txt")), True),
            ("a folder longer than the ANSI calls take", self.sb.win(deep), False),
            ("a relative name", "present", False),
        ]
        self.assertGreater(len(self.sb.win(deep)), 260)
        for what, path, gone in cases:
            with self.subTest(what):
                self.assertEqual(self.op("gone", arg(path))["gone"], "1" if gone else "0")

    def test_unreadable_code_page_refuses_every_path(self):
        # Without the code page no path can be read as Windows reads it (which byte takes the one
        # after it), so nothing is judged: the removal is refused and nothing counts as gone. The
        # same calls with the code page readable show that the paths themselves are sound.
        root = self.make(self.path("trees", "no-code-page"), ["f.txt", "sub/g.txt"])
        missing = self.sb.win(self.path("trees", "no-code-page-missing"))
        cases = [
            # (operation, path, the result's key, with the code page, without it)
            ("refused", self.sb.win(root), "refused", "0", "1"),
            ("gone", missing, "gone", "1", "0"),
            ("tree", self.sb.win(root), "result", None, "0"),
        ]
        for operation, path, key, readable, unreadable in cases:
            with self.subTest(operation):
                if readable is not None:
                    self.assertEqual(self.op(operation, arg(path))[key], readable)
                found = self.op("nocodepage", operation, arg(path))
                self.assertEqual(found.get("unreadable"), "1", "the case needs GetCPInfo to fail")
                self.assertEqual(found[key], unreadable)
                self.assertEqual(self.remaining(root), {"f.txt", "sub/", "sub/g.txt"})

    def test_directory_link_is_not_entered(self):
        # A Unix link to a folder outside the tree: Wine lists it as a directory reparse point.
        target = self.make(self.path("outside", "target"), ["keep.txt", "sub/keep-too.txt"])
        root = self.make(self.path("trees", "linked"), ["a.txt", "dir/b.txt", "z.txt"])
        os.symlink(target, os.path.join(root, "link"))
        attributes = dict(self.listing(self.sb.win(root)))
        self.assertEqual(attributes[b"link"] & 0x410, 0x410, "the case needs a directory reparse point")
        self.tree(self.sb.win(root))   # Wine cannot remove a link to a full folder; Windows can
        self.assertEqual(self.remaining(target), {"keep.txt", "sub/", "sub/keep-too.txt"})
        self.assertEqual(self.remaining(root) - {"link/", "link"}, set(), "everything beside the link goes")


@runs_on_x86   # the shipped programs' own reading of the path
class MovedDesktopFolder(OperationsCase):
    """The desktop folder moved, as a user may, to a folder whose name ends in a character whose
    second byte is 0x5C: that byte is no backslash, so the folder's path still needs one."""

    def test_special_folder_ends_in_one_backslash_of_its_own(self):
        cases = [
            # (folder under C:, the registry's spelling or None, what GetSpecialFolder(3) gives)
            ("淺", None, gbk("C:\\淺\\")),   # 43 3A 5C 9C 5C 5C
            (SECOND_BYTE_5C, None, gbk("C:\\%s\\" % SECOND_BYTE_5C)),
            ("淺/表", None, gbk("C:\\淺\\表\\")),
            ("淺", "C:\\淺\\", gbk("C:\\淺\\")),   # a backslash of its own already ends it
        ]
        for folder, spelled, expected in cases:
            with self.subTest(folder=folder, spelled=spelled):
                self.sb.move_desktop(self.path(*folder.split("/")), spelled)
                self.assertEqual(self.text("folder", 3), expected)


class DriveRootRefusal(OperationsCase):
    """A disposable sandbox of its own: were a root not refused, its whole C: would go."""

    def test_drive_roots_are_refused(self):
        sentinels = [self.write(self.path("sentinel.txt")), self.write(self.path("ops", "sentinel.txt")),
                     self.write(self.path("deep", "er", "sentinel.txt"))]
        # Nothing on C: may lead elsewhere, or a failure here would reach outside the sandbox.
        for folder, dirs, files in os.walk(self.sb.drive_c):
            for name in dirs + files:
                self.assertFalse(os.path.islink(os.path.join(folder, name)), os.path.join(folder, name))
        # The driver's current directory is C:\ops, so "\" and "C:" are on the sandbox's C: too.
        for path in ("C:", "C:\\", "c:\\", "  C:\\", "   C:", "\\", "  \\", "\\\\?\\C:\\", "\\\\.\\C:\\"):
            with self.subTest(path=path):
                self.assertEqual(self.op("tree", arg(path))["result"], "0")
                for sentinel in sentinels:
                    self.assertTrue(os.path.exists(sentinel), sentinel)
                self.assertTrue(os.path.isdir(self.path("windows", "system32")))

    def test_root_spellings_on_a_drive_full_of_files(self):
        # Every way Windows accepts of writing the root of D:, a scratch drive of the sandbox. The
        # driver runs from D:\tools, so relative paths climb to that root too.
        drive = self.sb.scratch_drive("d")
        for rel in ("keep.txt", "Program Files/OrvellePC/Tandril/Tandril.exe", "deep/er/keep.txt", "tools/keep.txt"):
            self.write(os.path.join(drive, rel), b"must stay")
        shutil.copy(os.path.join(self.sb.bin, "opsdriver.exe"), os.path.join(drive, "tools"))
        everything = self.remaining(drive)
        spellings = ["D:", "D:\\", "  D:\\", "D:\\\\", "D:/", "D:\\.", "D:\\..", "D:\\deep\\..",
                     "D:\\deep\\er\\..\\..\\..", "D:/./", "D:\\.\\.", "D:\\ ", "\\", "\\.", ".", "..",
                     "..\\..\\..", "tools\\..", "\\\\?\\D:\\", "\\\\.\\D:\\"]
        for path in spellings:
            with self.subTest(path=path):
                out = self.sb.wine("D:\\tools\\opsdriver.exe", "tree", arg(path))
                self.assertEqual(parse_lines(out)["result"], "0")
                self.assertEqual(self.remaining(drive), everything)

        # Fully qualified paths with "." or ".." inside that stay below the root still name a folder.
        for path, gone in (("D:\\deep\\..\\deep\\er", "deep/er"), ("D:/Program Files/OrvellePC/./Tandril",
                                                                    "Program Files/OrvellePC/Tandril")):
            with self.subTest(path=path):
                out = self.sb.wine("D:\\tools\\opsdriver.exe", "tree", arg(path))
                self.assertEqual(parse_lines(out)["result"], "1")
                self.assertFalse(os.path.exists(os.path.join(drive, gone)))
        self.assertEqual(self.remaining(drive), {"keep.txt", "deep/", "Program Files/", "Program Files/OrvellePC/",
                                                    "tools/", "tools/keep.txt", "tools/opsdriver.exe"})


class ConfigAndClose(OperationsCase):
    runs_on_x86 = True   # window handles of 32 bits, as the shipped worker reads them
    def test_read_config_item(self):
        ini = self.write(self.path("ops", "cfg", "win.lock"),
                         "[传递]\r\n窗口句柄=123456\r\n[其他]\r\nk=v\r\n[长]\r\nexact=%s\r\nlonger=%s\r\n"
                         % ("E" * 10239, "L" * 12000))
        f = self.sb.win(ini)
        missing = self.sb.win(self.path("ops", "cfg", "missing.lock"))
        cases = [
            # (what, file, section, item, default or None, expected)
            ("the handle", f, "传递", "窗口句柄", None, "123456"),
            ("a default is not used when the item exists", f, "传递", "窗口句柄", "d", "123456"),
            ("missing file", missing, "传递", "窗口句柄", None, ""),
            ("missing file with a default", missing, "传递", "窗口句柄", "默认", "默认"),
            ("missing section", f, "无", "窗口句柄", None, ""),
            ("missing section with a default", f, "无", "窗口句柄", "d", "d"),
            ("missing item with a default", f, "传递", "无", "d", "d"),
            ("leading blanks and control bytes are skipped", "  \t\x01" + f, "\x1f 传递", "\r\n窗口句柄", None, "123456"),
            ("the ideographic blank is not skipped", f, "\u3000传递", "窗口句柄", "d", "d"),
            ("an empty section, even with a default", f, " \t", "窗口句柄", "d", ""),
            ("an empty item, even with a default", f, "传递", "", "d", ""),
            ("an empty file name, even with a default", "  ", "传递", "窗口句柄", "d", ""),
            ("a value that fills the buffer", f, "长", "exact", None, "E" * 10239),
            ("a longer value is cut at the buffer", f, "长", "longer", None, "L" * 10239),
        ]
        for what, file, section, item, default, expected in cases:
            with self.subTest(what):
                args = ["config", arg(file), arg(section), arg(item)] + ([] if default is None else [arg(default)])
                self.assertEqual(self.text(*args), gbk(expected))

    def product(self, name, *options):
        folder = self.path("products", name)
        os.makedirs(folder)
        log = os.path.join(folder, "closes.log")
        self.sb.start(self.sb.exe("product"), self.sb.win(folder), self.sb.win(log), *options)
        wait_for("the product in " + name, lambda: os.path.exists(log) and os.path.exists(os.path.join(folder, "win.lock")))
        return folder, log

    def handle_in(self, folder):
        """The window handle that the product wrote into its "win.lock"."""
        with open(os.path.join(folder, "win.lock"), "rb") as f:
            return re.search(rb"=(\d+)", f.read()).group(1).decode()

    def closes(self, log):
        with open(log) as f:
            return f.read().count("WM_CLOSE")

    def test_close_request(self):
        title = "OrvellePC - Tandril V1.0  " + web_address()
        cases = [
            # (what, options, sent)
            ("the exact title", [], True),
            ("one blank instead of two", ["--title", title.replace("  ", " ")], False),
            ("another letter case", ["--title", title.replace("Tandril", "tandril")], False),
            ("a trailing blank", ["--title", title + " "], False),
        ]
        products = [(what, self.product("p%d" % i, *options), sent) for i, (what, options, sent) in enumerate(cases)]
        for what, (folder, log), sent in products:
            with self.subTest(what):
                found = self.op("close", arg(self.sb.win(folder)))
                self.assertEqual(found["sent"], "1" if sent else "0")
                if sent:
                    wait_for("the WM_CLOSE", lambda: self.closes(log) > 0)
        for what, (folder, log), sent in products:
            with self.subTest(what + ", what arrived"):
                self.assertEqual(self.closes(log), 1 if sent else 0)

        with self.subTest("full-width digits after an ideographic blank name the window"):
            folder, log = self.product("fullwidth")
            lock = os.path.join(folder, "win.lock")
            wide = "".join(chr(0xFF10 + int(d)) for d in self.handle_in(folder))
            self.write(lock, "[传递]\r\n窗口句柄=\u3000%s\r\n" % wide)
            self.assertEqual(self.op("close", arg(self.sb.win(folder)))["sent"], "1")
            wait_for("the WM_CLOSE", lambda: self.closes(log) == 1)

        with self.subTest("no win.lock"):
            folder = self.path("products", "none")
            os.makedirs(folder)
            self.assertEqual(self.op("close", arg(self.sb.win(folder)))["sent"], "0")

        with self.subTest("a hung window"):
            folder, log = self.product("hung", "--hang")
            started = time.monotonic()
            self.assertEqual(self.text("title", self.handle_in(folder)), b"")
            self.assertEqual(self.op("close", arg(self.sb.win(folder)), timeout=120)["sent"], "0")
            self.assertLess(time.monotonic() - started, 60, "the caller must not wait on the hung window")

    def test_windows_that_lie_about_their_title_length(self):
        # The handle comes from a file and may name any window, which may answer anything. The
        # title ends where the window stopped copying, and the heap around it stays whole.
        title = ("OrvellePC - Tandril V1.0  " + web_address()).encode()
        cases = [
            # (what, the length claimed, the titles it may give)
            ("minus one", "-1", {b""}),
            ("the smallest signed 32-bit length", "-2147483648", {b""}),
            # Wine measures the text itself for a length that is not negative, so the claim never
            # arrives there; Windows hands it on, and then it counts as no title.
            ("the largest signed 32-bit length", "2147483647", {b"", title}),
            ("shorter than the title", "5", {b"Orvel"}),
        ]
        products = [(what, self.product("liar%d" % i, "--length", claimed), titles)
                    for i, (what, claimed, titles) in enumerate(cases)]
        for what, (folder, log), titles in products:
            with self.subTest(what):
                found = self.op("title", self.handle_in(folder))
                self.assertIn(text_of(found["text"]), titles)
                self.assertEqual(found["heap"], "1")
                sent = self.op("close", arg(self.sb.win(folder)))["sent"]
                self.assertEqual(sent, "1" if text_of(found["text"]) == title else "0")
                wait_for("what was sent to arrive", lambda: self.closes(log) == int(sent))


if __name__ == "__main__":
    unittest.main()
