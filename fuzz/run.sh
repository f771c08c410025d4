#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on a copy of its seeds.
#   fuzz/run.sh [SECONDS per target, default 20]
# A crash leaves its input in build-fuzz/findings/<target>/ and ends the script with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
source .ci/packages.sh
qir_ensure_packages clang libclang-rt-dev

qir_configure build-fuzz -DQIR_FUZZ=ON -DQIR_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2 --target frame_fuzz hart_ip_fuzz codec_fuzz

status=0
for target in frame_fuzz hart_ip_fuzz codec_fuzz; do
  corpus="build-fuzz/corpus/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target ($seconds s)"
  if ! "build-fuzz/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len=600 -timeout=10 \
      -rss_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 2>"build-fuzz/$target.log"; then
    echo "$target failed; see build-fuzz/$target.log and $findings/"
    tail -30 "build-fuzz/$target.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/$target.log" || true
  fi
done
exit $status
