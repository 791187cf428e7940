"""The licences of a table of linked components are those that the Debian
copyright files of the packages that ship them state, which the project
did not write: each component's SPDX expression must be exactly the
licences that the copyright file states for its files.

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
"""

import hashlib
import re
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values


def subject(args):
    return str(args.table)


def arguments(parser):
    parser.add_argument("--table", type=Path, required=True, help="linked_components.txt")
    parser.add_argument("--names", type=Path, required=True, help="licence_names.txt")
    parser.add_argument("--doc-dir", type=Path, default=Path("/usr/share/doc"), help="where the copyright files are")


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def read_rows(path):
    rows = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            rows.append(line.split())
    return rows


def licence_names(path):
    dep5, phrases = {}, []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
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


def check(args):
    faults = []
    table_path, names_path, doc_dir = args.table, args.names, args.doc_dir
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
        copyright_paths = sorted(doc_dir.glob(f"{package}/copyright"))
        if not copyright_paths:
            faults.append(f"{component}: {doc_dir} holds no {package}/copyright: is {package} installed?")
        for copyright_path in copyright_paths:
            faults += copyright_faults(component, expression, copyright_path, patterns, table_path, names_path,
                                       dep5, phrases)
    for component in sources:
        if component not in licences:
            faults.append(f"{component}: a row says where its licence is stated, but it has no licence row")
    return faults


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


def copyright_files(args):
    """Each package's copyright file in the doc folder, by its path there,
    and its SHA-256."""
    return sorted((str(path.relative_to(args.doc_dir)), hashlib.sha256(path.read_bytes()).hexdigest())
                  for path in args.doc_dir.glob("*/copyright") if path.is_file())


def facts(args):
    rows = read_rows(args.table)
    return {
        "licences": {row[1]: {"terms": terms(" ".join(row[2:]))} for row in rows if row[0] == "licence"},
        "stated in": {row[1]: {"kind": row[0], "where": row[2], "patterns": row[3:]}
                      for row in rows if row[0] in ("debian", "header")},
        "copyright files": copyright_files(args),
        "licence names": args.names.read_text(encoding="utf-8").splitlines(),
    }


def changed_table(change):
    def make(args, work):
        table = work / args.table.name
        table.write_text(change(args.table.read_text(encoding="utf-8")), encoding="utf-8")
        return with_values(args, table=table)
    return make


FIRST_LICENCE = re.compile(r"^licence ([^ ]+) (.+)$", re.MULTILINE)


def first_licence(text):
    found = FIRST_LICENCE.search(text)
    if not found:
        raise Unchanged("the table has no licence row")
    return found


def widened(text):
    found = first_licence(text)
    return text[:found.end(2)] + " AND MIT" + text[found.end(2):]


def stated_nowhere(text):
    return checker.sub(rf"^(debian|header) {re.escape(first_licence(text)[1])} .*\n", "", text, flags=re.MULTILINE)


def narrowed(text):
    found = re.search(r"^licence [^ ]+ (.+)( AND [^ ]+)$", text, re.MULTILINE)
    if not found:
        raise Unchanged("the table has no licence of two terms")
    return text[:found.start(2)] + text[found.end(2):]


def without_the_packages(args, work):
    """A doc folder of a machine without the packages installed."""
    docs = work / "doc"
    docs.mkdir()
    return with_values(args, doc_dir=docs)


def another_version_beside(args, work):
    """The doc folder of a machine with two versions of a package that a row
    names by a '*' (two GCCs' libgcc-*-dev): the real copyright files, and
    beside them another version's that states none."""
    rows = read_rows(args.table)
    versioned = [row[2] for row in rows if row[0] == "debian" and "*" in row[2]]
    if not versioned:
        raise Unchanged(f"{args.table} names no package by a '*'")
    docs = work / "doc"
    for name, _ in copyright_files(args):
        (docs / name).parent.mkdir(parents=True, exist_ok=True)
        (docs / name).write_bytes((args.doc_dir / name).read_bytes())
    other = docs / versioned[0].replace("*", "0") / "copyright"
    other.parent.mkdir(parents=True)
    other.write_text("This copyright file states no licence.\n", encoding="utf-8")
    return with_values(args, doc_dir=docs)


KNOWN_BAD = [
    KnownBad("ALicenceWidened", changed_table(widened), fact="licences/terms", change="added",
             expect=r"^[^ ]+: [^\n]* gives the licence '[^']* AND MIT', but"),
    KnownBad("ALicenceStatedNowhere", changed_table(stated_nowhere), fact="stated in", change="removed",
             expect=r"^[^ ]+: [^\n]* has no 'debian' or 'header' row"),
    KnownBad("ALicenceOfAPackageNotInstalled", without_the_packages, fact="copyright files", change="removed",
             expect=r"holds no [^ ]+/copyright: is [^ ]+ installed\?"),
    KnownBad("ALicenceNotStatedByAnotherVersion", another_version_beside, fact="copyright files", change="added",
             when=("linux",), expect=r"/[^/ ]*-0-[^/ ]*/copyright does not state"),
    KnownBad("ALicenceNarrowed", changed_table(narrowed), fact="licences/terms", change="removed", when=("windows",),
             expect=r": [^\n]* gives the licence '(?![^']* AND )[^']+', but [^\n]* states [^ ]+ AND "),
]

checker.main(__name__)
