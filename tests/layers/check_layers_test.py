#!/usr/bin/env python3
"""The layers check on small planted trees: an upward or sideways use fails
it, by an #include line or by a symbol of a built object or library, and
uses downwards or within a folder pass. A front end includes only the
runtime's host header and uses only what it names.

    check_layers_test.py CHECK CXX NM AR
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK, CXX, NM, AR = sys.argv[1:5]


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)


def check(*args):
    run = subprocess.run([sys.executable, CHECK, "--nm", NM, *args], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


# Files every include case starts from: a downward include, a sideways one
# within a folder, an include beside the file, a system header and an
# include of a name that is not the project's.
CLEAN = {
    "base/rules.h": "#pragma once\n#include <string>\n",
    "runtime/control/flags.h": '#pragma once\n#include "base/rules.h"\n',
    "runtime/control/frame.h": '#pragma once\n#include "flags.h"\n#include "runtime/control/flags.h"\n',
    "runtime/strings/temps.h": '#pragma once\n#include "runtime/control/frame.h"\n#include "GL/glew.h"\n',
    "runtime/run/startup.h": '#pragma once\n#include "runtime/strings/temps.h"\n',
    "runtime/run/host_api.h": '#pragma once\n#include "runtime/run/startup.h"\n',
    "hosts/window/window.cpp": '#include "runtime/run/host_api.h"\n#include "platform/plat_time.h"\n',
    "platform/plat_time.h": "#pragma once\n",
    "hosts/terminal/terminal.h": "#pragma once\n",
    "program/body.h": '#pragma once\n#include "runtime/run/startup.h"\n',
    "entry/main.cpp": '#include "program/body.h"\n#include "hosts/terminal/terminal.h"\n',
}


class includes(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, CLEAN)
            status, out = check("--source", root)
            self.assertEqual(status, 0, out)

    def test_each_planted_include_fails_with_its_line(self):
        cases = [
            # (file, text, what the report says)
            # the inline call of a lower header into a higher folder
            ("runtime/control/frame.h",
             '#pragma once\n#include "flags.h"\n#include "runtime/strings/temps.h"\n',
             "runtime/control/frame.h:3 includes runtime/strings/temps.h: "
             "runtime/strings is above runtime/control"),
            # named from beside the file
            ("runtime/control/error.cpp", '#include "../strings/temps.h"\n',
             "runtime/control/error.cpp:1 includes ../strings/temps.h: runtime/strings is above"),
            # the lowest layer
            ("base/rules.cpp", '#include "base/rules.h"\n#include "platform/plat_time.h"\n',
             "base/rules.cpp:2 includes platform/plat_time.h: platform is above base"),
            # one front end into another
            ("hosts/window/keys.cpp", '#include "hosts/terminal/terminal.h"\n',
             "hosts/window/keys.cpp:1 includes hosts/terminal/terminal.h: "
             "hosts/terminal is beside hosts/window, in its layer"),
            # a front end past the host header, to a header below it
            ("hosts/script/script.cpp", '#include "runtime/run/host_api.h"\n#include "runtime/run/startup.h"\n',
             "hosts/script/script.cpp:2 includes runtime/run/startup.h: "
             "a front end includes only runtime/run/host_api.h of the runtime"),
            # the program body into the process entry
            ("program/body.cpp", '#include "entry/main.h"\n',
             "program/body.cpp:1 includes entry/main.h: entry is above program"),
        ]
        for path, text, want in cases:
            with self.subTest(path), tempfile.TemporaryDirectory() as root:
                write(root, CLEAN)
                write(root, {path: text, "entry/main.h": "#pragma once\n"})
                status, out = check("--source", root)
                self.assertEqual(status, 1, out)
                self.assertIn(want, out)
                self.assertIn("1 uses break the layers", out)


# One function per object: low() in a lower folder, high() in a higher one.
LOW_CALLS_HIGH = {
    "low.cpp": "int high();\nint low() { return high() + 1; }\n",
    "high.cpp": "int high() { return 2; }\n",
}
HIGH_CALLS_LOW = {
    "low.cpp": "int low() { return 1; }\n",
    "high.cpp": "int low();\nint high() { return low() + 1; }\n",
}
# high() is an inline function the higher folder's object holds as a weak
# copy; the lower object calls it without a copy of its own.
LOW_CALLS_WEAK_HIGH = {
    "low.cpp": "int high();\nint low() { return high() + 1; }\n",
    "high.cpp": "inline int high() { return 2; }\nint (*keep)() = high;\n",
}
# A front end calls two functions of the runtime; the host header names one.
HOST_CALLS_TWO = {
    "low.cpp": "int named() { return 1; }\nint unnamed() { return 2; }\n",
    "high.cpp": "int named();\nint unnamed();\nint host() { return named() + unnamed(); }\n",
}
HOST_CALLS_NAMED = {
    "low.cpp": "int named() { return 1; }\nint unnamed() { return 2; }\n",
    "high.cpp": "int named();\nint host() { return named(); }\n",
}
# The name of an included header names no call.
HOST_API = '#include "runtime/screen/unnamed.h"\n// named: what a front end may call\n'


class symbols(unittest.TestCase):
    def build(self, root, sources, low, high, archive):
        """Objects of low.cpp in folder `low` and high.cpp in `high`, as
        CMake places them, or each in its folder's static library."""
        inputs = []
        for name, folder in (("low", low), ("high", high)):
            source = os.path.join(root, name + ".cpp")
            write(root, {name + ".cpp": sources[name + ".cpp"]})
            objects = os.path.join(root, "build", folder, "CMakeFiles", name + ".dir")
            os.makedirs(objects)
            obj = os.path.join(objects, name + ".cpp.o")
            subprocess.run([CXX, "-O0", "-c", source, "-o", obj], check=True)
            if archive:
                library = os.path.join(root, "build", folder, "lib" + name + ".a")
                subprocess.run([AR, "rcs", library, obj], check=True)
                inputs.append(library)
            else:
                inputs.append(obj)
        return inputs

    def test_uses_between_folders(self):
        cases = [
            # (sources, lower folder, higher folder, status, what the report says)
            (LOW_CALLS_HIGH, "runtime/control", "runtime/strings", 1,
             "runtime/control: {low} uses high() from runtime/strings ({high}): "
             "runtime/strings is above runtime/control"),
            (LOW_CALLS_WEAK_HIGH, "runtime/control", "runtime/strings", 1,
             "uses high() from runtime/strings"),
            (LOW_CALLS_HIGH, "hosts/script", "hosts/window", 1,
             "hosts/window is beside hosts/script, in its layer"),
            (HIGH_CALLS_LOW, "runtime/control", "runtime/strings", 0, "every use goes to a lower layer"),
            (HIGH_CALLS_LOW, "base", "entry", 0, "every use goes to a lower layer"),
            # with the host header of a source tree
            (HOST_CALLS_TWO, "runtime/screen", "hosts/script", 1,
             "hosts/script: {high} uses unnamed() from runtime/screen ({low}): "
             "runtime/run/host_api.h does not name it"),
            (HOST_CALLS_NAMED, "runtime/screen", "hosts/script", 0, "every use goes to a lower layer"),
        ]
        for sources, low, high, status, want in cases:
            for archive in (False, True):
                with self.subTest(low=low, high=high, archive=archive), \
                        tempfile.TemporaryDirectory() as root:
                    inputs = self.build(root, sources, low, high, archive)
                    source = []
                    if high.startswith("hosts/"):
                        write(root, {"runtime/run/host_api.h": HOST_API})
                        source = ["--source", root]
                    got, out = check(*source, *inputs)
                    self.assertEqual(got, status, out)
                    names = ("liblow.a[low.cpp.o]", "libhigh.a[high.cpp.o]") if archive \
                        else ("low.cpp.o", "high.cpp.o")
                    self.assertIn(want.format(low=names[0], high=names[1]), out)

    def test_an_input_outside_the_layers_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            obj = os.path.join(root, "build", "tests", "x.o")
            os.makedirs(os.path.dirname(obj))
            write(root, {"x.cpp": "int x() { return 0; }\n"})
            subprocess.run([CXX, "-c", os.path.join(root, "x.cpp"), "-o", obj], check=True)
            status, out = check(obj)
            self.assertNotEqual(status, 0)
            self.assertIn("in no folder of the layers", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
