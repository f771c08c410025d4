#!/usr/bin/env bash
# Builds the component and the host program in build/, then shows the device identity and what the
# component registers with the host.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
qir_ensure_packages jq

qir_configure build
cmake --build build -j"$(qir_jobs)" --target QIRKAL_H7E520101 qirhost

qirhost=build/tools/qirhost/qirhost
echo "== Device identity"
"$qirhost" info
echo
echo "== Registered items"
"$qirhost" dump | jq -r '
  def kind_name: {"0": "variables", "1": "commands", "2": "menus", "4": "methods", "5": "refresh relations",
                  "6": "unit relations", "8": "reference arrays", "9": "collections"}[tostring] // "of kind \(.)";
  (.registry | group_by(.kind)[] | "\(length) \(.[0].kind | kind_name)"),
  "\(.registry | length) items in all",
  "\(.command_list | length) commands and \(.relation_list | length) relations listed for the host",
  "\(.log | length) diagnostic log lines"'
echo
echo "== Online: the simulated device's identity and tag, then the online menu with its values"
"$qirhost" show
