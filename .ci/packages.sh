# Installs the Debian packages the project builds with, only those missing, and configures a build folder.
# Sourced by run.sh, test.sh and .ci/run.

qir_build_packages=(
  g++ make cmake ninja-build lld
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libfmt-dev libasio-dev libsqlite3-dev
  pkg-config libcpp-httplib-dev libstb-dev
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

# qir_configure FOLDER [cmake option]...: Ninja for a new build folder; one configured before keeps the
# generator it was made with.
qir_configure() {
  local folder=$1
  shift
  local generator=()
  [ -f "$folder/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$folder" "${generator[@]}" "$@"
}

# qir_run_test_programs FOLDER: runs every GoogleTest program of FOLDER/tests, each in two halves (GoogleTest's
# shards), two at a time, the largest program first, with the environment ctest gives them: so that the
# longest program does not leave a processor idle. Prints each half's result and the failing ones' output;
# fails if any half fails.
qir_run_test_programs() {
  local folder=$1 logs
  logs=$(mktemp -d)
  export QIR_COMPONENT_DIR="$PWD/$folder/component"
  find "$folder/tests" -maxdepth 1 -name 'test_*' -type f -executable -printf '%s %f\n' | sort -rn |
    while read -r _ program; do printf '%s 0\n%s 1\n' "$program" "$program"; done |
    xargs -P2 -L1 sh -c 'cd "$1/tests" && GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$4 ./"$3" > "$2/$3.$4.log" 2>&1;
                         echo $? > "$2/$3.$4.status"' _ "$PWD/$folder" "$logs"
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
