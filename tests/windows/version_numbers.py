"""The four numbers of a Windows version that stand for a build's version:
its three, then the commits since the release that it names. So
"1.1.0+12.g<commit>" is 1.1.0.12, and the release "1.1.0" is 1.1.0.0."""

import re


def windows_numbers(version):
    """The numbers, dot-separated, of the build's `version`."""
    match = re.fullmatch(r"([0-9]+\.[0-9]+\.[0-9]+)(?:\+([0-9]+)\.[0-9a-z.]+)?", version)
    if not match:
        raise SystemExit(f"'{version}' is not a version of stringa's, <x.y.z> or <x.y.z>+<n>.<...>")
    return f"{match[1]}.{match[2] or 0}"


def count_off_by_one(version):
    """`version` with its count of commits since the release one off, of
    the same length; None for a release's, which has no count."""
    match = re.fullmatch(r"([^+]+\+)([0-9]+)(\..*)", version)
    if not match or match[2] == "0":
        return None
    count = int(match[2])
    other = count - 1 if match[2][-1] != "0" else count + 1
    return f"{match[1]}{other}{match[3]}"
