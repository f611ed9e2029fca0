"""A private Windows for one test: its own Wine prefix, home folder and X display.

Nothing a sandbox does reaches the real home, the real temporary folder, the machine's files or
another sandbox: HOME and the XDG folders point into the sandbox, the prefix's home-folder links
are replaced by real folders, no drive leads out of the prefix (Wine's Z: is the machine's root),
the programs run from a copy on drive C, and every process it starts (Xvfb, wineserver, the
programs) ends with it. One way out stays: Wine's own spelling \\\\?\\unix\\PATH names any Unix
path. Nothing of this system produces it; a test must never hand it to a program.

The prefix is made once per build directory and architecture ("base") and copied for each
sandbox, since creating one costs seconds and copying one well under two.
"""
import contextlib
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

WINE64 = "/usr/lib/wine/wine64"
WINESERVER64 = "/usr/lib/wine/wineserver64"
SCREEN = (1024, 768)
USER_LINKS = ["Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos",
              "AppData/Roaming/Microsoft/Windows/Templates"]
TEST_DIR = "tandril-test"   # on drive C: the programs under test (bin) and the harness's own files
# The locales that tools/setup generates, and the ANSI code page (as Python names it) that each gives
# Wine; the programs' own is 936.
CODE_PAGES = {"zh_CN.UTF-8": "gbk", "en_US.UTF-8": "cp1252", "ja_JP.UTF-8": "cp932", "ko_KR.UTF-8": "cp949",
              "ru_RU.UTF-8": "cp1251", "hi_IN.UTF-8": "utf-8"}
DEFAULT_LOCALE = "zh_CN.UTF-8"
EXPLORER = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
PORTS = ["%s%d" % (kind, n) for kind in ("com", "lpt") for n in range(1, 257)]   # every name Wine gives a port


class Timeout(AssertionError):
    pass


def wait_for(what, check, timeout=60.0, interval=0.1):
    """Polls `check` until it returns something true, and returns that; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("timed out waiting for " + what)
        time.sleep(interval)


def parse_lines(text):
    """'key=value' lines into a dict; repeated keys ('child', 'button') collect into lists."""
    result = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if not sep:
            continue
        if key in ("child", "button"):
            result.setdefault(key, []).append(value)
        else:
            result[key] = value
    return result


# Every Wine process starts without address randomization. Debian's Wine has no preloader: its
# loader is fixed at 0x7d000000 and the process's heap begins after it at a random offset; when the
# heap has grown across 0x7ffe0000 before Wine maps the page Windows keeps there (the shared user
# data), the start fails with "failed to map the shared user data", before any program code runs,
# about once in 5,000 starts. Unrandomized, the heap begins right after the loader, tens of
# megabytes below that page. The setting is inherited by every process started from there on (the
# wineserver, the programs' children, the 32-bit side under qemu-i386), and the programs run the same.
STEADY_START = ["setarch", "x86_64", "--addr-no-randomize"]


class Architecture:
    """How programs of one build run: the x64 build natively under wine64; the x86 build needs
    Wine's 32-bit side, which `emulation.py` provides inside a private namespace."""

    registry_view = None   # the 64-bit view, where wine64's reg.exe writes by default

    def __init__(self, name):
        self.name = name

    def command(self, args):
        """The command line that starts a Wine command `args` (wine64, wineserver, ...): the one
        place through which the harness, the demonstration and the benchmark start every one."""
        return STEADY_START + self.enter(args)

    def enter(self, args):
        return list(args)

    def available(self):
        return True, ""


def architecture(name):
    if name == "x86":
        from emulation import X86Architecture
        return X86Architecture()
    return Architecture(name)


class Sandbox:
    def __init__(self, build_dir, arch="x64", name="test", display=None, locale=DEFAULT_LOCALE):
        """`display`: an existing X display to run on (a person watching) instead of a private Xvfb.
        `locale`: the LC_ALL that Wine takes its ANSI code page from (one of CODE_PAGES)."""
        self.build_dir = os.path.abspath(build_dir)
        self.arch = architecture(arch) if isinstance(arch, str) else arch
        self.name = name
        self._procs = []
        self._runs = []
        self.messages = None
        self._xvfb = None
        self.display = display
        self.locale = locale
        self.encoding = CODE_PAGES[locale]
        self._desktop = self._programs = None
        self.shares = {}   # folder -> the Windows path of its share, for win()

    # --- set-up and clean-up -------------------------------------------------------------
    def __enter__(self):
        root = os.path.join(self.build_dir, "sandboxes")
        os.makedirs(root, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix=self.name + "-", dir=root)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        base = ensure_base_prefix(self.build_dir, self.arch)
        self.prefix = os.path.join(self.root, "prefix")
        subprocess.run(["cp", "-a", base, self.prefix], check=True)
        seal_drives(self.prefix)   # again, in case the base was made before drives were sealed
        self.drives = {"C": self.drive_c}
        self.user_dir = os.path.join(self.drive_c, "users", os.environ.get("USER") or _user())
        # The programs run from drive C: with no drive on the build's folder, a program started by
        # its Unix path would have a current directory outside every drive.
        self.bin = os.path.join(self.test_dir, "bin")
        shutil.copytree(os.path.join(self.build_dir, "bin"), self.bin,
                        ignore=lambda folder, names: [n for n in names if not n.endswith((".exe", ".dll"))])
        if not self.display:
            self._start_xvfb()
        self.env = sandbox_env(self.home, self.prefix, self.display, self.locale)
        # A pipe would never reach its end: the system processes that a program starts keep it.
        self.messages = open(os.path.join(self.root, "wine-messages.log"), "ab")
        # One wineserver for the whole test keeps every start fast and every process in one place.
        self._spawn([WINESERVER64, "-p"], wait=True)
        return self

    def __exit__(self, *exc):
        for proc in self._procs:
            with contextlib.suppress(Exception):
                proc.stdin and proc.stdin.close()
        with contextlib.suppress(Exception):
            subprocess.run(self.arch.command([WINESERVER64, "-k"]), env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for proc in self._procs:
            if proc.poll() is None:
                with contextlib.suppress(Exception):
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(timeout=10)
        for proc in self._procs:
            with contextlib.suppress(Exception):
                proc.stdout and proc.stdout.close()
        if self.messages:
            self.messages.close()
        if self._xvfb:
            self._xvfb.terminate()
            with contextlib.suppress(Exception):
                self._xvfb.wait(timeout=10)
        if not os.environ.get("KEEP_SANDBOX"):
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def _start_xvfb(self):
        read, write = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    # --- paths ------------------------------------------------------------------------------
    @property
    def drive_c(self):
        return os.path.join(self.prefix, "drive_c")

    @property
    def test_dir(self):
        """C:\\tandril-test: the programs (bin) and what the harness itself puts on drive C."""
        return os.path.join(self.drive_c, TEST_DIR)

    @property
    def temp_dir(self):
        return os.path.join(self.user_dir, "Temp")

    @property
    def desktop_dir(self):
        return self._desktop or os.path.join(self.user_dir, "Desktop")

    def move_desktop(self, folder, spelled=None):
        """Makes `folder`, on a drive or share of the sandbox, the user's desktop folder, as moving
        it in Explorer would: every program started from now on finds it there. `spelled` is the
        path as the registry holds it, if not the folder's plain Windows path."""
        self._desktop = self._move_user_folder("Desktop", folder, spelled)

    def move_programs(self, folder, spelled=None):
        """The same for the start menu's programs folder (CSIDL_PROGRAMS)."""
        self._programs = self._move_user_folder("Programs", folder, spelled)

    def _move_user_folder(self, value, folder, spelled):
        os.makedirs(folder, exist_ok=True)
        path = spelled or self.win(folder)
        assert path.rstrip("\\") == self.win(folder), "%s is not the path of %s" % (path, folder)
        self.reg_add(EXPLORER + "User Shell Folders", value, path, kind="REG_EXPAND_SZ")
        self.reg_add(EXPLORER + "Shell Folders", value, path)
        return folder

    @property
    def programs_dir(self):
        return self._programs or os.path.join(self.user_dir, "AppData", "Roaming", "Microsoft", "Windows",
                                              "Start Menu", "Programs")

    def win(self, path):
        """The Windows path of a Unix path on one of the sandbox's drives or shares; anything else
        is refused, since nothing of the sandbox reaches it."""
        path = os.path.abspath(path)
        roots = [(letter + ":\\", folder) for letter, folder in self.drives.items()]
        roots += [(root + "\\", folder) for folder, root in self.shares.items()]
        for root, folder in roots:
            rel = os.path.relpath(path, folder)
            if rel != ".." and not rel.startswith(".." + os.sep):
                return root + ("" if rel == "." else rel.replace("/", "\\"))
        raise ValueError("%s is on no drive or share of the sandbox" % path)

    def exe(self, name):
        """The Windows path of one of the build's programs, as copied onto drive C."""
        return self.win(os.path.join(self.bin, name + ".exe"))

    def scratch_drive(self, letter):
        """A drive of the test's own: an empty folder inside the sandbox (outside drive C) that
        the programs reach as LETTER:. Returns the folder. Paths on it work at any time; Windows
        lists it among its drives (GetLogicalDriveStrings) only when it is made before the
        sandbox's first program, since Wine's mount manager reads the drives once, as it starts."""
        letter = letter.upper()
        folder = os.path.join(self.prefix, "drive_" + letter.lower())
        os.makedirs(folder)
        os.symlink(os.path.join("..", os.path.basename(folder)),
                   os.path.join(self.prefix, "dosdevices", letter.lower() + ":"))
        self.drives[letter] = folder
        return folder

    def network_share(self, server, share):
        """A share of the test's own: an empty folder inside the sandbox that the programs reach as
        \\\\SERVER\\SHARE. Wine looks for it as dosdevices/unc/SERVER/SHARE, by the names' Unicode
        spelling (UTF-8 on disk) and in any letter case, so any character of a name works. Returns
        the folder."""
        folder = os.path.join(self.root, "shares", server, share)
        os.makedirs(folder)
        servers = os.path.join(self.prefix, "dosdevices", "unc", server)
        os.makedirs(servers, exist_ok=True)
        os.symlink(folder, os.path.join(servers, share))
        self.shares[folder] = "\\\\%s\\%s" % (server, share)
        return folder

    # --- processes --------------------------------------------------------------------------
    def _spawn(self, args, wait=False, **kw):
        proc = subprocess.Popen(self.arch.command(args), env=getattr(self, "env", None), start_new_session=True,
                                stdin=subprocess.PIPE, **kw)
        self._procs.append(proc)
        if wait:
            proc.wait(timeout=120)
        return proc

    def start(self, *args, cwd=None, stderr=None):
        """Starts a Windows program and returns at once; its stdout is captured as GBK text, and
        Wine's messages go to `stderr` (a file) or the sandbox's message log. Its current directory
        is C:\\ unless `cwd` (a folder on a drive of the sandbox) says otherwise."""
        return self._spawn([WINE64] + [str(a) for a in args], cwd=cwd or self.drive_c,
                           stdout=subprocess.PIPE, stderr=stderr or self.messages)

    def recent_messages(self, size=4000):
        """The end of the sandbox's message log: Wine's errors from every program it ran."""
        self.messages.flush()
        with open(self.messages.name, "rb") as f:
            f.seek(max(0, os.path.getsize(self.messages.name) - size))
            return f.read().decode("utf-8", "replace")

    def end_programs(self):
        """Ends every process of the sandbox's Windows, as a restart would; a new wineserver then
        waits for the next program."""
        subprocess.run(self.arch.command([WINESERVER64, "-k"]), env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._spawn([WINESERVER64, "-p"], wait=True)

    def wine(self, *args, timeout=120, cwd=None):
        proc = self.start(*args, cwd=cwd)
        out, _ = proc.communicate(timeout=timeout)
        return out.decode("gbk", "replace")

    def probe(self, *args):
        return parse_lines(self.wine(self.exe("probe"), *args))

    def run_program(self, program, *args, cwd=None):
        """Starts a program through the probe (no inherited handles); returns a handle whose
        `exit_code()` waits for the exact 32-bit exit code."""
        run = ProgramRun(self.start(self.exe("probe"), "run", program, *args, cwd=cwd), program)
        self._runs.append(run)
        return run

    def scene(self):
        """What Windows holds now, for the report of a wait that failed: the top-level windows,
        the processes and what each program run has reported so far."""
        try:
            text = self.wine(self.exe("probe"), "scene", timeout=60)
        except Exception as e:   # the report must not hide the failure it explains
            text = "probe scene failed: %r\n" % e
        text += "".join("run %s: %r\n" % (run.program, run.report()) for run in self._runs)
        return text + "Wine's recent messages:\n" + self.recent_messages()

    def watch(self, image):
        """Waits in the background for a process of this image name to end."""
        return ProgramRun(self.start(self.exe("probe"), "watch", image))

    def program_text(self, text):
        """A text of the programs (code page 936) as an argument of the probe. In another code page
        the command line would spell it "?", so it goes as its GBK bytes in hex, which the probe
        uses as the programs use theirs (FindWindowA reads both through the same code page)."""
        return text if self.encoding == "gbk" else "hex:" + text.encode("gbk").hex()

    def shown(self, text):
        """A text of the programs as a window hands it back to the probe, printed as the probe
        prints a box's text (line breaks as \\r and \\n). In 936 and 1252 that is the text itself;
        in 932 the byte pairs of a Chinese text that mean nothing there come back changed."""
        if self.encoding == "gbk":
            return text.replace("\r", "\\r").replace("\n", "\\n")
        return self.probe("shown", self.program_text(text))["text"]

    def window(self, title):
        return self.probe("window", self.program_text(title))

    def msgbox(self, caption):
        return self.probe("msgbox", self.program_text(caption))

    def wait_on_screen(self, what, check, timeout):
        """wait_for, whose failure also says what Windows held at that moment."""
        try:
            return wait_for(what, check, timeout)
        except Timeout as e:
            raise Timeout("%s\n%s" % (e, self.scene())) from None

    def wait_window(self, title, timeout=60, visible=None):
        def found():
            w = self.window(title)
            if w.get("found") != "1":
                return None
            if visible is not None and (w.get("visible") == "1") != visible:
                return None
            return w
        return self.wait_on_screen("window " + title, found, timeout)

    def wait_msgbox(self, caption, timeout=60):
        """Waits for the box to show: it exists before its texts are in place, and shows after."""
        return self.wait_on_screen("message box " + caption,
                                   lambda: (lambda b: b if b.get("found") == "1" and b.get("visible") == "1" else None)(
                                       self.msgbox(caption)), timeout)

    def wait_gone(self, title, timeout=60, box=False):
        look = self.msgbox if box else self.window
        self.wait_on_screen(title + " to go", lambda: look(title).get("found") == "0", timeout)

    # --- registry ---------------------------------------------------------------------------
    def reg(self, *args, allowed=(0,)):
        """Runs Wine's reg; returns its exit code and output. Any exit code outside `allowed`
        fails with what reg said, so that a registry fixture never goes missing unnoticed."""
        with tempfile.TemporaryFile() as err:
            proc = self.start("reg", *args, stderr=err)
            out, _ = proc.communicate(timeout=120)
            if proc.returncode not in allowed:
                err.seek(0)
                raise AssertionError("reg %s: exit code %d, output %r, messages %r" % (
                    " ".join(args), proc.returncode, out.decode("gbk", "replace"),
                    err.read().decode("utf-8", "replace")))
        return proc.returncode, out.decode("gbk", "replace")

    def reg_add(self, key, value, data, kind="REG_SZ", view=None):
        args = ["add", key, "/v", value, "/t", kind, "/d", data, "/f"]
        if view:
            args.append("/reg:%d" % view)
        self.reg(*args)

    def reg_key_exists(self, key, view=None):
        """reg answers 1 for a key that is not there."""
        args = ["query", key] + (["/reg:%d" % view] if view else [])
        return self.reg(*args, allowed=(0, 1))[0] == 0

    # --- input and screen -------------------------------------------------------------------
    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                              stdout=subprocess.PIPE, timeout=30).stdout.decode()

    def desktop(self):
        out = wait_for("the Wine desktop", lambda: subprocess.run(
            ["xdotool", "search", "--name", "Wine desktop"], env=self.env, stdout=subprocess.PIPE).stdout.split())
        return out[0].decode()

    def key(self, *keys):
        desktop = self.desktop()
        self.xdotool("windowfocus", "--sync", desktop)
        self.xdotool("key", "--clearmodifiers", *keys)

    def click(self, x, y):
        """A real left click at a screen position (the virtual desktop covers the whole screen)."""
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", "1")

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=60)
        return path


class ProgramRun:
    """The probe's report on one program. A program that the watched one starts in turn inherits
    the report's pipe (Wine passes it on whatever the handle inheritance says), so the report is
    read up to the line wanted, never to the end of the pipe."""

    def __init__(self, proc, program=""):
        self.proc = proc
        self.program = program
        self._text = b""
        self._out = None

    def report(self):
        """What the probe has reported so far, read without waiting."""
        fd = self.proc.stdout.fileno()
        while self._out is None and select.select([fd], [], [], 0)[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            self._text += chunk
        return self._text.decode("gbk", "replace")

    def wait_line(self, key, timeout=120):
        """Reads the report until a line "key=..." has arrived; returns its value."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            found = parse_lines(self._text.decode("gbk", "replace").rpartition("\n")[0])
            if key in found:
                return found[key]
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout("the probe's %s= line: %r" % (key, self._text))
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 4096)
                if not chunk:
                    found = parse_lines(self._text.decode("gbk", "replace"))
                    if key in found:
                        return found[key]
                    raise AssertionError("program did not run: %r" % self._text)
                self._text += chunk

    def exit_code(self, timeout=120):
        if self._out is None:
            self.wait_line("exit", timeout)
            self._out = parse_lines(self._text.decode("gbk", "replace"))
        return int(self._out["exit"])

    def running(self):
        return self.proc.poll() is None


def _user():
    import pwd
    return pwd.getpwuid(os.getuid()).pw_name


def sandbox_env(home, prefix, display, locale=DEFAULT_LOCALE):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "XDG_", "LC_", "LANG"))}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, ".run"),
        "WINEPREFIX": prefix,
        "WINELOADER": WINE64,
        "WINESERVER": WINESERVER64,
        "WINEDEBUG": "-all,err+all",   # errors only: a failing test reports them
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "LC_ALL": locale,
        "DISPLAY": display,
        "TMPDIR": os.path.join(home, ".tmp"),
    })
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
        os.makedirs(env[key], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    return env


def ensure_base_prefix(build_dir, arch):
    """Creates the architecture's base prefix once per build directory (safe under ctest -j)."""
    base = os.path.join(build_dir, "wine", "base")
    done = base + ".done"
    os.makedirs(os.path.dirname(base), exist_ok=True)
    with open(base + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(done):
            return base
        shutil.rmtree(base, ignore_errors=True)
        home = os.path.join(build_dir, "wine", "base-home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        env = sandbox_env(home, base, os.environ.get("DISPLAY", ":0"))
        env.pop("DISPLAY")
        run = lambda *a: subprocess.run(arch.command(list(a)), env=env, check=True, timeout=600,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run(WINE64, "wineboot", "--init")
        # Every program of the prefix shares one virtual desktop of the screen's size: Wine then
        # draws real frames and title bars, and windows can be clicked where Windows puts them.
        run(WINE64, "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", "Default", "/f")
        run(WINE64, "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default",
            "/d", "%dx%d" % SCREEN, "/f")
        run(WINESERVER64, "-w")
        user_dir = os.path.join(base, "drive_c", "users", _user())
        for link in USER_LINKS:
            path = os.path.join(user_dir, link)
            if os.path.islink(path):
                os.unlink(path)
                os.makedirs(path)
        seal_drives(base)
        open(done, "w").close()
        return base


def seal_drives(prefix):
    """Leaves no DOS device of the prefix leading out of it. Wine links Z: to the machine's root,
    so one bad path would reach the machine's own files; that link goes. Wine's mount manager links
    each serial and parallel port it finds (com1 -> /dev/ttyS0) anew whenever it starts, and
    Windows reads a file named "com1" in any folder as that port; a folder in the place of every
    port's link makes its link fail, so those names lead to an empty folder of the prefix."""
    devices = os.path.join(prefix, "dosdevices")
    inside = os.path.realpath(prefix) + os.sep
    for name in os.listdir(devices):
        path = os.path.join(devices, name)
        if os.path.islink(path) and not os.path.realpath(path).startswith(inside):
            os.unlink(path)
    for name in PORTS:
        os.makedirs(os.path.join(devices, name), exist_ok=True)
