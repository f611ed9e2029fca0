"""An installed "Tandril V1.0" inside a sandbox, made the way its installer would leave it: the
uninstall entry, the installation directory with files and folders, the start-menu folder with
its shortcut, the desktop shortcut, and the product running with its "win.lock"."""
import os
import re
import shutil

from sandbox import wait_for

UNINSTALL_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvek_vun"
COMPLETION = "OrvellePC - TandrilV1.0 卸载完成"
REGISTRY_DAMAGE = "注册信息错误，可能被安全软件删除了注册信息，卸载终止"
LEFTOVER_HEADER = "以下内容未能删除，请手动删除："
TITLE_START = "OrvellePC - Tandril V1.0"


def web_address(sandbox):
    """The web address this build put at the end of the product's window title."""
    with open(os.path.join(sandbox.build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^PRODUCT_WEB_ADDRESS:\w+=(.*)$", f.read(), re.M).group(1)


def product_window_title(sandbox):
    return TITLE_START + "  " + web_address(sandbox)


def place_worker(sandbox):
    """The worker where the launcher leaves it, "qvUninstall.exe" in the temporary folder; its
    Windows path."""
    path = os.path.join(sandbox.temp_dir, "qvUninstall.exe")
    os.makedirs(sandbox.temp_dir, exist_ok=True)
    shutil.copyfile(os.path.join(sandbox.bin, "worker.exe"), path)
    return sandbox.win(path)


class InstalledProduct:
    def __init__(self, sandbox, install_dir, run_path):
        self.sandbox = sandbox
        self.install_dir = install_dir
        self.run_path = run_path
        self.start_menu_dir = os.path.join(sandbox.programs_dir, "OrvellePC", "Tandril")
        self.family_dir = os.path.dirname(self.start_menu_dir)
        self.shortcut = os.path.join(sandbox.desktop_dir, "Tandril.lnk")
        self.close_log = os.path.join(sandbox.test_dir, "product-closes.log")
        self.product = None

    def close_requests(self):
        if not os.path.exists(self.close_log):
            return 0
        with open(self.close_log) as f:
            return f.read().count("WM_CLOSE")

    def key_exists(self):
        return self.sandbox.reg_key_exists(UNINSTALL_KEY, view=self.sandbox.arch.registry_view)

    def tree(self):
        """Everything under the installation directory, relative, folders ending in "/"."""
        found = set()
        for folder, dirs, files in os.walk(self.install_dir):
            rel = os.path.relpath(folder, self.install_dir)
            found.update(os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs)
            found.update(os.path.normpath(os.path.join(rel, f)) for f in files)
        return found

    def leftovers(self):
        """What of the installation is still there, by name."""
        found = []
        for name, path in (("install_dir", self.install_dir), ("start_menu", self.start_menu_dir),
                           ("shortcut", self.shortcut)):
            if os.path.lexists(path):
                found.append(name)
        if self.key_exists():
            found.append("key")
        return found


def program_files(sandbox):
    """The folder that %ProgramFiles% names for a program of this build: a 32-bit program's is
    C:\\Program Files (x86), as on 64-bit Windows."""
    name = "Program Files (x86)" if sandbox.arch.registry_view == 32 else "Program Files"
    return os.path.join(sandbox.drive_c, name)


def other_view(sandbox):
    """The registry view that a worker of this build never looks at: the 64-bit view for the x86
    build, the 32-bit view (HKLM\\SOFTWARE\\Wow6432Node) for the x64 build."""
    return 64 if sandbox.arch.registry_view == 32 else 32


def entry_in_other_view(sandbox):
    return sandbox.reg_key_exists(UNINSTALL_KEY, view=other_view(sandbox))


class OtherViewEntry:
    """An uninstall entry of the same name in the other registry view, naming an installation of
    its own: a worker that reads in the wrong view would uninstall that one, and one that deletes
    in the wrong view would take this entry."""

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.view = other_view(sandbox)
        self.install_dir = os.path.join(sandbox.drive_c, "Other view", "OrvellePC", "Tandril")
        self.files = [os.path.join(self.install_dir, name) for name in ("Tandril.exe", "data", "data/skin.bin")]
        os.makedirs(os.path.join(self.install_dir, "data"))
        for path in (self.files[0], self.files[2]):
            with open(path, "wb") as f:
                f.write(b"MZ other view")
        sandbox.reg_add(UNINSTALL_KEY, "RunPath", sandbox.win(self.install_dir), view=self.view)

    def run_path(self):
        """RunPath as the other view holds it now; None when the entry or value is gone."""
        code, out = self.sandbox.reg("query", UNINSTALL_KEY, "/v", "RunPath", "/reg:%d" % self.view,
                                     allowed=(0, 1))
        found = re.search(r"^\s+RunPath\s+REG_SZ\s+(.*?)\s*$", out, re.M)
        if code == 0 and not found:
            raise AssertionError("reg found the value but printed no RunPath line: %r" % out)
        return found.group(1) if found else None

    def damage(self):
        """What of this entry and its installation is no longer as it was made, by name."""
        damaged = [] if self.run_path() == self.sandbox.win(self.install_dir) else ["RunPath"]
        return damaged + [os.path.relpath(p, self.install_dir) for p in self.files if not os.path.exists(p)]


def short_name(sandbox, folder):
    """The short name that Wine made up for the one entry of `folder` whose name is not 8.3, as the
    ANSI listing hands it over. Nothing stops a folder from bearing it as its literal name."""
    listed = sandbox.wine(sandbox.exe("opsdriver"), "list", "x" + sandbox.win(folder).encode(sandbox.encoding).hex())
    shorts = [bytes.fromhex(line[len("short=x"):]).decode("ascii") for line in listed.splitlines()
              if line.startswith("short=x") and len(line) > len("short=x")]
    if len(shorts) != 1:
        raise AssertionError("%s lists short names %r, not one" % (folder, shorts))
    return shorts[0]


def uninstall(sandbox):
    """Runs the worker as the launcher leaves it and returns the text of its completion box, dismissed
    with a real key press once read. The worker must then end with exit code 0."""
    run = sandbox.run_program(place_worker(sandbox))
    text = sandbox.wait_msgbox("信息：")["text"]
    sandbox.key("Return")
    code = run.exit_code()
    if code != 0:
        raise AssertionError("the worker ended with exit code %d" % code)
    return text


def install_product(sandbox, install_dir=None, run_path=None, registry=True, run_value_kind="REG_SZ",
                    product=True, title=None, hang=False, hold=None, closes=False, length=None):
    """Installs the product. `run_path` overrides the text stored as "RunPath" (None: the
    directory's Windows path); `registry=False` leaves the uninstall entry out, and
    registry="no-value" writes the key without "RunPath"."""
    install_dir = install_dir or os.path.join(sandbox.drive_c, "Program Files", "OrvellePC", "Tandril")
    if run_path is None:
        run_path = sandbox.win(install_dir)
    installed = InstalledProduct(sandbox, install_dir, run_path)

    for rel, data in (("Tandril.exe", b"MZ product"), ("readme.txt", "说明".encode("gbk")),
                      ("data/config.ini", b"[a]\r\nb=1\r\n"), ("data/skins/blue/skin.bin", b"\0" * 64),
                      ("data/skins/red/skin.bin", b"\1" * 64), (".hidden", b"dot")):
        path = os.path.join(install_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(installed.start_menu_dir, exist_ok=True)
    for path in (os.path.join(installed.start_menu_dir, "Tandril.lnk"),
                 os.path.join(installed.start_menu_dir, "卸载 Tandril.lnk"), installed.shortcut):
        with open(path, "wb") as f:
            f.write(b"L\0\0\0 shortcut")

    # The view a worker of this build reads: the 64-bit view for the x64 build (view None); the
    # 32-bit build reads HKLM\SOFTWARE\Wow6432Node, which is what /reg:32 writes.
    view = sandbox.arch.registry_view
    if registry == "no-value":
        sandbox.reg_add(UNINSTALL_KEY, "DisplayName", "Tandril V1.0", view=view)
    elif registry:
        sandbox.reg_add(UNINSTALL_KEY, "RunPath", run_path, kind=run_value_kind, view=view)
        sandbox.reg_add(UNINSTALL_KEY, "DisplayName", "Tandril V1.0", view=view)

    if product:
        args = [sandbox.exe("product"), sandbox.win(install_dir), sandbox.win(installed.close_log)]
        if title is not None:
            args += ["--title", title]
        if hang:
            args.append("--hang")
        if closes:
            args.append("--closes")   # ends on the close request, as the real product does
        if length is not None:
            args += ["--length", length]   # what it claims as its title's length
        if hold:
            args += ["--hold", sandbox.win(hold)]
        installed.product = sandbox.start(*args)
        wait_for("the product to start", lambda: os.path.exists(installed.close_log))
        if os.path.isdir(install_dir):
            wait_for("win.lock", lambda: os.path.exists(os.path.join(install_dir, "win.lock")))
    return installed
