#!/usr/bin/env bash
# Builds everything in build/ and runs the test suites.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
qir_ensure_packages tshark chromium
# The browser tests run on Node; a machine without it gets Debian's (one with its own Node keeps it).
command -v node > /dev/null && command -v npm > /dev/null || qir_ensure_packages nodejs npm

qir_configure build
cmake --build build -j2
cd build
# The tests that keep the processors busy two at a time; then those that mostly wait on the wall clock
# (label wall_clock, docs/building.md), several at a time, since they hardly need a processor.
status=0
ctest --output-on-failure -j2 -LE wall_clock || status=1
ctest --output-on-failure -j6 -L wall_clock || status=1
exit $status
