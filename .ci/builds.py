"""The gate's builds in the project's own build folders: every workflow
preset, the package checks that each ran, the zips of two compilers, the
release build by Clang, and the benchmarks."""

import difflib
import re
import shutil
import zipfile

from runner import Failure


def cache_holds(folder, pattern):
    cache = folder / "CMakeCache.txt"
    return cache.is_file() and re.search(pattern, cache.read_text(encoding="utf-8"), re.MULTILINE) is not None


def sanitized(folder):
    return cache_holds(folder, r"^CMAKE_CXX_FLAGS:STRING=.*-fsanitize")


def packing(gate):
    """The presets that pack: those whose tests packed (all but the sanitizers')."""
    return [configure for _, configure in gate.workflows if (gate.build(configure) / "package").is_dir()]


def debs(gate, configure):
    return sorted((gate.build(configure) / "package").glob("*.deb"))


def readme_test_command(gate):
    for line in (gate.tree / "README.md").read_text(encoding="utf-8").splitlines():
        if line.startswith("cmake --workflow --preset release"):
            return line.split()
    raise Failure("README.md gives no test command 'cmake --workflow --preset release'")


def workflows(gate):
    """Every workflow preset passes from a new build folder, README's test command first, under umask 077."""
    for _, configure in gate.workflows:
        shutil.rmtree(gate.build(configure), ignore_errors=True)
    gate.run(readme_test_command(gate), umask=0o077)
    done = ["workflow release"]
    for workflow, _ in gate.workflows:
        if workflow != "release":
            gate.run(["cmake", "--workflow", "--preset", workflow])
            done.append(f"workflow {workflow}")
    return done


def package_checks(gate, folder):
    """The package checks of a build folder, by name, without their known-bad rows."""
    listing = gate.read(["ctest", "--test-dir", folder, "-N", "-L", "package"])
    names = re.findall(r"^ *Test *#[0-9]+: (package\.\S*)$", listing, re.MULTILINE)
    return sorted({name.split(".Rejects")[0] for name in names})


def package_checks_run(gate):
    """Every preset but the sanitizers' packed, and checked what it packed:
    every Linux preset the native build's package checks, so that none can
    be left out of a cross build unseen."""
    native = package_checks(gate, gate.build("release"))
    done = []
    for workflow, configure in gate.workflows:
        folder = gate.build(configure)
        if not (folder / "package").is_dir():
            if sanitized(folder):
                continue
            raise Failure(f"the workflow {workflow} packed nothing in {folder}/package: its package tests did not run")
        checks = package_checks(gate, folder)
        if debs(gate, configure):
            if checks != native:
                difference = "\n".join(difflib.unified_diff(native, checks, "release", configure, lineterm=""))
                raise Failure(f"{folder} ran other package checks than build/release:\n{difference}")
            done.append(f"package-checks {configure}")
        elif len(checks) < 2:
            raise Failure(f"{folder} packed, but ran no check of what it packed")
    return done


def zip_entries(path):
    """A zip's entries, each with its bytes, mode and time, the zip's own
    name (which its folder and README.txt bear) read as "<zip>"; but for
    the exe, and for the line of README.txt that names the compiler."""
    own = path.name.removesuffix(".zip")
    with zipfile.ZipFile(path) as archive:
        found = {}
        for info in archive.infolist():
            data = archive.read(info)
            if info.filename.endswith("/stringa.exe"):
                data = b""
            elif info.filename.endswith("/README.txt"):
                data = b"".join(line for line in data.splitlines(True) if not line.startswith(b"  Compiler:"))
                data = data.replace(own.encode(), b"<zip>")
            found[info.filename.replace(own, "<zip>")] = (data, info.external_attr, info.date_time)
        return found


def same_but_the_compiler(one, other):
    """Why the zips of one target built by two compilers differ beyond
    their names, the exe and the compiler's line of README.txt, or None."""
    ones, others = zip_entries(one), zip_entries(other)
    if sorted(ones) != sorted(others):
        return f"the zips hold other entries: {sorted(set(ones) ^ set(others))}"
    for name in ones:
        if ones[name] != others[name]:
            return f"{name} differs"
    return None


def zips(gate):
    """A target built by two compilers ships the zip of one: the other's, named apart, holds the same, but its exe and compiler."""
    presets = packing(gate)
    found = {preset: sorted((gate.build(preset) / "package").glob("*.zip")) for preset in presets}
    compared = []
    for preset in presets:
        for other in presets:
            if other <= preset or not found[preset] or not found[other]:
                continue
            if len(found[preset]) != 1 or len(found[other]) != 1:
                raise Failure(f"{preset} and {other} should make one zip each: {found[preset] + found[other]}")
            one, twin = found[preset][0], found[other][0]
            if one.name == twin.name:
                raise Failure(f"the zips of {preset} and {other} are both named {one.name}: only one may bear it")
            why = same_but_the_compiler(one, twin)
            if why:
                raise Failure(f"the zips of {preset} and {other} differ beyond the exe and the compiler: {why}")
            compared.append(f"zips {preset} {other}")
    return compared


def clang_release(gate):
    """The release build with the other compiler: its packages come out stripped and lintian-clean with Clang too."""
    folder = gate.scratch / "release-clang"
    gate.run(["cmake", "--preset", "release", "-B", folder], env={"CXX": "clang++"})
    gate.run(["cmake", "--build", folder])
    gate.run(["ctest", "--test-dir", folder, "--timeout", "60", "-j", "4", "--no-tests=error", "--output-on-failure"])
    return []


def benchmarks(gate):
    """Start-up and counting stay within their goals, on every preset that builds the benchmarks."""
    gate.run(["bench/startup.sh", gate.build("release")])
    done = []
    for preset in packing(gate):
        if cache_holds(gate.build(preset), r"^STRINGA_BENCHMARKS:BOOL=ON$"):
            gate.run(["bench/counting.sh", preset])
            done.append(f"benchmarked {preset}")
    return done
