"""The tests of checker.py: how it compares a known-bad input's facts
with the real one's, and that it refuses each kind of unsound case (the
planted cases of known_bad/planted_check.py)."""

import subprocess
import sys
import unittest
from pathlib import Path

from checker import Version, change_made

HERE = Path(__file__).parent
PLANTED = [sys.executable, "-B", str(HERE / "known_bad" / "planted_check.py"),
           "--text", str(HERE / "known_bad" / "planted.txt"), "--given=-L", "--given=a b", "--given=città"]


class ChangeMade(unittest.TestCase):
    # fact, change, real value, known-bad value, None or a part of the reason
    ROWS = [
        ("added", None, "x", None), ("added", "x", None, "is not added"),
        ("removed", "x", None, None), ("removed", None, "x", "is not removed"),
        ("raised", 1, 2, None), ("raised", 2, 1, "is not raised"),
        ("lowered", 2, 1, None), ("lowered", 1, 2, "is not lowered"),
        ("raised", Version("1.1.0"), Version("1.1.0+1.gabc"), None),
        ("raised", Version("1.1.0"), Version("1.1.0~rc1"), "is not raised"),
        ("raised", None, 1, "one side has none"),
        ("changed", "a", "b", None), ("changed", "a", "a", "as the real input's"),
        ("added", ["a"], ["a", "b"], None), ("added", ["a"], ["b"], "is not added"),
        ("removed", ["a", "b"], ["a"], None), ("removed", ["a"], ["b"], "is not removed"),
        ("renamed", ["a", "b"], ["a", "c"], None), ("renamed", ["a"], ["a", "b"], "is not renamed"),
        ("renamed", ["a", "b"], ["c"], "is not renamed"),
        ("raised", ["a"], ["b"], "cannot be raised"), ("renamed", "a", "b", "cannot be renamed"),
    ]

    def test_each_way_of_change(self):
        for change, real, bad, reason in self.ROWS:
            with self.subTest(change=change, real=real, bad=bad):
                found = change_made("fact", change, {"fact": real, "other": 1}, {"fact": bad, "other": 1})
                if reason is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(reason, found or "")

    def test_tables_of_entries(self):
        real = {"tools": {"g++": {"version": Version("12.2"), "purl": "p"}, "ld": {"version": Version("2.40"), "purl": "q"}}}
        def bad(**tools):
            return {"tools": {**real["tools"], **tools}}
        rows = [
            ("tools", "added", bad(nm={"version": Version("1"), "purl": "r"}), None),
            ("tools", "removed", {"tools": {"g++": real["tools"]["g++"]}}, None),
            ("tools", "renamed", {"tools": {"g++": real["tools"]["g++"], "ld.planted": real["tools"]["ld"]}}, None),
            ("tools", "added", {"tools": {"g++": real["tools"]["g++"]}}, "is not added"),
            ("tools/version", "raised", bad(ld={"version": Version("2.40.1"), "purl": "q"}), None),
            ("tools/version", "raised", bad(ld={"version": Version("2.39"), "purl": "q"}), "is not raised"),
            ("tools/version", "raised", bad(ld={"version": Version("2.41"), "purl": "changed"}), "changes more than"),
            ("tools", "removed", {"tools": {"g++": {"version": Version("1"), "purl": "p"}}}, "as well"),
        ]
        for fact, change, known_bad, reason in rows:
            with self.subTest(fact=fact, change=change, bad=known_bad):
                found = change_made(fact, change, real, known_bad)
                if reason is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(reason, found or "")

    def test_another_fact_changed_or_added(self):
        self.assertIn("changes more than fact: other: 1 -> 2",
                      change_made("fact", "changed", {"fact": 1, "other": 1}, {"fact": 2, "other": 2}))
        self.assertIn("a fact is read apart",
                      change_made("fact", "changed", {"fact": 1}, {"fact": 2, "other": 1}))
        self.assertIn("not one of", change_made("missing", "changed", {"fact": 1}, {"fact": 1}))


class UnsoundCases(unittest.TestCase):
    # case, the reason checker.py gives for refusing it
    ROWS = [
        ("PlantedPassedInput", "the check passed its known-bad input"),
        ("PlantedAnotherMessage", "without the message it must give: /its count is/"),
        ("PlantedNothingToChange", "its maker found nothing to change: the text holds no 'shape'"),
        ("PlantedAnotherFactChanged", "it changes more than colour: count: 2 -> 3"),
        ("PlantedTheOtherWay", "count: 2 -> 1 is not raised"),
        ("PlantedNoFact", "names no fact and change, but the check compares facts"),
    ]

    def run_planted(self, *arguments):
        return subprocess.run(PLANTED + list(arguments), capture_output=True, text=True, timeout=60)

    def test_each_is_refused_for_its_reason(self):
        for case, reason in self.ROWS:
            with self.subTest(case=case):
                result = self.run_planted("--when=planted", f"--case={case}")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(reason, result.stdout)

    def test_a_sound_case_passes(self):
        result = self.run_planted("--case=WrongColour")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_check_that_warns_fails(self):
        result = self.run_planted("--warn")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("DeprecationWarning: a planted warning", result.stderr)

    def test_conditional_cases_are_listed_only_when_asked_for(self):
        plain = self.run_planted("--list-cases").stdout.split()
        asked = self.run_planted("--list-cases", "--when=planted").stdout.split()
        self.assertEqual([case for case in asked if case not in plain], [case for case, _ in self.ROWS])
        self.assertNotEqual(self.run_planted("--case=PlantedNoFact").returncode, 0)


if __name__ == "__main__":
    unittest.main()
