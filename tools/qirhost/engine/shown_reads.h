// Reading what a view of menus shows and nothing else: the identity lines, the menus' variables, the
// units they are shown in and the values their attributes depend on, each command once. The menus are
// computed from the values held, so a walk after a read may meet other variables: the walk and the reads
// repeat, a few rounds at most.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {

// The variables the menus show now, in the order shown (a variable in several places once).
std::vector<std::wstring> variables_shown(qirhart::Session& host, const std::vector<host::WText>& menus);

// Nothing when all was read; otherwise why a read failed (the view then shows what the host has).
std::optional<std::string> read_what_is_shown(DeviceSession& device, ValueDisplay& display,
                                              const std::vector<host::WText>& menus, const UploadProgress& progress);

}  // namespace qirhost
