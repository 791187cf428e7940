"""Each CPU that a test preset of the linux-i686 build emulates is a row
of chosen_version.py's table, with the same features: so the version that
each one takes is checked on every run, whichever preset runs it."""

import json
from pathlib import Path

import checker
from checker import KnownBad, with_values
from chosen_version import CPUS

SUBJECT = "tests/unit/chosen_version.py"
CONFIGURE_PRESET = "linux-i686"


def arguments(parser):
    parser.add_argument("--presets", type=Path, required=True, help="CMakePresets.json")


def preset_cpus(path):
    """{test preset: (QEMU_CPU, has SSE, has SSE2)} of the linux-i686 build."""
    presets = json.loads(path.read_text(encoding="utf-8"))
    found = {}
    for preset in presets.get("testPresets", []):
        environment = preset.get("environment", {})
        if preset.get("configurePreset") == CONFIGURE_PRESET and "QEMU_CPU" in environment:
            found[preset["name"]] = (environment["QEMU_CPU"], environment.get("STRINGA_TEST_CPU_HAS_SSE") == "1",
                                     environment.get("STRINGA_TEST_CPU_HAS_SSE2") == "1")
    return found


def facts(args):
    return {"emulated CPUs": {name: {"cpu": cpu, "sse": sse, "sse2": sse2}
                              for name, (cpu, sse, sse2) in preset_cpus(args.presets).items()}}


def check(args):
    emulated = preset_cpus(args.presets)
    if not emulated:
        return [f"{args.presets} has no test preset of {CONFIGURE_PRESET} that sets QEMU_CPU"]
    rows = set(CPUS.values())
    return [f"the test preset {name} emulates {cpu} (SSE {sse}, SSE2 {sse2}), which no row of the table has"
            for name, (cpu, sse, sse2) in sorted(emulated.items()) if (cpu, sse, sse2) not in rows]


def edited(change):
    def make(args, work):
        presets = json.loads(args.presets.read_text(encoding="utf-8"))
        preset = next(p for p in presets["testPresets"] if p.get("configurePreset") == CONFIGURE_PRESET
                      and "QEMU_CPU" in p.get("environment", {}))
        change(preset["environment"])
        out = work / args.presets.name
        out.write_text(json.dumps(presets, indent=2), encoding="utf-8")
        return with_values(args, presets=out)
    return make


KNOWN_BAD = [
    KnownBad("ACpuThatNoRowHas", edited(lambda environment: environment.update(QEMU_CPU="pentium")),
             fact="emulated CPUs/cpu", change="changed",
             expect=r"the test preset [^ ]+ emulates pentium \(SSE (True|False), SSE2 (True|False)\), which no row"),
    KnownBad("FeaturesThatTheRowDoesNotGive", edited(lambda environment: environment.update(
        STRINGA_TEST_CPU_HAS_SSE2="0" if environment["STRINGA_TEST_CPU_HAS_SSE2"] == "1" else "1")),
        fact="emulated CPUs/sse2", change="changed",
        expect=r"the test preset [^ ]+ emulates [^ ]+ \(SSE (True|False), SSE2 (True|False)\), which no row"),
]

checker.main(__name__)
