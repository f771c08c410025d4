# Installs the Debian packages the project builds with, only those missing, and configures a build folder.
# Sourced by run.sh, test.sh and .ci/run.

qir_build_packages=(
  g++ make cmake ninja-build lld
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libfmt-dev libasio-dev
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
