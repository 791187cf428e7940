"""A check with no known-bad case: configuring must refuse it."""

import checker

SUBJECT = "unproven_check.py"
KNOWN_BAD = []


def arguments(parser):
    pass


def check(args):
    return []


checker.main(__name__)
