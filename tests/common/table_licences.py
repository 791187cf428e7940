"""Holds the licences of a table of linked components to the Debian
copyright files of the packages that ship them, which the project did not
write: each component's SPDX expression must be exactly the licences that
the copyright file states for its files.

    table_licences.py <linked_components.txt> <licence_names.txt> [<doc dir>]

The table's rows read here:
    licence <component> <SPDX expression>
    debian <component> <package> [<Files pattern>...]
        the copyright file of <package> states the component's licences:
        machine-readable (DEP-5), in the paragraphs whose Files: field
        names each pattern given, which must be exactly the component's;
        or in free form, where none is given, whose words for the
        component's licence must stand in it. A '*' in <package> stands
        for a version that differs between Debian's releases
        (libgcc-*-dev): every installed package it matches must state
        them, and at least one must be installed
    header <component> <source file>
        the licence is that of a source file's header, which no Debian
        copyright file gives (reviewed by hand, and not compared here)
licence_names.txt maps DEP-5 names and free-form words to SPDX.
Prints each fault on a line and exits 1 when there is any.
"""

import pathlib
import re
import sys


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def read_rows(path):
    rows = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            rows.append(line.split())
    return rows


def licence_names(path):
    dep5, phrases = {}, []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("dep5 "):
            _, name, expression = line.split(" ", 2)
            dep5[name] = expression
        elif line.startswith("phrase "):
            expression, _, phrase = line.removeprefix("phrase ").partition(" | ")
            phrases.append((expression, words(phrase)))
    return dep5, phrases


def paragraphs(copyright_text):
    """The DEP-5 paragraphs, each as {field: value} (continuation lines
    joined to their field's value)."""
    found = []
    for block in re.split(r"\n\s*\n", copyright_text):
        fields, current = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and current:
                fields[current] += "\n" + line.strip()
            elif ":" in line:
                current, _, value = line.partition(":")
                fields[current] = value.strip()
        if fields:
            found.append(fields)
    return found


def terms(expression):
    return sorted(term.strip() for term in expression.split(" AND "))


def main(table_path, names_path, doc_dir="/usr/share/doc"):
    faults = []
    dep5, phrases = licence_names(names_path)
    rows = read_rows(table_path)
    licences = {row[1]: " ".join(row[2:]) for row in rows if row[0] == "licence"}
    sources = {row[1]: row for row in rows if row[0] in ("debian", "header")}
    for component, expression in licences.items():
        source = sources.get(component)
        if source is None:
            faults.append(f"{component}: {table_path} has no 'debian' or 'header' row to say where its licence is stated")
            continue
        if source[0] == "header":
            continue
        package, patterns = source[2], source[3:]
        copyright_paths = sorted(pathlib.Path(doc_dir).glob(f"{package}/copyright"))
        if not copyright_paths:
            faults.append(f"{component}: {doc_dir} holds no {package}/copyright: is {package} installed?")
        for copyright_path in copyright_paths:
            faults += copyright_faults(component, expression, copyright_path, patterns, table_path, names_path,
                                       dep5, phrases)
    for component in sources:
        if component not in licences:
            faults.append(f"{component}: a row says where its licence is stated, but it has no licence row")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def copyright_faults(component, expression, copyright_path, patterns, table_path, names_path, dep5, phrases):
    """Where the copyright file copyright_path does not state exactly the
    licence expression of component."""
    faults = []
    try:
        text = copyright_path.read_text(encoding="utf-8")
    except OSError as error:
        return [f"{component}: cannot read {copyright_path}: {error}"]
    if not patterns:
        # A file in free form states many licences, for the parts of its
        # source: this component's must be among them.
        for term in terms(expression):
            wording = [phrase for spdx, phrase in phrases if spdx == term]
            if not wording:
                faults.append(f"{component}: {table_path} gives the licence '{expression}', but {names_path} "
                              f"gives no words in which a copyright file in free form states '{term}'")
            elif wording[0] not in words(text):
                faults.append(f"{component}: {table_path} gives the licence '{expression}', but "
                              f"{copyright_path} does not state '{term}' in the words '{wording[0]}'")
        return faults
    stated = []
    for pattern in patterns:
        named = [p for p in paragraphs(text) if pattern in p.get("Files", "").split()]
        if len(named) != 1:
            faults.append(f"{component}: {copyright_path} has {len(named)} paragraphs whose Files: "
                          f"names {pattern}, not one")
            continue
        name = named[0].get("License", "").split("\n")[0].strip()
        if name not in dep5:
            faults.append(f"{component}: {names_path} does not map the DEP-5 licence '{name}' to SPDX")
            continue
        stated.append(dep5[name])
    stated_terms = sorted({term for licence in stated for term in terms(licence)})
    if not stated_terms or terms(expression) != stated_terms:
        faults.append(f"{component}: {table_path} gives the licence '{expression}', but {copyright_path} "
                      f"states {' AND '.join(stated_terms) or 'none that ' + names_path + ' names'}")
    return faults


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
