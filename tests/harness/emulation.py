"""The x86 build as shipped: 32-bit programs under Wine's 32-bit side, emulated by qemu-user.

The kernel of these machines runs no i386 code, so every Wine command of an x86 test runs inside a
private user and mount namespace whose own binfmt_misc hands i386 ELF files to qemu-i386 (kernels
6.7 and later give each user namespace a binfmt_misc of its own). Nothing outside the namespace
changes. The 64-bit side of Wine (wine64, wineserver64, reg.exe) keeps running natively in there,
and wine64 hands a 32-bit program on to Wine's i386 loader by itself.
"""
import os
import re
import shlex
import shutil
import subprocess

from sandbox import Architecture

WINE32 = "/usr/lib/wine/wine"
QEMU_MINIMUM = (8, 1)   # older ones take a minute to start each 32-bit process

# i386 executables and shared objects; the F flag opens the emulator now, so it is found from any
# mount namespace and needs no loader of its own.
I386_ELF = (r"\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00",
            r"\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff")
ENTER = ("mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc && "
         "printf '%%s' %s > /proc/sys/fs/binfmt_misc/register && exec \"$@\"")

_availability = None


def find_qemu():
    """qemu-i386 from QEMU_I386, else from PATH (the static build first)."""
    named = os.environ.get("QEMU_I386")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("qemu-i386-static") or shutil.which("qemu-i386")


def qemu_version(qemu):
    out = subprocess.run([qemu, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=30).stdout.decode(errors="replace")
    found = re.search(r"version (\d+)\.(\d+)", out)
    return (int(found.group(1)), int(found.group(2))) if found else None


class X86Architecture(Architecture):
    registry_view = 32   # the 32-bit programs' HKLM\SOFTWARE is Wow6432Node in the 64-bit view

    def __init__(self):
        super().__init__("x86")
        self.qemu = find_qemu()

    def enter(self, args):
        rule = ":qemu-i386:M::%s:%s:%s:F" % (I386_ELF[0], I386_ELF[1], self.qemu)
        return ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private",
                "sh", "-c", ENTER % shlex.quote(rule), "sh"] + list(args)

    def available(self):
        """(True, "") when 32-bit Wine programs run here, else (False, why not); asked once."""
        global _availability
        if _availability is None:
            _availability = self._try()
        return _availability

    def _try(self):
        if not os.access(WINE32, os.X_OK):
            return False, "Wine's 32-bit side (wine32:i386) is not installed"
        if not self.qemu:
            return False, ("QEMU_I386 names no program" if os.environ.get("QEMU_I386")
                           else "qemu-i386 (qemu-user) is not installed")
        version = qemu_version(self.qemu)
        if version is None or version < QEMU_MINIMUM:
            return False, "%s is version %s; 32-bit processes need qemu-user %d.%d or newer to start in time" % (
                self.qemu, ".".join(map(str, version)) if version else "unknown", *QEMU_MINIMUM)
        if not shutil.which("unshare"):
            return False, "unshare (util-linux) is missing"
        try:
            proc = subprocess.run(self.command([WINE32, "--version"]), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
        except subprocess.TimeoutExpired:
            return False, "Wine's 32-bit loader did not answer under qemu-i386 within 120 s"
        if proc.returncode != 0 or not proc.stdout.startswith(b"wine-"):
            said = (proc.stderr or proc.stdout).decode(errors="replace").strip().splitlines()
            return False, "no i386 emulation in a private namespace (kernel %s): %s" % (
                os.uname().release, said[-1] if said else "exit code %d" % proc.returncode)
        return True, ""


if __name__ == "__main__":
    # tools/test prints this before the x86 tests, so a skip is never silent.
    usable, why = X86Architecture().available()
    print("x86 scenarios: run under 32-bit Wine on qemu-i386" if usable else "x86 scenarios: SKIPPED: " + why)
