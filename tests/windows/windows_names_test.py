#!/usr/bin/env python3
"""Names in any script on Windows, under Wine: a drive setting, a folder,
lists, curves and outputs named with ä, Ω and 測定 (a list saved as UTF-8,
another with a byte order mark) merged by wcmerge.com --script, the
outputs compared byte for byte with the Linux expected files; envelope
and report with such names; and the manifest both programs carry, which
makes UTF-8 their code page.

    windows_names_test.py WCMERGE_COM WCMERGE_EXE PLOT_STAND_IN_FOLDER
                          [unittest options]

PLOT_STAND_IN_FOLDER holds tests/windows/plot_stand_in.cpp built as
gnuplot.exe. WINEPREFIX names the Wine prefix to run in.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "hosts" / "script"))
import script_host_test as linux  # noqa: E402

EXAMPLES = HERE.parents[1] / "examples"
COM = None
EXE = None
PLOT_FOLDER = None
WINE = os.environ.get("WC_WINE", "wine")
SERVER = str(HERE / "wine_server.sh")

# The example's curves and outputs renamed: "CHARGER" in a Latin and a
# Greek letter the screen's code page holds, "MOTORDRIVE" in characters
# it does not.
RENAME = (("CHARGER", "Ladeger\u00e4t_\u03a9"), ("MOTORDRIVE", "\u6e2c\u5b9a"))
DRIVE = "Labor \u03a9 \u6e2c\u5b9a"  # the drive's folder: Labor Ω 測定
FOLDER = "Pr\u00fcfung \u03a9"      # typed at the prompt: Prüfung Ω
LIST = "Liste_\u00e4_\u03a9"        # typed at the prompt: Liste_ä_Ω
BOM_LIST = "Liste \u03a9 BOM.csv"   # given as the argument


def renamed(name):
    for old, new in RENAME:
        name = name.replace(old, new)
    return name


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


class Names(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="wcmerge-names-"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WCMERGE_DRIVE_")}
        self.env.pop("DISPLAY", None)
        self.env.setdefault("WINEDEBUG", "-all")
        # Wine reads Linux names, arguments and settings in the locale's
        # character set.
        self.env["LC_ALL"] = "C.UTF-8"
        self.data = self.work / DRIVE / FOLDER
        self.data.mkdir(parents=True)
        for curve in (EXAMPLES / "data").glob("*_POS*"):
            shutil.copyfile(curve, self.data / renamed(curve.name))
        listed = renamed((EXAMPLES / "data" / "FILELIST.CSV").read_bytes().decode())
        (self.data / (LIST + ".csv")).write_bytes(listed.encode())
        (self.data / BOM_LIST).write_bytes(b"\xef\xbb\xbf" + listed.encode())

    def tearDown(self):
        os.chdir("/")
        shutil.rmtree(self.work, ignore_errors=True)

    def wcmerge(self, *args, stdin=None, cwd=None):
        return subprocess.run([WINE, COM, *args], env=self.env, input=stdin, cwd=cwd,
                              capture_output=True, timeout=180)

    def assert_outputs(self):
        """The example's outputs under their new names, byte for byte."""
        for want in sorted((EXAMPLES / "expected").iterdir()):
            got = self.data / renamed(want.name)
            self.assertTrue(got.exists(), f"{got.name} not written")
            self.assertEqual(got.read_bytes(), want.read_bytes(), got.name)
        written = sorted(p.name for p in self.data.glob("*-WC.CSV"))
        want = sorted(renamed(p.name) for p in (EXAMPLES / "expected").iterdir())
        self.assertEqual(written, want)

    def remove_outputs(self):
        for f in self.data.glob("*-WC.CSV"):
            f.unlink()

    def test_merge_with_names_in_any_script(self):
        """The drive's folder set in WCMERGE_DRIVE_E, the folder and the
        list typed (in the screen's characters, as a keyboard types them),
        then a list saved with a byte order mark given as the argument: the
        outputs are the Linux expected files under the listed names."""
        self.env["WCMERGE_DRIVE_E"] = windows_path(self.work / DRIVE)
        runs = (
            ((), f"E\n{FOLDER}\n{LIST}\n".encode(), "E", LIST),
            ((windows_path(self.data / BOM_LIST),), None, "W", BOM_LIST[:-4]),
        )
        for args, stdin, drive, name in runs:
            with self.subTest(list=name):
                run = self.wcmerge("--script", *args, stdin=stdin)
                self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
                self.assertEqual(run.stderr, b"")
                # A transcript's lines end in CR LF on Windows.
                self.assertNotRegex(run.stdout, rb"(?<!\r)\n")
                out = run.stdout.replace(b"\r\n", b"\n").decode()
                if stdin:
                    self.assertTrue(out.startswith(
                        linux.PROMPTS.format(drive=drive, folder=FOLDER, name=name)), out)
                else:
                    # The argument's folder is the drive W: the transcript
                    # names it as given.
                    self.assertIn(f"W:\\{FOLDER}\\{BOM_LIST[:-4]}.CSV\n", out)
                # An output named from the UTF-8 list shows as written.
                self.assertIn("\nLadegerät_Ω_RE_HORIZ-WC.CSV\n", out)
                self.assertTrue(out.endswith("\nPress any key to continue\n"), out[-200:])
                self.assert_outputs()
                self.remove_outputs()

    def test_envelope_names_its_files_as_they_are_named(self):
        """Curves and the output named in any script, relative and absolute:
        the same bytes as the envelope of the same curves under plain names,
        and the messages name the files as the user wrote them."""
        plain = self.work / "plain"
        plain.mkdir()
        sources = ["CHARGER_RE_HORIZ_POS01B.CSV", "MOTORDRIVE_RE_HORIZ_POS02B.CSV"]
        for s in sources:
            shutil.copyfile(EXAMPLES / "data" / s, plain / s)
        run = self.wcmerge("envelope", "--winner", *sources, "-o", "plain.csv", cwd=plain)
        self.assertEqual(run.returncode, 0, run.stderr)
        want = (plain / "plain.csv").read_bytes()
        self.assertGreater(len(want), 1000)

        curves = [renamed(s) for s in sources]
        output = "H\u00fclle \u03a9 \u6e2c\u5b9a.csv"  # Hülle Ω 測定.csv
        for absolute in (False, True):
            with self.subTest(absolute=absolute):
                named = [windows_path(self.data / c) if absolute else c for c in curves]
                out = windows_path(self.data / output) if absolute else output
                run = self.wcmerge("envelope", "--winner", "--verbose", *named, "-o", out,
                                   cwd=self.data)
                self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
                self.assertEqual((self.data / output).read_bytes(), want)
                err = run.stderr.decode()
                for c in named:
                    self.assertIn(f"wcmerge envelope: {c}: separator ','", err)
                (self.data / output).unlink()
        missing = "fehlt_\u00e4_\u6e2c.csv"
        run = self.wcmerge("envelope", curves[0], missing, cwd=self.data)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode().splitlines()[-1],
                         f"wcmerge envelope: {missing} cannot be opened")

    def test_report_in_a_folder_named_in_any_script(self):
        """The report of a merge in such a folder: written under its name,
        the page naming the list, the curves and the outputs as they are
        named (gnuplot, a program without a manifest, is given no name it
        cannot take)."""
        run = self.wcmerge("--script", windows_path(self.data / (LIST + ".csv")))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.env["WINEPATH"] = windows_path(PLOT_FOLDER)
        page = "Bericht \u03a9 \u6e2c\u5b9a.html"  # Bericht Ω 測定.html
        run = self.wcmerge("report", windows_path(self.data / (LIST + ".csv")),
                           "--output", windows_path(self.data / page))
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        html = (self.data / page).read_bytes().decode("utf-8")
        self.assertEqual(html.count("<svg"), 3)
        outputs = [renamed(p.name) for p in (EXAMPLES / "expected").iterdir()]
        curves = [renamed(c) for c in ("CHARGER_RE_HORIZ_POS01B.CSV",
                                       "MOTORDRIVE_RE_HORIZ_POS04B.CSV")]
        for name in [LIST + ".csv"] + outputs + curves:
            self.assertIn(name, html)
        # Nothing of the report is left beside the page.
        self.assertEqual(sorted(p.name for p in self.data.iterdir() if "plot" in p.name), [])


def pe_resource(path, type_id, name_id):
    """The bytes of one resource of a PE file (the first language), or None."""
    data = Path(path).read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    sections = int.from_bytes(data[pe + 6:pe + 8], "little")
    optional_size = int.from_bytes(data[pe + 20:pe + 22], "little")
    optional = pe + 24
    # PE32+: the data directories start at 112; the resource table is the third.
    rva = int.from_bytes(data[optional + 112 + 16:optional + 112 + 20], "little")
    table = optional + optional_size
    for i in range(sections):
        s = table + 40 * i
        v_addr = int.from_bytes(data[s + 12:s + 16], "little")
        v_size = int.from_bytes(data[s + 8:s + 12], "little")
        raw = int.from_bytes(data[s + 20:s + 24], "little")
        if v_addr <= rva < v_addr + v_size:
            base = raw + (rva - v_addr)
            break
    else:
        return None

    def entries(offset):
        named = int.from_bytes(data[base + offset + 12:base + offset + 14], "little")
        ids = int.from_bytes(data[base + offset + 14:base + offset + 16], "little")
        for k in range(named + ids):
            e = base + offset + 16 + 8 * k
            yield (int.from_bytes(data[e:e + 4], "little"),
                   int.from_bytes(data[e + 4:e + 8], "little"))

    def find(offset, wanted):
        for ident, target in entries(offset):
            if ident == wanted:
                return target
        return None

    # Three levels: the type, the name, the language.
    names = find(0, type_id)
    languages = None if names is None else find(names & 0x7FFFFFFF, name_id)
    language = None if languages is None else next(entries(languages & 0x7FFFFFFF), None)
    if language is None:
        return None
    entry = base + language[1]
    data_rva = int.from_bytes(data[entry:entry + 4], "little")
    size = int.from_bytes(data[entry + 4:entry + 8], "little")
    return data[raw + data_rva - v_addr:raw + data_rva - v_addr + size]


class Manifest(unittest.TestCase):
    def test_both_programs_carry_the_manifest(self):
        """RT_MANIFEST 1 in wcmerge.exe and wcmerge.com: UTF-8 as the code
        page, per-monitor DPI awareness (V2, else V1), common controls 6,
        and Windows 7, 8, 8.1 and 10/11 as supported."""
        for program in (EXE, COM):
            with self.subTest(program=Path(program).name):
                manifest = pe_resource(program, 24, 1)
                self.assertIsNotNone(manifest, "no RT_MANIFEST 1")
                text = manifest.decode("utf-8")
                settings = {
                    "activeCodePage": "UTF-8",
                    "dpiAwareness": "PerMonitorV2, PerMonitor",
                    "dpiAware": "true/pm",
                }
                for tag, value in settings.items():
                    self.assertRegex(text, rf"<{tag} [^>]*>{re.escape(value)}</{tag}>")
                self.assertRegex(text, r'name="Microsoft\.Windows\.Common-Controls"\s+'
                                       r'version="6\.0\.0\.0"')
                os_ids = re.findall(r'<supportedOS Id="\{([0-9a-f-]+)\}"/>', text)
                self.assertEqual(os_ids, ["35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                          "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                          "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                          "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"])


def setUpModule():
    if not os.environ.get("WC_WINE_SERVER_UP"):
        subprocess.run([SERVER, "start"], stdin=subprocess.DEVNULL, check=True)


def tearDownModule():
    if not os.environ.get("WC_WINE_SERVER_UP"):
        subprocess.run([SERVER, "stop"], stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    COM = str(Path(sys.argv.pop(1)).resolve())
    EXE = str(Path(sys.argv.pop(1)).resolve())
    PLOT_FOLDER = Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
