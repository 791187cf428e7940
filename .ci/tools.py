"""Every tool the gate calls, each of which must come from a package that
an install line names (or that such a package depends on directly), or an
essential one, so that a fresh machine gets it too. (What a target's own
build calls, its toolchain file finds, and its configuring fails without.)
The self-test holds every command that a step runs to this list, and
each tool here to where it comes from."""

import os
import subprocess

# The first of each are what the steps run; then what the scripts that
# they run call.
GATE_TOOLS = ["cmake", "ctest", "git", "dpkg", "dpkg-query", "apt-get", "sh", "bash", "id", "printenv", "touch",
              "tar", "chmod", "chown", "sha256sum", "dpkg-deb", "fakeroot", "reprotest", "xargs", "clang-format",
              "clang-tidy", "shellcheck", "sleep", "gpg", "gpgconf",
              "cpack", "ninja", "g++", "clang++", "valgrind", "/usr/bin/time", "lintian", "man", "licensecheck",
              "env",
              "apt-ftparchive", "gpgv", "sqv", "timeout", "mount", "ip", "xz", "faketime", "debootstrap", "unshare", "perl",
              "dpkg-buildpackage", "dh", "chroot"]


def owner(tool):
    """The package that installs the tool, or None. (Tools in sbin are run
    by root, whose PATH holds it; dpkg names what a merged /usr holds by
    its path in /bin.)"""
    path = tool if "/" in tool else None
    for folder in os.environ.get("PATH", "").split(":") + ["/usr/sbin", "/sbin"]:
        if path is None and os.access(os.path.join(folder, tool), os.X_OK):
            path = os.path.join(folder, tool)
    if path is None:
        return None
    real = os.path.realpath(path)
    for candidate in (path, real, real.removeprefix("/usr")):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0].split(",")[0].strip()
    return None


def depends(package):
    listing = subprocess.run(["dpkg-query", "-W", "-f=${Depends}", package], capture_output=True, text=True).stdout
    return {word.split()[0].split(":")[0] for word in listing.replace("|", ",").split(",") if word.strip()}


def essential(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Essential}", package], capture_output=True,
                          text=True).stdout == "yes"
