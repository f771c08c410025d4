#!/usr/bin/env bash
# Runs one browser test file with Node's test runner: tests/browser/run.sh FILE
# Installs the pinned packages (package-lock.json) into tests/browser/node_modules first when missing;
# QIRHOST names the qirhost program to test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
file=$1
[ -x /usr/bin/chromium ] || [ -n "${QIR_CHROMIUM:-}" ] || { echo "run.sh: Chromium is missing (/usr/bin/chromium): ./test.sh installs it" >&2; exit 1; }
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  # Two tests starting at once install once.
  exec 9> "${TMPDIR:-/tmp}/qir-browser-npm.lock"
  flock 9
  if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
    (cd "$here" && npm ci --prefer-offline --no-audit --no-fund)
  fi
  flock -u 9
fi
cd "$here"
exec node --test --test-reporter=spec "$file"
