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
ctest --output-on-failure -j2
