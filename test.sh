#!/usr/bin/env bash
# Builds everything in build/ and runs the test suites.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
qir_ensure_packages tshark chromium
# The browser tests run on Node; a machine without it gets Debian's (one with its own Node keeps it).
command -v node > /dev/null && command -v npm > /dev/null || qir_ensure_packages nodejs npm

qir_configure build
jobs=$(qir_jobs)
cmake --build build -j"$jobs"
# One run: the tests that keep a processor busy one per processor (each takes a slot of the resource file,
# tests/CMakeLists.txt), and beside them, six at a time, those that mostly wait on the wall clock (label
# wall_clock, docs/building.md), since they hardly need a processor.
qir_ctest_resources build
cd build
ctest --output-on-failure -j$((jobs + 6)) --resource-spec-file processors.json
