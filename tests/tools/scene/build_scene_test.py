#!/usr/bin/env python3
"""The scene script: the committed assets/scene.json is exactly what it writes, and arguments it
does not know end it with its usage before it writes anything."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.environ.get("RINGPEG_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "..")
SCRIPT = os.path.join(ROOT, "tools", "scene", "build_scene.py")


def run(script, *args):
    return subprocess.run([sys.executable, script, *args], capture_output=True, text=True)


class BuildSceneTest(unittest.TestCase):
    def test_committed_scene_is_what_the_script_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "scene.json")
            r = run(SCRIPT, "--output", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as made, open(os.path.join(ROOT, "assets", "scene.json"), "rb") as committed:
                self.assertTrue(made.read() == committed.read(),
                                "assets/scene.json differs from what tools/scene/build_scene.py writes: "
                                "run the script and commit its output")

    def test_unknown_arguments_print_the_usage_and_write_nothing(self):
        # A copy in a tree of its own, so its default output path is a file this test owns.
        with tempfile.TemporaryDirectory() as tmp:
            script = os.path.join(tmp, "tools", "scene", "build_scene.py")
            os.makedirs(os.path.dirname(script))
            os.makedirs(os.path.join(tmp, "assets"))
            shutil.copy(SCRIPT, script)
            # The scene's words come from the English text table beside it.
            shutil.copytree(os.path.join(ROOT, "assets", "lang"), os.path.join(tmp, "assets", "lang"))
            default_out = os.path.join(tmp, "assets", "scene.json")
            for args, status in [(["--bogus"], 2), (["scene.json"], 2), (["--output"], 2), (["--help"], 0)]:
                r = run(script, *args)
                self.assertEqual(r.returncode, status, args)
                self.assertIn("usage: build_scene.py", r.stdout + r.stderr, args)
                self.assertFalse(os.path.exists(default_out), f"{args} wrote the scene")
            # Without arguments it writes the default file, so the checks above could fail.
            self.assertEqual(run(script).returncode, 0)
            self.assertTrue(os.path.exists(default_out))


if __name__ == "__main__":
    unittest.main()
