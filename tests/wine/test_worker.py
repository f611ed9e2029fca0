"""The worker run on its own under Wine, against an installed product in a sandbox."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
from case import WineTestCase  # noqa: E402
from fixture import COMPLETION, REGISTRY_DAMAGE, install_product  # noqa: E402
from sandbox import wait_for  # noqa: E402


class WorkerAbort(WineTestCase):
    """Without an installation directory in the registry the worker stops before touching anything."""

    def test_no_entry_or_no_value_only_shows_the_damage_box(self):
        for registry in (False, "no-value"):
            with self.subTest(registry=registry), self.sandbox() as sb:
                product = install_product(sb, registry=registry)
                run = sb.run_program(sb.exe("worker"))
                box = sb.wait_msgbox("信息：")
                self.assertEqual(box["text"], REGISTRY_DAMAGE)
                self.assertEqual(box["owner"], "0")
                self.assertEqual(box.get("button"), ["确定|1"])
                self.assertEqual(box.get("icon", "0"), "0", "an OK box without icon")
                worker = sb.window("卸载")
                self.assertEqual(worker["visible"], "0", "the progress window must never show")
                sb.key("Return")
                self.assertEqual(run.exit_code(), 0)
                self.assertEqual(product.close_requests(), 0)
                self.assertTrue(os.path.isdir(product.install_dir))
                self.assertTrue(os.path.isdir(product.start_menu_dir))
                self.assertTrue(os.path.exists(product.shortcut))


class WorkerCompleteRun(WineTestCase):
    def test_removes_everything_and_reports_completion(self):
        with self.sandbox() as sb:
            product = install_product(sb)
            run = sb.run_program(sb.exe("worker"))
            box = sb.wait_msgbox("信息：")
            self.assertEqual(box["text"], COMPLETION)
            window = sb.window("卸载")
            self.assertEqual((window["visible"], window["enabled"]), ("1", "0"))
            self.assertEqual(window["rect"], "425 352 174 63")
            self.assertIn("FormLabel|正在删除按注册项...|1|0 0 168 32|1|1|54000000", window["child"])
            sb.screenshot(os.path.join(sb.build_dir, "worker-completion.png"))
            self.assertEqual(product.close_requests(), 1)
            self.assertEqual(product.leftovers(), [])
            self.assertTrue(os.path.isdir(product.family_dir), "OrvellePC stays in the start menu")
            self.assertFalse(os.path.exists(os.path.join(sb.temp_dir, "qvUninstall.tem")))
            sb.key("Return")
            self.assertEqual(run.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
