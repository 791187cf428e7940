#!/bin/sh
# No service starts in a root that has no init system: as in Debian's own
# build chroots, this says so to the packages that ask.
exit 101
