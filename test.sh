#!/usr/bin/env bash
# Builds everything in build/ and runs the test suites.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
qir_ensure_packages tshark

qir_configure build
cmake --build build -j2
cd build
ctest --output-on-failure -j2
