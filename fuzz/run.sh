#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on a copy of its seeds (and with its
# dictionary, fuzz/<target>.dict, where it has one).
#   fuzz/run.sh [SECONDS per target, default 20] [TARGET...]
# A crash leaves its input in build-fuzz/findings/<target>/ and ends the script with a failure.
# QIR_FUZZ_BUILD names another build folder: CI's AddressSanitizer build, configured with -DQIR_FUZZ=ON,
# holds the targets too (fuzz/CMakeLists.txt), and the fuzz run takes them from there.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QIR_FUZZ_BUILD:-build-fuzz}"
seconds="${1:-20}"
shift || true
all_targets=(frame_fuzz hart_ip_fuzz codec_fuzz serial_resync_fuzz sim_device_fuzz codec_layouts_fuzz
  value_parsers_fuzz hart_client_fuzz component_dispatch_fuzz hart_ip_session_fuzz hart_ip_link_fuzz)
targets=("${@:-${all_targets[@]}}")
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
source .ci/packages.sh
qir_ensure_packages clang libclang-rt-dev

CC=clang CXX=clang++ qir_configure "$build" -DQIR_FUZZ=ON -DQIR_BENCH=OFF >/dev/null
nice cmake --build "$build" -j"$(qir_jobs)" --target "${targets[@]}"
# The targets that load the component take this build's, instrumented as they are: a component folder
# left in the environment by an earlier build (the sanitizer suites export theirs) would bring another
# sanitizer runtime into the process.
export QIR_COMPONENT_DIR="$PWD/$build/component"

# One target per processor at a time (each runs on one): every target still gets its SECONDS, of a whole
# processor, and a two-processor machine takes half as long as one after the other.
fuzz_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  local dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  {
    echo "== $target ($seconds s)"
    if ! nice "$build/fuzz/$target" "$corpus" "${dictionary[@]}" -max_total_time="$seconds" -max_len=600 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 2>"$build/$target.log"; then
      echo "$target failed; see $build/$target.log and $findings/"
      tail -30 "$build/$target.log"
      return 1
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$target.log" || true
    grep -E '^#[0-9]+.*(DONE|cov:)' "$build/$target.log" | tail -1 || true
  } > "$build/$target.report"
}

jobs=$(qir_jobs)
status=0 running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
for target in "${targets[@]}"; do
  cat "$build/$target.report"
done
exit $status
