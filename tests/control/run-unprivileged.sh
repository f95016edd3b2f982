#!/bin/sh
# Runs a test binary as an unprivileged user when started as root, since root writes through
# file and folder permissions. Exit 77 (skipped) when that user cannot run it.
[ "$(id -u)" -eq 0 ] || exec "$@"
command -v setpriv >/dev/null 2>&1 || exit 77
as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
# A build tree it cannot read (one under root's own home) is one it cannot run the programs of.
$as_nobody test -r "$1" || exit 77
$as_nobody "$1" --gtest_list_tests >/dev/null 2>&1 || exit 77
exec $as_nobody "$@"
