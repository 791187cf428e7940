#!/bin/sh
# Runs the shell command COMMAND in the root ROOT as WHO (root, or a user
# of the root), in its home, with the environment ENVIRONMENT alone
# (name=value words), once what a system has (proc, sys, ptys, shm) is
# mounted there and the package cache CACHE on apt's. front_door.sh runs
# it in a mount namespace of its own, so that the mounts go when the
# command ends, however it ends.
#
#   .ci/in_root.sh ROOT CACHE WHO ENVIRONMENT COMMAND
set -eu
root=$1 cache=$2 who=$3 environment=$4 command=$5
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs tmpfs "$root/dev/shm"
mount --bind "$cache" "$root/var/cache/apt/archives"
# shellcheck disable=SC2086 # ENVIRONMENT's words, one variable each
exec chroot --userspec="$who:$who" "$root" env -i $environment sh -c "cd && $command"
