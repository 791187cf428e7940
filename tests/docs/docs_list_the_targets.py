"""The documents list every target: each workflow preset has a row in
CONTRIBUTING.md's table of presets, and each Linux target's downloads,
named by its toolchain file's Debian architecture and processor, stand in
README.md's table of downloads.

A preset's toolchain is found by cmake/preset_facts.cmake, the reader
that the gate uses too, and its facts are the values that CMake itself
gives them there, read from CMake's trace."""

import json
import re
import subprocess
import tempfile
from functools import cache
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "the documents"
ROW = re.compile(r"^\| `([^`]+)` +\|", re.MULTILINE)
NAMED = re.compile(r"`([^`\n]+)`")
TIMEOUT = 30
# The reader's own files: what the trace shows set elsewhere, the toolchain
# files set.
READER = {"preset_facts.cmake", "PresetsReader.cmake"}


def arguments(parser):
    parser.add_argument("--presets", type=Path, required=True)
    parser.add_argument("--contributing", type=Path, required=True)
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--source-dir", type=Path, required=True)
    parser.add_argument("--cmake", default="cmake")


@cache
def toolchain_facts(cmake, source_dir, presets, workflow):
    """The variables that the toolchain of `workflow` sets, as CMake sets
    them when cmake/preset_facts.cmake reads it."""
    with tempfile.TemporaryDirectory(prefix="stringa-trace.") as work:
        trace = Path(work) / "trace.json"
        result = subprocess.run([cmake, f"-DPRESET={workflow}", "-DFACT=packages", f"-DPRESETS_FILE={presets}",
                                 "--trace-expand", "--trace-format=json-v1", f"--trace-redirect={trace}",
                                 "-P", str(Path(source_dir) / "cmake/preset_facts.cmake")],
                                capture_output=True, text=True, timeout=TIMEOUT)
        if result.returncode != 0:
            raise SystemExit(f"cmake/preset_facts.cmake cannot read the preset {workflow}:\n{result.stderr}")
        values = {}
        for line in trace.read_text(encoding="utf-8").splitlines():
            record = json.loads(line)
            if record.get("cmd") == "set" and record.get("args") and Path(record["file"]).name not in READER:
                name, *value = record["args"]
                values[name] = ";".join(value)
        return values


def workflows(args):
    return [preset["name"] for preset in json.loads(args.presets.read_text(encoding="utf-8"))["workflowPresets"]]


def downloads(args):
    """Each Linux workflow's downloads, as README.md must name them."""
    found = {}
    for workflow in workflows(args):
        values = toolchain_facts(args.cmake, str(args.source_dir), str(args.presets.resolve()), workflow)
        if "STRINGA_DEBIAN_ARCHITECTURE" in values:
            found[workflow] = (f"stringa_<version>_{values['STRINGA_DEBIAN_ARCHITECTURE']}.deb",
                               f"stringa-<version>-linux-{values['CMAKE_SYSTEM_PROCESSOR']}.tar.gz")
    return found


def facts(args):
    return {
        "workflow presets": tuple(workflows(args)),
        "Linux downloads": frozenset(name for names in downloads(args).values() for name in names),
        "rows of CONTRIBUTING.md's presets": frozenset(ROW.findall(args.contributing.read_text(encoding="utf-8"))),
        "names in README.md": frozenset(NAMED.findall(args.readme.read_text(encoding="utf-8"))),
    }


def check(args):
    rows = ROW.findall(args.contributing.read_text(encoding="utf-8"))
    named = NAMED.findall(args.readme.read_text(encoding="utf-8"))
    faults = [f"{args.contributing.name}: the workflow preset {workflow} has no row in the table of presets"
              for workflow in workflows(args) if workflow not in rows]
    faults += [f"{args.readme.name}: the downloads of {workflow} do not name `{download}`"
               for workflow, names in downloads(args).items() for download in names if download not in named]
    return faults


def contributing_without_sanitize(args, work):
    text = args.contributing.read_text(encoding="utf-8")
    changed = work / "CONTRIBUTING.md"
    changed.write_text(checker.sub(r"\n\| `sanitize` +\|[^\n]*", "", text), encoding="utf-8")
    return with_values(args, contributing=changed)


def readme_without_i386_deb(args, work):
    text = args.readme.read_text(encoding="utf-8")
    changed = work / "README.md"
    changed.write_text(replaced(text, "`stringa_<version>_i386.deb`, ", ""), encoding="utf-8")
    return with_values(args, readme=changed)


def presets_copy(args, work, change):
    """A maker's copy of the presets, `change`d as a dict, its ${sourceDir}
    the source's still."""
    text = args.presets.read_text(encoding="utf-8")
    presets = json.loads(text.replace("${sourceDir}", str(args.source_dir.resolve())))
    change(presets)
    copy = work / "CMakePresets.json"
    copy.write_text(json.dumps(presets, indent=2), encoding="utf-8")
    return copy


def another_workflow(args, work):
    """The presets with one more workflow, of an existing configure preset."""

    def add(presets):
        presets["workflowPresets"].append({"name": "planted", "steps": [{"type": "configure", "name": "release"}]})

    return with_values(args, presets=presets_copy(args, work, add))


def armhf_of_another_architecture(args, work):
    """The presets with linux-armhf's toolchain naming another Debian
    architecture: a toolchain of the maker's, the real one with that
    changed."""
    presets = json.loads(args.presets.read_text(encoding="utf-8"))
    configure = next(step["name"] for workflow in presets["workflowPresets"] if workflow["name"] == "linux-armhf"
                     for step in workflow["steps"] if step["type"] == "configure")
    toolchain = work / "planted-toolchain.cmake"

    def replace(presets):
        preset = next(preset for preset in presets["configurePresets"] if preset["name"] == configure)
        if "toolchainFile" not in preset:
            raise checker.Unchanged(f"the configure preset {configure} names no toolchain file of its own")
        toolchain.write_text(f"include([[{preset['toolchainFile']}]])\nset(STRINGA_DEBIAN_ARCHITECTURE planted)\n",
                             encoding="utf-8")
        preset["toolchainFile"] = str(toolchain)

    return with_values(args, presets=presets_copy(args, work, replace))


KNOWN_BAD = [
    KnownBad("AContributingWithoutAPreset", contributing_without_sanitize,
             fact="rows of CONTRIBUTING.md's presets", change="removed",
             expect=r"CONTRIBUTING\.md: the workflow preset sanitize has no row"),
    KnownBad("AReadmeWithoutALinuxDownload", readme_without_i386_deb,
             fact="names in README.md", change="removed",
             expect=r"README\.md: the downloads of linux-i686 do not name `stringa_<version>_i386\.deb`"),
    KnownBad("AWorkflowWithoutARow", another_workflow, fact="workflow presets", change="added",
             expect=r"CONTRIBUTING\.md: the workflow preset planted has no row"),
    KnownBad("ATargetOfAnotherArchitecture", armhf_of_another_architecture, fact="Linux downloads", change="renamed",
             expect=r"README\.md: the downloads of linux-armhf do not name `stringa_<version>_planted\.deb`"),
]

checker.main(__name__)
