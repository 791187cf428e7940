"""What the gate needs installed: README.md's install line, found by how it
starts, CONTRIBUTING.md's of what the gate alone needs beyond it, then
what each workflow preset's target needs beyond them, from its toolchain
file. As root the gate installs what is missing; as any other user, who
cannot, it names what is missing and where it is listed, and stops."""

from runner import Failure

INSTALL_LINES = [
    ("README.md", "sudo apt-get update && sudo apt-get install"),
    ("CONTRIBUTING.md", "sudo apt-get install -y debhelper"),
]


def install_line_packages(text, start):
    """The packages that the install line of text that starts with start installs."""
    for line in text.splitlines():
        if line.startswith(start):
            return [word for word in line.split("apt-get install ")[-1].split() if not word.startswith("-")]
    raise Failure(f"no line starts '{start}'")


def installed(gate):
    """The packages installed, and those that they provide (as a machine's
    own nodejs package may provide npm): apt takes either as meeting a need."""
    names = set()
    listing = gate.read(["dpkg-query", "-W", "-f=${Status}|${Package}|${Architecture}|${Provides}\n"])
    for line in listing.splitlines():
        status, package, architecture, provides = line.split("|", 3)
        if status.endswith(" installed"):
            names.update((package, f"{package}:{architecture}"))
            names.update(name.split()[0] for name in provides.split(",") if name.strip())
    return names


def install_missing(gate, where, packages, have):
    """Installs those of packages that are missing, adding to dpkg the foreign
    architectures they name (name:arch); returns the names installed."""
    missing = [package for package in packages if package not in have]
    if not missing:
        return []
    if not gate.is_root:
        raise Failure(f"missing packages: {' '.join(missing)}; install them ({where}), then run the gate again")
    native = gate.read(["dpkg", "--print-architecture"]).strip()
    foreign = gate.read(["dpkg", "--print-foreign-architectures"]).split()
    for architecture in sorted({package.split(":")[1] for package in missing if ":" in package}):
        if architecture != native and architecture not in foreign:
            gate.run(["dpkg", "--add-architecture", architecture])
    gate.run(["apt-get", "update", "-q"])
    gate.run(["apt-get", "install", "-y", "-q", *missing], env={"DEBIAN_FRONTEND": "noninteractive"})
    return missing


def install(gate):
    """What the install lines and each workflow preset's toolchain name is installed."""
    for file, start in INSTALL_LINES:
        packages = install_line_packages((gate.tree / file).read_text(encoding="utf-8"), start)
        install_missing(gate, f"the line of {file} that starts '{start}'", packages, installed(gate))
    for workflow, _ in gate.workflows:
        packages = gate.preset_fact(workflow, "packages")
        where = f"cmake -DPRESET={workflow} -DFACT=packages -P cmake/preset_facts.cmake lists them"
        install_missing(gate, where, packages, installed(gate))
    return []
