"""README.md's front door: its Quick start as a user types it, in a bare
root of each Debian release that it names, as "Debian 12 (bookworm)"; a
tool that the suite needs and the install line does not name fails there.
(As root only: debootstrap and chroot need it.)"""

from ledger import readme_releases
from runner import Failure


def front_door(gate):
    """README's Quick start passes as written in a bare root of each Debian release it names (as root)."""
    releases = readme_releases((gate.tree / "README.md").read_text(encoding="utf-8"))
    if not releases:
        raise Failure("README.md's Quick start names no Debian release as 'Debian <number> (<codename>)'")
    if not gate.is_root:
        return []
    for release in releases:
        gate.run([".ci/front_door.sh", release, gate.scratch / "front-door", gate.scratch / "front-door-cache"])
    return [f"front-door {release}" for release in releases]
