# Installs the Debian packages the project builds with, only those missing, and configures a build folder.
# Sourced by run.sh, test.sh and .ci/run.

qir_build_packages=(
  g++ clang make cmake ninja-build lld
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libfmt-dev libasio-dev libsqlite3-dev
  pkg-config libcpp-httplib-dev libstb-dev
  libpq-dev postgresql
  libmosquitto-dev mosquitto
)

# qir_ensure_packages [extra package]...
qir_ensure_packages() {
  local missing=() package
  for package in "${qir_build_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# qir_jobs: how many compilers or test programs to run at once: one per processor this process may use
# (taskset and containers count), no more than the free memory holds at 1.5 GiB each (the largest
# units take about 1 GiB under the sanitizers).
qir_jobs() {
  local processors available_kib
  processors=$(nproc)
  available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
  local by_memory=$((available_kib / (3 * 512 * 1024)))
  [ "$by_memory" -ge 1 ] || by_memory=1
  echo $((processors < by_memory ? processors : by_memory))
}

# qir_ctest_resources FOLDER: writes FOLDER/processors.json, ctest's resource file with two `processors`
# slots per job (tests/CMakeLists.txt: the tests that keep a processor busy take one each). Most of those
# also wait on the qirhost process or the device they start, so two a processor keep it busy, as the
# sanitizer builds' test parts do (qir_run_test_programs); one left a third of it idle.
qir_ctest_resources() {
  cat > "$1/processors.json" <<EOF
{"version": {"major": 1, "minor": 0}, "local": [{"processors": [{"id": "all", "slots": $((2 * $(qir_jobs)))}]}]}
EOF
}

# qir_configure FOLDER [cmake option]...: Ninja and clang for a new build folder (CC and CXX, when set,
# choose another compiler); one configured before keeps the generator and compiler it was made with.
# clang compiles this tree in about three quarters of g++'s processor time, and 60 % of it under
# AddressSanitizer (docs/building.md).
qir_configure() {
  local folder=$1
  shift
  local new=()
  [ -f "$folder/CMakeCache.txt" ] ||
    new=(-G Ninja -DCMAKE_C_COMPILER="${CC:-clang}" -DCMAKE_CXX_COMPILER="${CXX:-clang++}")
  cmake -S . -B "$folder" "${new[@]}" "$@"
}

# qir_run_test_programs FOLDER [PROGRAM...]: runs every GoogleTest program of FOLDER/tests (or those named),
# each in parts (GoogleTest's shards), twice as many parts at a time as there are jobs (QIR_PARTS_PER_JOB),
# the largest program first, with the environment ctest gives them. Many of the tests wait on a device or a
# program more than they compute, so two parts per processor keep it busy, and the longest program does not
# run alone at the end. Prints each part's result and the failing ones' output; fails if any part fails.
qir_run_test_programs() {
  local folder=$1 logs parts names=(-name 'test_*')
  shift
  if [ $# -gt 0 ]; then
    names=(-name "$1")
    local name
    for name in "${@:2}"; do names+=(-o -name "$name"); done
  fi
  logs=$(mktemp -d)
  parts=$((${QIR_PARTS_PER_JOB:-2} * $(qir_jobs)))
  export QIR_COMPONENT_DIR="$PWD/$folder/component"
  find "$folder/tests" -maxdepth 1 -type f -executable \( "${names[@]}" \) -printf '%s %f\n' | sort -rn |
    while read -r _ program; do
      for ((part = 0; part < parts; part++)); do echo "$program $part"; done
    done |
    xargs -P"$parts" -L1 sh -c 'cd "$1/tests" && GTEST_TOTAL_SHARDS=$3 GTEST_SHARD_INDEX=$5 ./"$4" > "$2/$4.$5.log" 2>&1;
                               echo $? > "$2/$4.$5.status"' _ "$PWD/$folder" "$logs" "$parts"
  local failed=0 status part
  if ! compgen -G "$logs/*.status" > /dev/null; then
    echo "no test programs in $folder/tests" >&2
    return 1
  fi
  for status in "$logs"/*.status; do
    part=$(basename "$status" .status)
    if [ "$(cat "$status")" -eq 0 ]; then
      echo "$part: $(grep -E '^\[  PASSED  \]' "$logs/$part.log")"
    else
      echo "$part FAILED:"
      grep -E '^\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|runtime error' "$logs/$part.log" | head -40 || true
      tail -40 "$logs/$part.log"
      failed=1
    fi
  done
  rm -rf "$logs"
  return $failed
}
