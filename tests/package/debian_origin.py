"""Where the files that the program links in come from, by dpkg: the link
map's files, the Debian package that holds each, and that package's
fields. Read by the bill's check and the packages' facts check, with
nothing of the code that packs."""

import os
import pathlib
import re
import subprocess


def os_release():
    """os-release's ID, and ID-VERSION_ID: a Debian purl's namespace and
    its distro qualifier."""
    fields = {}
    for line in pathlib.Path("/etc/os-release").read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        fields[key] = value.strip('"')
    return fields["ID"], f'{fields["ID"]}-{fields["VERSION_ID"]}'


def owner_of(path):
    """The Debian package of the file that runs at path: the file it links
    to, through every link and alternative, whose owner dpkg-query -S names,
    or, where a package diverts that path to put its own file there, the
    package that dpkg-divert names; the path as given only where dpkg knows
    no owner of that file. None where it knows neither."""
    for form in (os.path.realpath(path), path):
        diverter = subprocess.run(["dpkg-divert", "--listpackage", form],
                                  capture_output=True, text=True, check=False).stdout.strip()
        if diverter and diverter != "LOCAL":
            return diverter
        # In the C locale: dpkg translates "diversion by", which is read here.
        run = subprocess.run(["dpkg-query", "-S", form], capture_output=True, text=True, check=False,
                             env=dict(os.environ, LC_ALL="C"))
        owners = [line.partition(": /")[0] for line in run.stdout.splitlines()
                  if not line.startswith("diversion by ")]
        if run.returncode == 0 and owners:
            return owners[0].split(", ")[0]
    return None


def package_fields(package):
    """The installed package's name, architecture, version, source and
    source version, and Built-Using, as dpkg-query gives them."""
    run = subprocess.run(
        ["dpkg-query", "-W", "-f=${Package}\t${Architecture}\t${Version}\t${source:Package}\t"
         "${source:Version}\t${Built-Using}", package],
        capture_output=True, text=True, check=True)
    names = ("package", "architecture", "version", "source", "source_version", "built_using")
    return dict(zip(names, run.stdout.split("\t")))


def upstream(version):
    """A Debian version without its epoch and Debian revision."""
    version = re.sub(r"^[0-9]+:", "", version)
    return version.rsplit("-", 1)[0] if "-" in version else version


def linked_files(map_path):
    """(path, member) of each archive member and object the map shows
    linked in, the project's own files (relative paths) left out."""
    linked = []
    for line in pathlib.Path(map_path).read_text(encoding="utf-8", errors="replace").splitlines():
        member = re.match(r"(/[^ (]+\.a)\(([^)]+)\)", line)
        loaded = re.match(r"LOAD (/\S+\.o)$", line)
        if member:
            linked.append((member.group(1), member.group(2)))
        elif loaded:
            linked.append((loaded.group(1), None))
    return linked
