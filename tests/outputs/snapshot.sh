#!/usr/bin/env bash
# Records what qirhost writes for a fixed list of commands, so that two builds can be compared output for
# output: standard output, standard error, the exit status and every file a command writes. Time stamps,
# the simulated flow (it follows the wall clock) and the machine's own names are masked.
#
#   tests/outputs/snapshot.sh QIRHOST OUT_DIR         record into OUT_DIR (made empty first)
#   tests/outputs/snapshot.sh QIRHOST OUT_DIR EXPECTED record, then compare with EXPECTED (exit 1 on a change)
#
# The committed record is tests/outputs/expected; after a deliberate change of an output, record it anew.
set -uo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 QIRHOST OUT_DIR [EXPECTED_DIR]" >&2
  exit 2
fi
q=$(realpath "$1")
out=$2
expected=${3:+$(realpath "$3")}
[[ -x $q ]] || { echo "$0: $1 is no program" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work LANG=C.UTF-8 TZ=UTC
unset XDG_DATA_HOME QIRHOST_STORE

# One output's masks: times, the moving flow and what follows from it, the machine's names and folders.
mask() {
  sed -E \
    -e "s#$work#WORK#g" \
    -e "s#$(dirname "$q")#PROGRAM_DIR#g" \
    -e 's#/[^ "]*/component\b#COMPONENT_DIR#g' \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]+)?)?Z?/TIME/g' \
    -e 's/(Configuration report [^<]*, )[0-9]{4}-[0-9]{2}-[0-9]{2}/\1DATE/' \
    -e 's/by [^ @]+@[^ ]+/by USER@HOST/g' -e 's/"(account|host)": "[^"]*"/"\1": "MASKED"/g' \
    -e 's/^( +(flow_value|flow_analog_value|flow_totalisator|flow_digital_value|flow_percent_range) +[^ ]+ +)-?[0-9.]+/\1N/' \
    -e 's/("?(flow_value|flow_analog_value|flow_totalisator|flow_percent_range|pv_percent_range|flow_frequency_value|flow_digital_value|loop_current)"?[^0-9-]{0,60})-?[0-9]+(\.[0-9]+)?(e-?[0-9]+)?/\1N/g' \
    -e 's/((PV|SV|TV|QV|Flow|AO1|AO|Totalizer|Totaliser|Percent of range|Freq|Frequency)[^:]{0,30}: )-?[0-9]+(\.[0-9]+)?/\1N/g'
}

n=0
# run NAME ARGS...: one command, with its outputs under NAME.
run() {
  local name=$1
  shift
  n=$((n + 1))
  local base
  base=$(printf '%s/%03d-%s' "$out" "$n" "$name")
  "$q" "$@" > "$base.out" 2> "$base.err" < /dev/null
  echo $? > "$base.status"
  for file in "$base.out" "$base.err"; do mask < "$file" > "$file.masked" && mv "$file.masked" "$file"; done
  [[ -s $base.err ]] || rm "$base.err"
}
# keep NAME FILE: a file a command wrote, masked.
keep() {
  if [[ -f $2 ]]; then mask < "$2" > "$out/$1"; else echo "(no file)" > "$out/$1"; fi
}

run help --help
for command in audit classes compare describe download dump history identify info list offline read report run \
  scan serve show status trace trend ui upload write; do
  run "help-$command" "$command" --help
done
run offline-new-help offline new --help
run offline-set-help offline set --help

# The component itself.
run info info
run classes classes
run dump dump
run trace-var trace ComputeVarAttrs flow_range2_value
run trace-menu trace ComputeMenuAttrs menu_Header
run trace-unknown trace ComputeVarAttrs no_such_variable
run list-variables list variables
run list-methods list methods
run list-menus list menus
run list-commands list commands
run describe describe flow_range2_value
run describe-de describe flow_units --lang de
run describe-method describe loop_test
run describe-unknown describe flow_valu

# Reading and showing.
run identify identify
run scan scan
run read read flow_damping_value tag flow_units flow_range1_value
run read-label read "PV Damp"
run read-foreign read flow_damping_value --sim-set no_such=1
run show show
run show-names show --names
run show-trend-help show menuObserveTrend --help-texts
run status status
run status-fault status --sim-status device_status=0x80
run report report

# Writing and its refusals.
run write write flow_damping_value=2.5 tag=FT-200 --no-audit
run write-bad-number write flow_damping_value=abc --no-audit
run write-out-of-range write flow_damping_value=9999 --no-audit
run write-bad-entry write flow_units=99 --no-audit
run write-refused-unit write flow_units=24 flow_range1_value=20 --sim-reply 44=16 --no-audit
run write-unknown write no_such_variable=1 --no-audit
run write-de write flow_damping_value=2.5 --lang de --no-audit

# Data sets.
run upload upload -o up.json
keep upload.json up.json
run upload-codes upload --with-codes -o up-codes.json
keep upload-codes.json up-codes.json
run offline-new offline new -o new.json
keep offline-new.json new.json
cp new.json edited.json
run offline-set offline set edited.json flow_units=17 flow_damping_value=3
keep offline-set.json edited.json
cp new.json kept.json
run offline-set-keep offline set kept.json flow_units=17 --keep-numbers
keep offline-set-keep.json kept.json
run offline-set-bad offline set edited.json flow_damping_value=abc
run offline-set-unknown offline set edited.json no_such=1
run show-offline show --offline edited.json
run compare compare new.json edited.json
run compare-json compare new.json edited.json --json
run compare-device compare device edited.json
run download-dry download edited.json --dry-run
run download download edited.json --audit audit.db --user tester --reason snapshot
run download-refused download edited.json --sim-reply 44=16 --audit audit.db
run report-offline report --offline edited.json
run report-html report --offline edited.json --html report.html
keep report.html report.html
echo '{' > broken.json
run compare-broken compare broken.json new.json

# Methods.
run run-loop-test run loop_test --answer 0 --answer 1 --answer 3 --transcript --audit audit.db
run run-loop-test-bad-answer run loop_test --answer 0 --answer 7 --transcript --audit audit.db
run run-loop-test-cancel run loop_test --cancel-at 1 --transcript --audit audit.db
run run-master-reset run flow_master_reset --answer 0 --transcript --no-audit
run run-loop-test-text run loop_test --answer 0 --answer 3 --no-audit
run run-unknown run no_such_method --no-audit
run audit audit --audit audit.db
run audit-json audit --audit audit.db --json
run audit-calibrations audit --audit audit.db --calibrations

# Trend and history.
run trend trend --duration 2 --interval 1 --csv trend.csv --history history.db
keep trend.csv trend.csv
run history history flow_value --history history.db --csv history.csv
[[ -f history.csv ]] && cut -d, -f1 history.csv > history-times.csv
keep history-times.csv history-times.csv
run history-no-var history --history history.db

# Option refusals.
run bad-device read tag --device nowhere://x
run bad-address read tag --address 99
run bad-sim-set read tag --sim-set flow_damping_value=abc
run bad-sim-status read tag --sim-status device_status=zz
run sim-with-link read tag --device hart-ip://127.0.0.1:1 --sim-set flow_damping_value=2
run unknown-subcommand reed tag

if [[ -n $expected ]]; then
  if diff -r "$expected" "$out"; then
    echo "outputs unchanged ($n commands)"
  else
    echo "outputs changed: see the differences above (expected $expected, now $out)" >&2
    exit 1
  fi
fi
