"""A check with planted faults in some of its known-bad cases, for the
tests of checker.py: its text file must hold "colour=blue" and "count=2"
(its shade is read, but not checked), and it must be given the arguments
GIVEN. The cases named Planted..., listed only when asked for with
--when=planted, are each wrong in one way that checker.py must refuse."""

import warnings
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, replaced, with_values

SUBJECT = "planted.txt"
# What the test gives, each one argument: CMake, cmake or python3 could
# each split, take or garble one.
GIVEN = ["-L", "a b", "città"]


def arguments(parser):
    parser.add_argument("--text", type=Path, required=True)
    parser.add_argument("--given", action="append", default=[])
    parser.add_argument("--warn", action="store_true", help="warn, and otherwise pass")


def read(args):
    return dict(line.split("=", 1) for line in args.text.read_text(encoding="utf-8").split())


def facts(args):
    values = read(args)
    return {"colour": values.get("colour"), "count": int(values["count"]) if "count" in values else None,
            "shade": values.get("shade"), "given": args.given}


def check(args):
    if args.warn:
        warnings.warn("a planted warning", DeprecationWarning)
    values = read(args)
    faults = []
    if values.get("colour") != "blue":
        faults.append(f"its colour is {values.get('colour')!r}, not 'blue'")
    if values.get("count") != "2":
        faults.append(f"its count is {values.get('count')!r}, not '2'")
    if args.given != GIVEN:
        faults.append(f"it was given {args.given}, not {GIVEN}")
    return faults


def text_changed(old, new):
    def make(args, work):
        changed = work / "planted.txt"
        changed.write_text(replaced(args.text.read_text(encoding="utf-8"), old, new), encoding="utf-8")
        return with_values(args, text=changed)
    return make


def finds_nothing(args, work):
    raise Unchanged("the text holds no 'shape'")


KNOWN_BAD = [
    KnownBad("WrongColour", text_changed("colour=blue", "colour=red"), fact="colour", change="changed",
             expect="its colour is 'red', not 'blue'"),
    KnownBad("CountRaised", text_changed("count=2", "count=3"), fact="count", change="raised",
             expect="its count is '3', not '2'"),
    KnownBad("AnArgumentDropped", lambda args, work: with_values(args, given=args.given[1:]),
             fact="given", change="removed", expect="it was given .*, not"),
    # The planted faults of the cases themselves:
    KnownBad("PlantedPassedInput", text_changed("shade=light", "shade=dark"), fact="shade", change="changed",
             expect=".", when=("planted",)),
    KnownBad("PlantedAnotherMessage", text_changed("colour=blue", "colour=red"), fact="colour", change="changed",
             expect="its count is", when=("planted",)),
    KnownBad("PlantedNothingToChange", finds_nothing, fact="colour", change="changed", expect=".",
             when=("planted",)),
    KnownBad("PlantedAnotherFactChanged", text_changed("colour=blue count=2", "colour=red count=3"),
             fact="colour", change="changed", expect="its colour", when=("planted",)),
    KnownBad("PlantedTheOtherWay", text_changed("count=2", "count=1"), fact="count", change="raised",
             expect="its count", when=("planted",)),
    KnownBad("PlantedNoFact", text_changed("count=2", "count=1"), expect="its count", when=("planted",)),
]

checker.main(__name__)
