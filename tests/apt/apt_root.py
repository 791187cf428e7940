"""A bare Debian in which the checks use apt as a user would, with the
commands README.md gives: the harness the in-Debian checks share (not a
check itself).

A bare root is made once per codename, by debootstrap (minbase, with
apt-file, which reads a repository's Contents) from the Debian mirror
that apt is set up with here, into the folder --roots names, where the
next check finds it; each case then runs in a fresh copy of it (an
overlay whose changes go into the case's own folder), as root, with no
network and a time bound. A repository folder published into a copy is
what apt there reads at file:/srv/stringa-apt, and at HTTP_ADDRESS once
the copy serves it over http. Making a root needs root (debootstrap,
chroot, mounts), as does running anything in one.
"""

import fcntl
import re
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

import checker

CODENAMES = ("bookworm", "trixie")
PROJECT = Path(__file__).resolve().parents[2]
README = PROJECT / "README.md"
# Where a copy serves the repository published into it, and the address
# README's <repository> stands for.
SERVED = "/srv/stringa-apt"
ADDRESS = f"file:{SERVED}"
# The address where a copy serves it over http instead, as a web server
# would and as users have it: over file: apt 3.0 reads an index at its
# own name, though Release's Acquire-By-Hash names its by-hash copy, so
# neither the by-hash copies nor what a client meets between a release's
# uploads would be tried.
HTTP_ADDRESS = "http://127.0.0.1:8080"
# What a case's command may take, and what debootstrap may.
COMMAND_SECONDS = 300
DEBOOTSTRAP_SECONDS = 1200
# What a user of the root has: root's own environment; no terminal, so
# no dialog either.
ENVIRONMENT = ["HOME=/root", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", "DEBIAN_FRONTEND=noninteractive"]
# apt's messages that are not its output: apt 2.6's W:, N:, E: and apt
# 3.0's words for them.
APT_MESSAGE = re.compile(r"^(W|N|E|Warning|Notice|Error): .*$", re.MULTILINE)


def arguments(parser):
    """The arguments every in-Debian check takes for its roots."""
    parser.add_argument("--roots", type=Path, required=True,
                        help="where the bare roots are made, and found again by the next check")
    parser.add_argument("--row", choices=CODENAMES, required=True, help="the Debian release to run in")


def rows(conditions):
    return list(CODENAMES)


def mirror():
    """The Debian mirror that apt is set up with here (not its security
    archive), as apt itself names it."""
    listed = checker.run(["apt-get", "indextargets", "--format", "$(REPO_URI)",
                          "Origin: Debian", "Identifier: Packages"])
    found = [uri for uri in listed.stdout.split() if "-security" not in uri]
    if listed.returncode != 0 or not found:
        raise RuntimeError(f"apt is set up with no Debian mirror here: {listed.stderr.strip()}")
    return found[0]


def bare_root(roots, codename):
    """The bare root of `codename` under `roots`, made there first if it is
    not yet (one check at a time makes it; the others wait for it)."""
    roots = Path(roots).resolve()
    roots.mkdir(parents=True, exist_ok=True)
    root = roots / codename
    with open(roots / f"{codename}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (root / "etc/debian_version").is_file():
            _debootstrap(roots, codename, root)
    return root


def _debootstrap(roots, codename, root):
    partial = roots / f"{codename}.partial"
    shutil.rmtree(partial, ignore_errors=True)
    cache = roots / "cache" / codename
    cache.mkdir(parents=True, exist_ok=True)
    # In a mount namespace of its own, so that what it mounts in the root
    # goes with it, however it ends; what it makes, everyone in the root
    # reads, whatever the caller's umask.
    made = checker.run(["timeout", str(DEBOOTSTRAP_SECONDS), "unshare", "--mount", "debootstrap",
                        "--variant=minbase", "--include=apt-file", f"--cache-dir={cache}",
                        codename, partial, mirror()], umask=0o022)
    if made.returncode != 0:
        log = "\n".join((made.stdout + made.stderr).splitlines()[-20:])
        raise RuntimeError(f"debootstrap {codename} failed (status {made.returncode}):\n{log}")
    # No network: the root's own Debian sources would only fail.
    (partial / "etc/apt/sources.list").unlink(missing_ok=True)
    partial.rename(root)


@dataclass
class Ran:
    status: int
    output: str

    def messages(self):
        """apt's warnings, notices and errors in the output, a line each."""
        return [found.group(0) for found in APT_MESSAGE.finditer(self.output)]

    def fault(self):
        """Why the run failed, or apt spoke (its messages, or else the
        output's last lines); None when it did neither."""
        if self.status != 0:
            said = self.messages() or self.output.strip().splitlines()[-10:]
            return f"failed with status {self.status}: {' | '.join(said)}"
        if self.messages():
            return f"apt printed: {' | '.join(self.messages())}"
        return None


# Mounts the copy (the overlay of the bare root "lower" and the case's
# changes "upper", relative paths, so that any path of the case's folder
# will do), the repository read-only at SERVED, proc and ptys, then runs
# the command in it.
_IN_COPY = r"""
set -e
cd "$1"
mount -t overlay overlay -o lowerdir=lower,upperdir=upper,workdir=overlay-work merged
if [ -d served ]; then
    mkdir -p "merged$2"
    mount --bind served "merged$2"
    mount -o remount,bind,ro "merged$2"
fi
if [ -d served ] && [ -f over-http ]; then
    ip link set lo up
    /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory served 8080 >/dev/null 2>&1 &
    /usr/bin/python3 -c 'import socket, sys, time
for attempt in range(100):
    try:
        socket.create_connection(("127.0.0.1", 8080)).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit("the web server did not start")'
fi
mount -t proc proc merged/proc
mount -t devpts -o newinstance,ptmxmode=0666 devpts merged/dev/pts
shift 2
exec chroot merged env -i "$@"
"""


class Copy:
    """A fresh copy of the bare root `bare` for one case, its changes kept
    in the empty folder `work`."""

    def __init__(self, bare, work):
        self.work = Path(work).resolve()
        for folder in ("upper", "overlay-work", "merged"):
            (self.work / folder).mkdir(parents=True)
        (self.work / "lower").symlink_to(Path(bare).resolve())
        # The copy's / takes the mode of the changes' folder: the bare
        # root's, whatever the caller's umask, for apt's own user to reach
        # what it fetches.
        (self.work / "upper").chmod(Path(bare).stat().st_mode & 0o7777)

    def publish(self, repository):
        """Serves a copy of the folder `repository` at SERVED, in place of
        what was served before."""
        served = self.work / "served"
        shutil.rmtree(served, ignore_errors=True)
        shutil.copytree(repository, served, symlinks=True)

    def serve_over_http(self):
        """From now on, serves what is published at HTTP_ADDRESS too."""
        (self.work / "over-http").touch()

    def run(self, command, stdin="", seconds=COMMAND_SECONDS):
        """Runs the shell command `command` in the copy as root, in /root,
        with no network, given `stdin`, for at most `seconds`."""
        namespace = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child",
                     "sh", "-c", _IN_COPY, "sh", self.work, SERVED, *ENVIRONMENT,
                     "sh", "-c", f"cd /root && {command}"]
        try:
            ran = subprocess.run(["timeout", str(seconds), *namespace], input=stdin, text=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=seconds + 30)
        except subprocess.TimeoutExpired as expired:
            return Ran(124, f"{expired.output or ''}\n(still running after {seconds + 30} s)")
        if ran.returncode == 124:
            return Ran(124, f"{ran.stdout}\n(still running after {seconds} s)")
        return Ran(ran.returncode, ran.stdout)

    def installed(self, package="stringa"):
        """The version of `package` (stringa, or stringa:<arch>) installed
        in the copy; None where it is not installed, or not wholly."""
        ran = self.run(f"dpkg-query -W -f='${{Status}}\\t${{Version}}' {package} 2>/dev/null")
        status, _, version = ran.output.partition("\t")
        return version if ran.status == 0 and status == "install ok installed" else None

    def download_key(self):
        """What a user downloads first: the repository's keyring, into /root."""
        return self.run(f"cp {SERVED}/stringa-archive-keyring.gpg /root/")


def readme_block(marker, readme=README, address=ADDRESS):
    """README.md's block of commands after the line "<!-- marker -->", as
    they run in a copy: as root already, with the repository's address
    (`address`) for <repository>."""
    lines = Path(readme).read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index(f"<!-- {marker} -->") + 1
    except ValueError:
        raise RuntimeError(f"{readme} has no line '<!-- {marker} -->'") from None
    if start >= len(lines) or lines[start] != "```" or "```" not in lines[start + 1:]:
        raise RuntimeError(f"{readme}: the line '<!-- {marker} -->' is not followed by a ``` block")
    block = lines[start + 1:lines.index("```", start + 1)]
    commands = "\n".join(block).replace("<repository>", address)
    return re.sub(r"(^| )sudo ", r"\1", commands, flags=re.MULTILINE)
