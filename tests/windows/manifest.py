"""stringa.exe's application manifest, as Windows reads it, compared
whole: one manifest (resource 1 of type 24) that is well-formed XML
(Windows refuses to start a program whose manifest is not) and holds
exactly the elements and attributes below, each in its namespace: it names
the program for x86 as its first element (as Windows XP's side-by-side
loader requires), runs it as the invoking user, depends on no assembly
for another processor, and names as supported exactly each Windows from
the Windows floor on, by the ids of Microsoft's reference. An element or
attribute added or removed fails, saying where its home and its check
are. (Comments, which Windows does not read, are not compared.)"""

import re
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged, Version, replaced, with_values
from exe_edit import changed_exe, insert_in_resources, resource, store
from version_numbers import windows_numbers

RT_MANIFEST = 24
HOME = "packaging/windows/stringa.manifest.in"
CHECK = "tests/windows/manifest.py"
NAMESPACES = {"urn:schemas-microsoft-com:asm.v1": "asm.v1", "urn:schemas-microsoft-com:asm.v3": "asm.v3",
              "urn:schemas-microsoft-com:compatibility.v1": "compatibility.v1"}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY_V1 = "{urn:schemas-microsoft-com:compatibility.v1}"
IDENTITY = ("type", "name", "version", "processorArchitecture")
LEVEL = f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel"
SUPPORTED_OS = f"{COMPATIBILITY_V1}compatibility/{COMPATIBILITY_V1}application/{COMPATIBILITY_V1}supportedOS"
# Each Windows that an application manifest can name as supported: its
# version, the id that names it, and its name, as Microsoft's reference
# "Application manifests" gives them in its section on the supportedOS
# element (https://learn.microsoft.com/en-us/windows/win32/sbscs/
# application-manifests). Windows XP and Server 2003 read no such list.
# The manifest names each one from the Windows floor on; what writes it
# reads packaging/windows/supported_os.txt, never this table.
WINDOWS = [("6.0", "e2011457-1546-43c5-a5fe-008deee3d3f0", "Windows Vista"),
           ("6.1", "35138b9a-5d96-4fbd-8e2d-a2440225f93a", "Windows 7"),
           ("6.2", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "Windows 8"),
           ("6.3", "1f676c76-80e1-4239-95bb-83d0f6d0da78", "Windows 8.1"),
           ("10.0", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a", "Windows 10 and 11")]


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the build's: x.y.z, or x.y.z+<n>.<...> between releases")
    parser.add_argument("--floor", required=True, help="the Windows floor, as major.minor")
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


def numbers(version):
    return tuple(int(part) for part in version.split("."))


def supported_from(floor):
    """The Windows from the floor on: (id, name) of each."""
    return [(id, name) for version, id, name in WINDOWS if numbers(version) >= numbers(floor)]


def expected_tree(args):
    """The manifest that the exe must hold, as ElementTree builds it."""
    root = ElementTree.Element(ASM_V1 + "assembly", manifestVersion="1.0")
    ElementTree.SubElement(root, ASM_V1 + "assemblyIdentity", type="win32", name="stringa",
                           version=windows_numbers(args.version), processorArchitecture="x86")
    level = root
    for name in ("trustInfo", "security", "requestedPrivileges"):
        level = ElementTree.SubElement(level, ASM_V3 + name)
    ElementTree.SubElement(level, ASM_V3 + "requestedExecutionLevel", level="asInvoker", uiAccess="false")
    application = ElementTree.SubElement(ElementTree.SubElement(root, COMPATIBILITY_V1 + "compatibility"),
                                         COMPATIBILITY_V1 + "application")
    for id, _ in supported_from(args.floor):
        ElementTree.SubElement(application, COMPATIBILITY_V1 + "supportedOS", Id=f"{{{id}}}")
    return root


def named(tag):
    """A tag or an attribute's name, its namespace shown by the short name
    of NAMESPACES."""
    if not tag.startswith("{"):
        return tag
    uri, name = tag[1:].split("}", 1)
    return f"{NAMESPACES.get(uri, '{' + uri + '}')}:{name}"


def members(root):
    """Each element and each attribute of the tree, by its path: an
    element's value is its text, an attribute's its value. Elements of one
    tag beside each other are told apart by their attributes."""
    found = {}

    def walk(element, parent, siblings):
        same = [other for other in siblings if other.tag == element.tag]
        told = " ".join(f"{named(name)}={value}" for name, value in sorted(element.attrib.items()))
        path = f"{parent}/{named(element.tag)}" + (f"[{told}]" if len(same) > 1 else "")
        found[path] = {"value": (element.text or "").strip() or None}
        for name, value in element.attrib.items():
            found[f"{path}@{named(name)}"] = {"value": value}
        for child in element:
            walk(child, path, list(element))

    if root is not None:
        walk(root, "", [root])
    return found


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


def recovered_tree(text, args):
    """What Windows would read of the manifest, were it well-formed: the
    tree that libxml2 recovers from it."""
    recovered = subprocess.run([args.xmllint, "--recover", "-"], input=text, capture_output=True).stdout
    return ElementTree.fromstring(recovered) if recovered.strip() else None


def facts(args):
    names, text = manifests(pefile.PE(str(args.exe)))
    try:
        ElementTree.fromstring(text)
        well_formed = True
    except ElementTree.ParseError:
        well_formed = False
    return {
        "manifests": names,
        "well-formed": well_formed,
        "members": members(recovered_tree(text, args)),
        "version": args.version,
        "floor": Version(args.floor),
    }


def members_faults(root, args):
    """The elements and attributes added to the expected tree, or missing
    from it, and the texts that differ from it. (The attributes' values
    are each held by a check of its own.)"""
    found, expected = members(root), members(expected_tree(args))
    where = f"Its home is {HOME}, its check {CHECK}'s expected_tree"
    faults = [f"the manifest holds {'the attribute' if '@' in path else 'the element'} {path}, which is none of "
              f"its members. {where}: add it to both, or take it out of {HOME}"
              for path in found if path not in expected]
    faults += [f"the manifest lacks {'the attribute' if '@' in path else 'the element'} {path}. {where}: "
               f"put it back in {HOME}, or take it out of both" for path in expected if path not in found]
    faults += [f"the manifest's {path} holds the text '{found[path]['value']}', not '{expected[path]['value'] or ''}'"
               for path in found if path in expected and "@" not in path and found[path] != expected[path]]
    return faults


def supported_os_faults(root, args):
    expected = supported_from(args.floor)
    found = supported_ids(root)
    if found == [id for id, _ in expected]:
        return []
    known = {id: name for _, id, name in WINDOWS}
    shown = "; ".join(f"{id} ({known.get(id, 'no Windows')})" for id in found)
    return [f"its supportedOS ids are '{shown}', but Microsoft's ids of each Windows from the Windows floor "
            f"{args.floor} on are '{'; '.join(f'{id} ({name})' for id, name in expected)}', in that order"]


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
    level = root.find(LEVEL)
    read = (level.get("level"), level.get("uiAccess")) if level is not None else (None, None)
    if read != ("asInvoker", "false"):
        faults.append(f"requestedExecutionLevel is level '{read[0]}' uiAccess '{read[1]}', not asInvoker and false")
    # Windows refuses to start an x86 program that depends on an assembly
    # for another processor.
    foreign = [name for name in dependencies(root) if not name.endswith(("(x86)", "(*)"))]
    if foreign:
        faults.append(f"the manifest depends on an assembly that is not for x86 or '*': {', '.join(foreign)}")
    return faults + supported_os_faults(root, args) + members_faults(root, args)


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
    """The first supportedOS id with its last digit changed."""
    start = text.find('<supportedOS Id="{')
    if start < 0:
        raise Unchanged("the manifest names no supportedOS")
    last = text.index("}", start) - 1
    return text[:last] + ("0" if text[last] != "0" else "1") + text[last + 1:]


def without_the_windows(name):
    """The manifest without the supportedOS of the Windows `name`, and its
    comment."""
    ids = {windows: id for _, id, windows in WINDOWS}
    return lambda text, args: checker.sub(rf' *<!-- {name} -->\n *<supportedOS Id="\{{{ids[name]}\}}"/>\n', "", text)


def with_a_windows_added(text, args):
    """The manifest naming one more Windows, by an id that Microsoft gives
    none."""
    return replaced(text, "</application>",
                    '  <supportedOS Id="{00000000-0000-0000-0000-000000000001}"/>\n    </application>')


def another_floor(args, work):
    """The floor raised to the second Windows from the floor on: the
    manifest names one Windows too many for it."""
    from_the_floor = [version for version, _, _ in WINDOWS if numbers(version) >= numbers(args.floor)]
    if len(from_the_floor) < 2:
        raise Unchanged(f"fewer than two Windows from the floor {args.floor} on have an id")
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


ACTIVE_CODE_PAGE = """  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
    </windowsSettings>
  </application>
</assembly>"""
SUPPORTED = (r"its supportedOS ids are '[^']*', but Microsoft's ids of each Windows from the Windows floor [0-9.]+ "
             r"on are ")
IDENTITY_PATH = r"/asm\.v1:assembly/asm\.v1:assemblyIdentity"

KNOWN_BAD = [
    KnownBad("AManifestWithoutItsIdentity", edited(without_the_identity), fact="members", change="removed",
             expect=r"the manifest opens with 'trustInfo type= name= version= processorArchitecture=', "
                    r"not 'assemblyIdentity"),
    KnownBad("AnIdentityOfAnotherVersion", edited(another_version), fact="members/value", change="changed",
             expect=r"opens with 'assemblyIdentity type=win32 name=stringa version=[0-9.]+[12] "
                    r"processorArchitecture=x86', not"),
    KnownBad("AManifestOfAnotherFloor", another_floor, fact="floor", change="raised",
             expect=SUPPORTED + r"'35138b9a-[^']*\(Windows 7\);"),
    KnownBad("ADependencyForAnotherProcessor", edited(a_foreign_dependency), fact="members", change="added",
             expect=r"depends on an assembly that is not for x86 or '\*': Microsoft\.Windows\.Common-Controls \(amd64\)"),
    KnownBad("AnElevatedManifest", text_replaced('level="asInvoker"', 'level="requireAdministrator"'),
             fact="members/value", change="changed", expect=r"requestedExecutionLevel is level 'requireAdministrator'"),
    KnownBad("AMalformedManifest", text_replaced("</assembly>", ""), fact="well-formed", change="changed",
             expect=r"its manifest is not well-formed XML: no element found"),
    KnownBad("AnIdentityOfAnotherName", text_replaced('name="stringa"', 'name="stringo"'), fact="members/value",
             change="changed", expect=r"opens with 'assemblyIdentity type=win32 name=stringo"),
    KnownBad("AnIdentityOfAnotherProcessor",
             text_replaced('processorArchitecture="x86"', 'processorArchitecture="ia64"'), fact="members/value",
             change="changed", expect=r"processorArchitecture=ia64', not"),
    KnownBad("AnotherUiAccess", text_replaced('uiAccess="false"', 'uiAccess="true"'), fact="members/value",
             change="changed", expect=r"level 'asInvoker' uiAccess 'true'"),
    KnownBad("AnotherExecutionLevel", text_replaced('level="asInvoker"', 'level="highestAvailable"'),
             fact="members/value", change="changed", expect=r"level 'highestAvailable' uiAccess 'false'"),
    KnownBad("AnotherManifestVersion", text_replaced('manifestVersion="1.0"', 'manifestVersion="2.0"'),
             fact="members/value", change="changed",
             expect=r"no assembly element of manifestVersion 1\.0 in the asm\.v1 namespace"),
    KnownBad("AManifestOfAnotherId", another_id, fact="manifests", change="renamed",
             expect=r"must hold one manifest, as resource 1 of type 24; it holds: \[2\]"),
    # The supported Windows, held to Microsoft's ids.
    KnownBad("ASupportedOsIdChanged", edited(a_supported_os_id_changed), fact="members", change="renamed",
             expect=SUPPORTED.replace("'[^']*'", r"'e2011457-1546-43c5-a5fe-008deee3d3f1 \(no Windows\);[^']*'")),
    KnownBad("Windows81Dropped", edited(without_the_windows("Windows 8.1")), fact="members", change="removed",
             expect=SUPPORTED.replace("'[^']*'", r"'(?![^']*Windows 8\.1)[^']*'") + r"'[^']*\(Windows 8\.1\);"),
    KnownBad("AWindowsAdded", edited(with_a_windows_added), fact="members", change="added",
             expect=SUPPORTED.replace("'[^']*'", r"'[^']*; 00000000-0000-0000-0000-000000000001 \(no Windows\)'")),
    # Each kind of member added and taken out.
    KnownBad("AnElementAdded", text_replaced("</assembly>", ACTIVE_CODE_PAGE), fact="members", change="added",
             expect=r"the manifest holds the element /asm\.v1:assembly/asm\.v3:application, which is none of its "
                    r"members\. Its home is packaging/windows/stringa\.manifest\.in, its check "
                    r"tests/windows/manifest\.py's expected_tree"),
    KnownBad("AnAttributeAdded",
             text_replaced('processorArchitecture="x86"/>', 'processorArchitecture="x86" language="*"/>'),
             fact="members", change="added",
             expect=rf"the manifest holds the attribute {IDENTITY_PATH}@language, which is none of its members"),
    KnownBad("AnElementRemoved", edited(lambda text, args: checker.sub(r"  <trustInfo .*</trustInfo>\n", "", text,
                                                                      flags=re.DOTALL)),
             fact="members", change="removed",
             expect=r"the manifest lacks the element /asm\.v1:assembly/asm\.v3:trustInfo\. Its home is [^ ]+, "
                    r"its check [^ ]+'s expected_tree: put it back in"),
    KnownBad("AnAttributeRemoved", text_replaced(' uiAccess="false"', ""), fact="members", change="removed",
             expect=r"the manifest lacks the attribute /asm\.v1:assembly/asm\.v3:trustInfo/.*"
                    r"asm\.v3:requestedExecutionLevel@uiAccess\."),
    KnownBad("AText", text_replaced("<security>", "<security>planted"), fact="members/value", change="added",
             expect=r"the manifest's /asm\.v1:assembly/asm\.v3:trustInfo/asm\.v3:security holds the text 'planted', "
                    r"not ''"),
]

checker.main(__name__)
