"""The two executables as files, as the build leaves them: their format, imports and resources,
their texts in code page 936, and the worker that the launcher carries. Reads files only."""
import os
import struct
import unittest

BUILD_DIR = os.environ.get("TEST_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "x64"))
ARCH = os.environ.get("TEST_ARCH", "x64")

MACHINE = {"x86": (0x14C, 0x10B), "x64": (0x8664, 0x20B)}   # COFF machine, optional-header magic
SUBSYSTEM_GUI = 2
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "msvcrt.dll"}
VERSION_STRINGS = {
    "launcher": {"FileVersion": "1.0.0.0", "ProductVersion": "1.0.0.0", "FileDescription": "OrvellePC",
                 "ProductName": "QV卸载程序", "CompanyName": "Orvelle", "Comments": "OrvellePC"},
    "worker": {"FileVersion": "1.0.0.0", "ProductVersion": "1.0.0.0", "FileDescription": "OrvellePC",
               "ProductName": "卸载程序", "CompanyName": "Orvelle", "Comments": "OrvellePC"},
}
TEXTS = {
    "launcher": ["软件卸载", "确认", "取消", "是否确认卸载 Tandril V1.0", "qvUninstall.tem", "qvUninstall.exe"],
    "worker": ["卸载", "正在删除按安装目录...", "正在删除快捷方式...", "正在删除按注册项...",
               "OrvellePC - TandrilV1.0 卸载完成", "注册信息错误，可能被安全软件删除了注册信息，卸载终止",
               "信息：", "传递", "窗口句柄", "qvUninstall.tem"],
}


class PeFile:
    """Just enough of the PE format: headers, sections, imports and the resource tree."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        assert d[:2] == b"MZ", "no MZ header"
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        assert d[pe:pe + 4] == b"PE\0\0", "no PE signature"
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", d, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", d, optional)[0]
        self.subsystem = struct.unpack_from("<H", d, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        count = struct.unpack_from("<I", d, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", d, directories + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), va, max(vsize, rawsize), rawptr, rawsize))

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size and rva - va < rawsize:
                return rawptr + rva - va
        raise ValueError("RVA %#x outside the file" % rva)

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)]

    def imported_dlls(self):
        rva, _ = self.directories[1]
        dlls, at = [], self.offset(rva)
        while True:
            lookup, _, _, name, thunk = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name or thunk):
                return dlls
            dlls.append(self.cstring(name).decode().lower())
            at += 20

    def resources(self):
        """Every resource as {(type, name, language): bytes}; names are ids or strings."""
        rva, _ = self.directories[2]
        if not rva:
            return {}
        base = self.offset(rva)
        found = {}

        def entries(at):
            named, ids = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if name & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                    start = base + (name & 0x7FFFFFFF) + 2
                    name = self.data[start:start + 2 * length].decode("utf-16-le")
                yield name, target

        for kind, level1 in entries(0):
            for name, level2 in entries(level1 & 0x7FFFFFFF):
                for language, leaf in entries(level2 & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    at = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[at:at + size]
        return found


def version_info(block):
    """The fixed numbers and the strings of a VS_VERSIONINFO: (fixed, {table: {key: value}})."""
    def node(at):
        length, value_length, is_text = struct.unpack_from("<HHH", block, at)
        key_end = at + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        children_at = (value_at + value_size + 3) & ~3
        return key, block[value_at:value_at + value_size], children_at, at + length

    def children(start, end):
        at = start
        while at < end:
            item = node(at)
            yield item
            at = (item[3] + 3) & ~3

    key, fixed, kids, end = node(0)
    assert key == "VS_VERSION_INFO"
    tables = {}
    for name, _, inner, inner_end in children(kids, end):
        if name != "StringFileInfo":
            continue
        for table, _, strings_at, table_end in children(inner, inner_end):
            tables[table] = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in children(strings_at, table_end)}
    return struct.unpack("<13I", fixed), tables


class Executables(unittest.TestCase):
    runs_on_x86 = True   # the shipped x86 build above all; reading files needs no 32-bit Wine
    @classmethod
    def setUpClass(cls):
        bin_dir = os.path.join(BUILD_DIR, "bin")
        cls.pe = {name: PeFile(os.path.join(bin_dir, name + ".exe")) for name in ("launcher", "worker")}

    def test_format_and_imports(self):
        machine, magic = MACHINE[ARCH]
        for name, pe in self.pe.items():
            with self.subTest(program=name):
                self.assertEqual((pe.machine, pe.magic), (machine, magic))
                self.assertEqual(pe.subsystem, SUBSYSTEM_GUI)
                self.assertFalse(pe.characteristics & 0x2000, "an executable, not a DLL")
                dlls = pe.imported_dlls()
                self.assertIn("kernel32.dll", dlls)
                self.assertLessEqual(set(dlls), SYSTEM_DLLS)

    def test_icon_and_version_resources(self):
        group_names = {"launcher": 129, "worker": "DEFAULT_ICON"}
        for name, pe in self.pe.items():
            with self.subTest(program=name):
                resources = pe.resources()
                kinds = {kind for kind, _, _ in resources}
                self.assertNotIn(RT_MANIFEST, kinds)
                groups = [(n, data) for (kind, n, _), data in resources.items() if kind == RT_GROUP_ICON]
                self.assertEqual(groups[0][0], group_names[name])
                if name == "launcher":
                    self.assertEqual(len(groups), 1, "the launcher's only icon group")
                reserved, kind, count = struct.unpack_from("<HHH", groups[0][1])
                self.assertEqual((reserved, kind, count), (0, 1, 1), "one image")
                width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", groups[0][1], 6)
                self.assertEqual((width, height, bits), (32, 32, 32))
                image = [data for (k, n, _), data in resources.items() if k == RT_ICON and n == icon_id]
                self.assertEqual(len(image), 1)
                self.assertEqual(len(image[0]), size)
                header = struct.unpack_from("<IiiHH", image[0])
                self.assertEqual(header, (40, 32, 64, 1, 32), "a 32 x 32 image of 32 bits a pixel")

                versions = [data for (k, _, _), data in resources.items() if k == RT_VERSION]
                self.assertEqual(len(versions), 1)
                fixed, tables = version_info(versions[0])
                signature, _, file_ms, file_ls, product_ms, product_ls = fixed[:6]
                file_type = fixed[9]
                self.assertEqual(signature, 0xFEEF04BD)
                self.assertEqual((file_ms, file_ls, product_ms, product_ls), (0x10000, 0, 0x10000, 0))
                self.assertEqual(file_type, 1, "VFT_APP")
                self.assertEqual(tables, {"080404B0": VERSION_STRINGS[name]})

    def test_texts_are_stored_in_code_page_936(self):
        for name, pe in self.pe.items():
            for text in TEXTS[name]:
                with self.subTest(program=name, text=text):
                    self.assertIn(text.encode("gbk") + b"\0", pe.data)
                    if not text.isascii():
                        self.assertNotIn(text.encode("utf-8"), pe.data)

    def test_launcher_carries_the_worker_unchanged(self):
        worker, launcher = self.pe["worker"].data, self.pe["launcher"].data
        byte_set = struct.pack("<II", 1, len(worker)) + worker
        at = launcher.find(byte_set)
        self.assertGreaterEqual(at, 0, "the worker, with the dimension count 1 and its length in front")
        self.assertEqual(launcher.find(byte_set, at + 1), -1)
        self.assertEqual(at % 4, 0, "the two words are aligned")
        # The embedded bytes lie in the launcher's read-only data.
        pe = self.pe["launcher"]
        holder = [s for s in pe.sections if s[3] <= at and at + len(byte_set) <= s[3] + s[4]]
        self.assertEqual([s[0] for s in holder], [".rdata"])


if __name__ == "__main__":
    unittest.main()
