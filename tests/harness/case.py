"""The base of every test that runs the programs under Wine.

ctest sets TEST_BUILD_DIR (the preset's build directory) and TEST_ARCH (x64 or x86)."""
import os
import unittest

from sandbox import Sandbox, architecture

BUILD_DIR = os.environ.get("TEST_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "x64"))
ARCH = os.environ.get("TEST_ARCH", "x64")


class WineTestCase(unittest.TestCase):
    arch = ARCH

    @classmethod
    def setUpClass(cls):
        usable, why = architecture(cls.arch).available()
        if not usable:
            raise unittest.SkipTest("the %s build cannot run here: %s" % (cls.arch, why))

    def sandbox(self):
        return Sandbox(BUILD_DIR, self.arch, self.id().rsplit(".", 1)[-1][:40])
