"""What every check shares: its good case, its known-bad cases, and how
a test runs either.

A check is one module. It defines

    def arguments(parser): ...        the command line it takes (argparse)
    def check(args): ...              the faults it finds, as a list of
                                      lines; none when all is well
    SUBJECT = "..."                   the file to mend when it fails (or
                                      def subject(args))
    def facts(args): ...              (optional) what it compares, as a
                                      dict of fact -> value, read from
                                      the artifact
    KNOWN_BAD = [KnownBad(...), ...]  its known-bad cases, beside it
    def rows(conditions): ...         (optional) for a check of a table
                                      of good cases, each a test of its
                                      own: the rows that the conditions
                                      allow; it then takes --row=NAME

and ends with `checker.main(__name__)`. Run

    check.py ARGS...                  the check of the real artifact
    check.py --case NAME ARGS...      the case: it makes the known-bad
                                      input from the real one, and passes
                                      only when the check rejects it with
                                      the case's own message
    check.py --list-cases [--when W]  the cases' names, one a line, for
                                      CMake to register
    check.py --list-rows [--when W]   the rows' names, likewise

A case whose check has facts() proves itself first: the known-bad input
must differ from the real one in exactly the fact it names, in the way it
names, or the case fails, naming what else changed (see change_made: a
fact may be one value, a list, or a table of entries).
"""

import argparse
import re
import shutil
import stat
import sys
import tempfile
import warnings
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

# The ways a case may change its fact. For a set or a list of values:
# added and removed grow or shrink it, renamed swaps members for others
# of the same count. For one value: added and removed make it present or
# absent, raised and lowered move it by the order the fact's value has
# (see Version for versions), changed makes it anything else.
CHANGES = ("added", "removed", "renamed", "raised", "lowered", "changed")


@dataclass(frozen=True)
class KnownBad:
    """One known-bad case of a check: `make(args, work)` returns the
    arguments that give the check the known-bad input, made in the empty
    folder `work` (a Path) from the real input that `args` names; `expect`
    is a regular expression that the check's message must match."""

    name: str
    make: Callable[[argparse.Namespace, Path], argparse.Namespace]
    expect: str
    fact: Optional[str] = None
    change: Optional[str] = None
    when: tuple = field(default=())

    def __post_init__(self):
        if not re.fullmatch(r"[A-Z][A-Za-z0-9-]*", self.name):
            raise ValueError(f"case name {self.name!r} is not a CTest name in CamelCase")
        if self.change is not None and self.change not in CHANGES:
            raise ValueError(f"case {self.name}: change {self.change!r} is not one of {CHANGES}")
        re.compile(self.expect)


class Unchanged(Exception):
    """Raised by a maker that did not find what it should change."""


def replaced(text, old, new, count=1):
    """`text` with `old` replaced by `new`, where `old` occurs exactly
    `count` times; anything else raises Unchanged."""
    found = text.count(old)
    if found != count:
        raise Unchanged(f"{old!r} occurs {found} times, not {count}")
    return text.replace(old, new)


def sub(pattern, new, text, count=1, flags=0):
    """re.subn that raises Unchanged unless it replaced exactly `count`
    matches."""
    result, made = re.subn(pattern, new, text, flags=flags)
    if made != count:
        raise Unchanged(f"/{pattern}/ matches {made} times, not {count}")
    return result


def with_values(args, **values):
    """A copy of `args` with these values."""
    changed = argparse.Namespace(**vars(args))
    for name, value in values.items():
        if not hasattr(args, name):
            raise Unchanged(f"the check takes no argument {name!r}")
        setattr(changed, name, value)
    return changed


def copy_tree(source, work):
    """A copy of the folder `source` in `work`, for a maker to change:
    its owner may write it, though the source is read-only."""
    copy = Path(work) / Path(source).name
    shutil.copytree(source, copy, symlinks=True)
    for path in [copy, *copy.rglob("*")]:
        if not path.is_symlink():
            path.chmod(path.stat().st_mode | stat.S_IWUSR)
    return copy


class Version:
    """A version compared as dpkg compares it, for facts raised or
    lowered. (dpkg --compare-versions, not a rule of our own.)"""

    def __init__(self, text):
        self.text = text

    def __eq__(self, other):
        return isinstance(other, Version) and self._compare("eq", other)

    def __lt__(self, other):
        return self._compare("lt", other)

    def __gt__(self, other):
        return self._compare("gt", other)

    def __repr__(self):
        return f"Version({self.text!r})"

    def __hash__(self):
        return hash(self.text)

    def _compare(self, relation, other):
        import subprocess

        return subprocess.run(["dpkg", "--compare-versions", self.text, relation, other.text]).returncode == 0


def _collection(value):
    return isinstance(value, (set, frozenset, list, tuple))


def _table(value):
    return isinstance(value, dict) and all(isinstance(entry, dict) for entry in value.values())


def _entries_changed(table, attribute, change, before, after):
    """Why the entries `after` are not `before` with entries `change`d (no
    `attribute`: the entries in both as they were), or with that attribute
    of some of them changed so, and nothing else; None when they are."""
    if not attribute:
        touched = [entry for entry in before if entry in after and before[entry] != after[entry]]
        if touched:
            return f"it changes the {table} {touched} as well"
        return change_made(table, change, {table: list(before)}, {table: list(after)})
    if before.keys() != after.keys():
        return f"its {table} are {sorted(after)}, but the real input's are {sorted(before)}"
    changed = [entry for entry in before if before[entry] != after[entry]]
    if not changed:
        return f"its {table} are as the real input's"
    for entry in changed:
        reason = change_made(attribute, change, before[entry], after[entry])
        if reason:
            return f"of the {table}, {entry}: {reason}"
    return None


def change_made(fact, change, real, bad):
    """Why `bad` is not `real` with its `fact` changed as `change` says;
    None when it is.

    A fact may be a table of entries, {entry: {attribute: value}}. A case
    then names the table ("tools") when it adds, removes or renames
    entries, which leaves the entries in both as they were; or one
    attribute of the entries ("tools/version"), changed in some of them
    as `change` says, and nothing else of them."""
    if real.keys() != bad.keys():
        return (f"its facts are {sorted(bad)}, but the real input's are {sorted(real)}: "
                "a fact is read apart from those compared")
    table, _, attribute = fact.partition("/")
    if (fact == table or fact not in real) and _table(real.get(table)) and _table(bad.get(table)):
        others = [name for name in real if name != table and real[name] != bad[name]]
        if others:
            shown = "; ".join(f"{name}: {real[name]!r} -> {bad[name]!r}" for name in others)
            return f"it changes more than {table}: {shown}"
        return _entries_changed(table, attribute, change, real[table], bad[table])
    others = [name for name in real if name != fact and real[name] != bad[name]]
    if others:
        shown = "; ".join(f"{name}: {real[name]!r} -> {bad[name]!r}" for name in others)
        return f"it changes more than {fact}: {shown}"
    if fact not in real:
        return f"it names the fact {fact!r}, which is not one of {sorted(real)}"
    before, after = real[fact], bad[fact]
    if before == after:
        return f"its {fact} is {before!r}, as the real input's"
    shown = f"{fact}: {before!r} -> {after!r}"
    if _collection(before) and _collection(after):
        gone = [item for item in before if item not in after]
        new = [item for item in after if item not in before]
        ways = {
            "added": new and not gone,
            "removed": gone and not new,
            "renamed": gone and new and len(gone) == len(new) and len(before) == len(after),
            "changed": True,
        }
        if change not in ways:
            return f"{shown} is a collection, which cannot be {change}"
        return None if ways[change] else f"{shown} is not {change}"
    ways = {
        "added": before is None and after is not None,
        "removed": before is not None and after is None,
        "changed": True,
    }
    if change in ("raised", "lowered"):
        if before is None or after is None:
            return f"{shown} is not {change}: one side has none"
        return None if (after > before if change == "raised" else after < before) else f"{shown} is not {change}"
    if change not in ways:
        return f"{shown} cannot be {change}"
    return None if ways[change] else f"{shown} is not {change}"


def _subject(module, args):
    if hasattr(module, "subject"):
        return module.subject(args)
    return module.SUBJECT


def _report(module, args, faults):
    print(f"{_subject(module, args)}:")
    for fault in faults:
        print("  " + str(fault).replace("\n", "\n    "))


def _run_case(module, case, args, work):
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    try:
        bad = case.make(args, work)
    except Unchanged as reason:
        print(f"{case.name}: its maker found nothing to change: {reason}")
        return 1
    if hasattr(module, "facts"):
        if case.fact is None or case.change is None:
            print(f"{case.name}: names no fact and change, but the check compares facts")
            return 1
        reason = change_made(case.fact, case.change, module.facts(args), module.facts(bad))
        if reason:
            print(f"{case.name}: its known-bad input is not the real one with {case.fact} {case.change}: {reason}")
            return 1
    faults = module.check(bad)
    if faults:
        _report(module, bad, faults)
    if not faults:
        print(f"{case.name}: the check passed its known-bad input: it no longer rejects what it must")
        return 1
    message = "\n".join(str(fault) for fault in faults)
    if not re.search(case.expect, message):
        print(f"{case.name}: the check failed, but without the message it must give: /{case.expect}/")
        return 1
    return 0


def main(name):
    """Runs the module `name` (its __name__) as a check, a case of it, or
    the list of its cases, by its command line."""
    module = sys.modules[name]
    if name != "__main__":
        return
    # A check that warns (a deprecated call, say) fails, whether or not
    # its checks pass: the warning is tomorrow's error.
    warnings.simplefilter("error")
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--list-cases", action="store_true", help="print the known-bad cases' names")
    common.add_argument("--when", action="append", default=[], help="a condition that some cases need")
    common.add_argument("--case", help="run this known-bad case instead of the check")
    common.add_argument("--work-dir", type=Path, help="an empty folder of the test's own (default: a temporary one)")
    common.add_argument("--list-rows", action="store_true", help="print the rows' names, for a check of rows")
    listing = common.parse_known_args()[0]
    if listing.list_rows:
        for row in module.rows(listing.when):
            print(row)
        return
    cases = [case for case in module.KNOWN_BAD if all(w in listing.when for w in case.when)]
    if listing.list_cases:
        for case in cases:
            print(case.name)
        return
    parser = argparse.ArgumentParser(description=(module.__doc__ or "").strip().split("\n")[0], parents=[common])
    module.arguments(parser)
    args = parser.parse_args()
    if args.case is None:
        faults = module.check(args)
        if faults:
            _report(module, args, faults)
            sys.exit(1)
        return
    chosen = [case for case in cases if case.name == args.case]
    if not chosen:
        sys.exit(f"no case {args.case!r} (with {args.when}); the cases are {[c.name for c in cases]}")
    if args.work_dir:
        sys.exit(_run_case(module, chosen[0], args, args.work_dir))
    with tempfile.TemporaryDirectory(prefix="stringa-case.") as work:
        sys.exit(_run_case(module, chosen[0], args, Path(work) / "case"))


def run(command, **options):
    """subprocess.run of `command`, its output captured as text."""
    import subprocess

    return subprocess.run(command, capture_output=True, text=True, **options)

