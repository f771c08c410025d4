#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on a copy of its seeds (and with its
# dictionary, fuzz/<target>.dict, where it has one).
#   fuzz/run.sh [SECONDS per target, default 20] [TARGET...]
# A crash leaves its input in build-fuzz/findings/<target>/ and ends the script with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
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

qir_configure build-fuzz -DQIR_FUZZ=ON -DQIR_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build build-fuzz -j2 --target "${targets[@]}"
# The targets that load the component take this build's, instrumented as they are: a component folder
# left in the environment by an earlier build (the sanitizer suites export theirs) would bring another
# sanitizer runtime into the process.
export QIR_COMPONENT_DIR="$PWD/build-fuzz/component"

status=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target ($seconds s)"
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  if ! nice "build-fuzz/fuzz/$target" "$corpus" "${dictionary[@]}" -max_total_time="$seconds" -max_len=600 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 2>"build-fuzz/$target.log"; then
    echo "$target failed; see build-fuzz/$target.log and $findings/"
    tail -30 "build-fuzz/$target.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/$target.log" || true
    grep -E '^#[0-9]+.*(DONE|cov:)' "build-fuzz/$target.log" | tail -1 || true
  fi
done
exit $status
