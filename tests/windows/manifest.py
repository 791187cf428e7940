"""stringa.exe's application manifest, as Windows reads it: one manifest
(resource 1 of type 24) that is well-formed XML (Windows refuses to
start a program whose manifest is not) and, in the namespaces Windows
reads, names the program for x86 as its first element (as Windows XP's
side-by-side loader requires), runs it as the invoking user, depends on
no assembly for another processor, and names as supported exactly the
Windows that supported_os.txt lists from the Windows floor on."""

import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged, Version, replaced, with_values
from exe_edit import changed_exe, insert_in_resources, resource, store
from version_numbers import windows_numbers

RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY_V1 = "{urn:schemas-microsoft-com:compatibility.v1}"
IDENTITY = ("type", "name", "version", "processorArchitecture")
LEVEL = f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel"
SUPPORTED_OS = f"{COMPATIBILITY_V1}compatibility/{COMPATIBILITY_V1}application/{COMPATIBILITY_V1}supportedOS"


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the build's: x.y.z, or x.y.z+<n>.<...> between releases")
    parser.add_argument("--floor", required=True, help="the Windows floor, as major.minor")
    parser.add_argument("--supported-os", type=Path, required=True, help="supported_os.txt")
    parser.add_argument("--xmllint", default="xmllint")


def subject(args):
    return str(args.exe)


def manifests(exe):
    """The names of the exe's manifests, and the text of the first."""
    for resource_type in exe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(exe, "DIRECTORY_ENTRY_RESOURCE") else []:
        if resource_type.id == RT_MANIFEST:
            names = [name.id for name in resource_type.directory.entries]
            data = resource_type.directory.entries[0].directory.entries[0].data.struct
            return names, exe.get_data(data.OffsetToData, data.Size)
    return [], b""


def supported_os(args):
    """(version, id) of each Windows that supported_os.txt lists, each of
    its rows "<version> <id> <name>"."""
    rows = [line.split()[:2] for line in args.supported_os.read_text(encoding="utf-8").splitlines()
            if line.strip() and not line.startswith("#")]
    return [(version, id) for version, id in rows]


def numbers(version):
    return tuple(int(part) for part in version.split("."))


def identity(root):
    """The first element, and the identity's attributes, as Windows XP
    reads them: "assemblyIdentity type=... name=... ..."."""
    first = next(iter(root), None)
    if first is None:
        return "(no element)"
    if first.tag != ASM_V1 + "assemblyIdentity":
        return first.tag.rsplit("}", 1)[-1] + "".join(f" {name}=" for name in IDENTITY)
    return "assemblyIdentity" + "".join(f" {name}={first.get(name, '')}" for name in IDENTITY)


def dependencies(root):
    return [f"{found.get('name')} ({found.get('processorArchitecture')})"
            for dependent in root.iter() if dependent.tag.endswith("}dependentAssembly")
            for found in dependent if found.tag.endswith("}assemblyIdentity")]


def supported_ids(root):
    return [found.get("Id", "").strip("{}") for found in root.findall(SUPPORTED_OS)]


def tree_facts(root):
    level = root.find(LEVEL) if root is not None else None
    read = identity(root) if root is not None else None
    return {
        "manifestVersion": root.get("manifestVersion") if root is not None and root.tag == ASM_V1 + "assembly" else None,
        "identity": read if read and read.startswith("assemblyIdentity") else None,
        "execution level": level.get("level") if level is not None else None,
        "uiAccess": level.get("uiAccess") if level is not None else None,
        "dependencies": dependencies(root) if root is not None else [],
        "supportedOS ids": supported_ids(root) if root is not None else [],
    }


def facts(args):
    names, text = manifests(pefile.PE(str(args.exe)))
    try:
        ElementTree.fromstring(text)
        well_formed = True
    except ElementTree.ParseError:
        well_formed = False
    # What Windows would read of it, were it well-formed: the tree that
    # libxml2 recovers from it.
    recovered = subprocess.run([args.xmllint, "--recover", "-"], input=text, capture_output=True).stdout
    root = ElementTree.fromstring(recovered) if recovered.strip() else None
    return {
        "manifests": names,
        "well-formed": well_formed,
        **tree_facts(root),
        "version": args.version,
        "floor": Version(args.floor),
        "supported_os.txt": supported_os(args),
    }


def check(args):
    names, text = manifests(pefile.PE(str(args.exe)))
    if names != [1]:
        return [f"must hold one manifest, as resource 1 of type 24; it holds: {names}"]
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return [f"its manifest is not well-formed XML: {error}"]
    faults = []
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        faults.append("no assembly element of manifestVersion 1.0 in the asm.v1 namespace")
    found, expected = identity(root), f"assemblyIdentity type=win32 name=stringa version={windows_numbers(args.version)} " \
                                      "processorArchitecture=x86"
    if found != expected:
        faults.append(f"the manifest opens with '{found}', not '{expected}'")
    read = tree_facts(root)
    if (read["execution level"], read["uiAccess"]) != ("asInvoker", "false"):
        faults.append(f"requestedExecutionLevel is level '{read['execution level']}' uiAccess '{read['uiAccess']}', "
                      "not asInvoker and false")
    # Windows refuses to start an x86 program that depends on an assembly
    # for another processor.
    foreign = [name for name in read["dependencies"] if not name.endswith(("(x86)", "(*)"))]
    if foreign:
        faults.append(f"the manifest depends on an assembly that is not for x86 or '*': {', '.join(foreign)}")
    expected_ids = [id for version, id in supported_os(args) if numbers(version) >= numbers(args.floor)]
    if read["supportedOS ids"] != expected_ids:
        faults.append(f"its supportedOS ids are '{';'.join(read['supportedOS ids'])}', but {args.supported_os} lists "
                      f"'{';'.join(expected_ids)}' for the Windows floor {args.floor} and later")
    return faults


def edited(edit):
    """A maker: the exe with its manifest's text made `edit(text, args)`;
    a longer text takes room from the unused end of the resources'
    section, and the resources after it move along."""
    def make(args, work):
        def change(exe, data):
            entry = resource(exe, RT_MANIFEST)
            old = exe.get_data(entry.OffsetToData, entry.Size)
            new = edit(old.decode("utf-8"), args).encode("utf-8")
            if len(new) > len(old):
                insert_in_resources(exe, data, entry.OffsetToData + len(old), bytes(len(new) - len(old)))
            at = exe.get_offset_from_rva(entry.OffsetToData)
            data[at:at + max(len(old), len(new))] = new.ljust(len(old), b"\0")
            entry.Size = len(new)
            store(data, entry)
        return changed_exe(args, work, change)
    return make


def text_replaced(old, new):
    return edited(lambda text, args: replaced(text, old, new))


def without_the_identity(text, args):
    start = text.find("<assemblyIdentity")
    if start < 0:
        raise Unchanged("the manifest has no assemblyIdentity")
    end = text.index("/>", start) + 2
    return text[:start] + text[end:]


def another_version(text, args):
    numbers = windows_numbers(args.version)
    other = numbers[:-1] + ("1" if numbers[-1] != "1" else "2")
    return replaced(text, f'version="{numbers}"', f'version="{other}"')


def a_foreign_dependency(text, args):
    return replaced(text, "</assembly>", """  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="amd64" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
</assembly>""")


def a_supported_os_id_changed(text, args):
    """The first supportedOS id with its last digit changed: the id is the
    exe's own, whatever supported_os.txt lists."""
    start = text.find('<supportedOS Id="{')
    if start < 0:
        raise Unchanged("the manifest names no supportedOS")
    last = text.index("}", start) - 1
    return text[:last] + ("0" if text[last] != "0" else "1") + text[last + 1:]


def another_floor(args, work):
    """The floor raised to the second Windows that supported_os.txt lists
    from the floor on: the manifest names one Windows too many for it."""
    from_the_floor = [version for version, _ in supported_os(args) if numbers(version) >= numbers(args.floor)]
    if len(from_the_floor) < 2:
        raise Unchanged(f"{args.supported_os} lists fewer than two Windows from the floor {args.floor} on")
    return with_values(args, floor=from_the_floor[1])


def another_id(args, work):
    """The exe with its manifest as resource 2 of type 24."""
    def change(exe, data):
        for resource_type in exe.DIRECTORY_ENTRY_RESOURCE.entries:
            if resource_type.id == RT_MANIFEST:
                name = resource_type.directory.entries[0].struct
                name.Name = 2
                store(data, name)
                return
        raise Unchanged("the exe has no manifest")
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AManifestWithoutItsIdentity", edited(without_the_identity), fact="identity", change="removed",
             expect=r"the manifest opens with 'trustInfo type= name= version= processorArchitecture=', "
                    r"not 'assemblyIdentity"),
    KnownBad("AnIdentityOfAnotherVersion", edited(another_version), fact="identity", change="changed",
             expect=r"opens with 'assemblyIdentity type=win32 name=stringa version=[0-9.]+[12] "
                    r"processorArchitecture=x86', not"),
    KnownBad("AManifestOfAnotherFloor", another_floor, fact="floor", change="raised",
             expect=r"its supportedOS ids are '[^']*', but .+ lists '[^']*' for the Windows floor [0-9.]+ and later"),
    KnownBad("ADependencyForAnotherProcessor", edited(a_foreign_dependency), fact="dependencies", change="added",
             expect=r"depends on an assembly that is not for x86 or '\*': Microsoft\.Windows\.Common-Controls \(amd64\)"),
    KnownBad("AnElevatedManifest", text_replaced('level="asInvoker"', 'level="requireAdministrator"'),
             fact="execution level", change="changed", expect=r"requestedExecutionLevel is level 'requireAdministrator'"),
    KnownBad("AMalformedManifest", text_replaced("</assembly>", ""), fact="well-formed", change="changed",
             expect=r"its manifest is not well-formed XML: no element found"),
    KnownBad("AnIdentityOfAnotherName", text_replaced('name="stringa"', 'name="stringo"'), fact="identity",
             change="changed", expect=r"opens with 'assemblyIdentity type=win32 name=stringo"),
    KnownBad("AnIdentityOfAnotherProcessor",
             text_replaced('processorArchitecture="x86"', 'processorArchitecture="ia64"'), fact="identity",
             change="changed", expect=r"processorArchitecture=ia64', not"),
    KnownBad("AnotherUiAccess", text_replaced('uiAccess="false"', 'uiAccess="true"'), fact="uiAccess",
             change="changed", expect=r"level 'asInvoker' uiAccess 'true'"),
    KnownBad("AnotherExecutionLevel", text_replaced('level="asInvoker"', 'level="highestAvailable"'),
             fact="execution level", change="changed", expect=r"level 'highestAvailable' uiAccess 'false'"),
    KnownBad("ASupportedOsIdChanged", edited(a_supported_os_id_changed), fact="supportedOS ids", change="renamed",
             expect=r"its supportedOS ids are '[0-9a-f-]+;[^']*', but .*supported_os\.txt lists"),
    KnownBad("AnotherManifestVersion", text_replaced('manifestVersion="1.0"', 'manifestVersion="2.0"'),
             fact="manifestVersion", change="changed",
             expect=r"no assembly element of manifestVersion 1\.0 in the asm\.v1 namespace"),
    KnownBad("AManifestOfAnotherId", another_id, fact="manifests", change="renamed",
             expect=r"must hold one manifest, as resource 1 of type 24; it holds: \[2\]"),
]

checker.main(__name__)
