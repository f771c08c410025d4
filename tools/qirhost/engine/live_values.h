// Which values a connected host keeps live: those the component marks as changing by themselves (class
// Dynamic: the process values, the totaliser, the status bytes), never those the host holds itself (class
// Local). The header shows the component's header menu and, live, the device's process values: those of the
// header menu, the loop current and percent of range (universal command 2) and what the component names for
// observing (its trend menu).
#pragma once

#include <string>
#include <vector>

#include "hart/definitions.h"
#include "qirhart/item_state.h"
#include "qirhart/session.h"

namespace qirhost {

inline constexpr const wchar_t* kHeaderMenu = L"menu_Header";

// Class Dynamic: the device changes it by itself, so what the host read ages.
bool changes_by_itself(qirhart::Session& host, const std::wstring& variable);
// Class Local: the host's own value, never read from or sent to the device.
bool held_by_host(qirhart::Session& host, const std::wstring& variable);
// The same of a state computed already.
bool changes_by_itself(const qirhart::VariableState& state);
bool held_by_host(const qirhart::VariableState& state);

// The header's live values, in the order shown, each once: flow, loop current, percent of range, totaliser.
std::vector<std::wstring> header_live_variables(qirhart::Session& host, hart::Definitions& definitions);

}  // namespace qirhost
