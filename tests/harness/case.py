"""The base of every test that runs the programs under Wine.

ctest sets TEST_BUILD_DIR (the preset's build directory) and TEST_ARCH (x64 or x86). With x86 only
the scenarios marked with `runs_on_x86` run; they skip, saying why, where no 32-bit Wine can run."""
import os
import unittest

from sandbox import DEFAULT_LOCALE, Sandbox, architecture

BUILD_DIR = os.environ.get("TEST_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "x64"))
ARCH = os.environ.get("TEST_ARCH", "x64")


X64_ONLY = "a scenario of the x64 build only"


def runs_on_x86(test):
    """Marks a test class or test method as one of the scenarios that the x86 build, as shipped,
    runs too; a class attribute `runs_on_x86 = True` does the same for a whole class. Everything
    else runs with the x64 build only, and a test file without any mark is no x86 ctest at all."""
    test.runs_on_x86 = True
    return test


class WineTestCase(unittest.TestCase):
    arch = ARCH
    runs_on_x86 = False

    @classmethod
    def setUpClass(cls):
        if cls.arch == "x86" and not cls.runs_on_x86:
            marked = [name for name in unittest.TestLoader().getTestCaseNames(cls)
                      if getattr(getattr(cls, name), "runs_on_x86", False)]
            if not marked:
                raise unittest.SkipTest(X64_ONLY)
            for name in unittest.TestLoader().getTestCaseNames(cls):
                if name not in marked:
                    setattr(cls, name, unittest.skip(X64_ONLY)(getattr(cls, name)))
        usable, why = architecture(cls.arch).available()
        if not usable:
            # ctest reports the file as skipped by this text (tests/CMakeLists.txt).
            raise unittest.SkipTest("the %s build cannot run here: %s" % (cls.arch, why))

    def sandbox(self, locale=DEFAULT_LOCALE):
        """`locale`: the one Wine takes its ANSI code page from (sandbox.CODE_PAGES)."""
        return Sandbox(BUILD_DIR, self.arch, self.id().rsplit(".", 1)[-1][:40], locale=locale)
