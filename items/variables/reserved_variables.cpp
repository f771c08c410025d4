// The host-reserved and internal variables: the values the host itself knows by their __QIR__ names, the
// status header shown as the device status, the fixed unit variables of the unit array, and the index of
// the device-variable array.
#include "items/variables/variable_row.h"

namespace component::variables {
namespace {

// Lets the host compare the Variant with a 16-bit zero, so the caller need not unpack the value
// itself. Both questions of header_status_handling come through here and thus share one notion of
// zero.
bool is_zero(const Variant& value) { return host::equal_values(value, Variant(std::int16_t{0})); }

// The header pair is writable only while everything is fine, readable only while the device reports an
// error, and both after a failed communication.
Handling header_status_handling(const Context& c) {
  // This test has to come first: a non-zero communication status returns ReadWrite at once and
  // header_state is not looked at, so an error state left from before cannot narrow the handling.
  // With status 1 the result is ReadWrite whether header_state is 0 or 1.
  if (!is_zero(current_value(c.kernel, L"__QIR__LASTCOMMUNICATIONSTATUS"))) return Handling::ReadWrite;
  // Reached only with a communication status of 0. The value read is header_state, a different
  // variable from header_status, whose handling is being decided, so the hook does not depend on
  // the variable it governs.
  return is_zero(current_value(c.kernel, L"header_state")) ? Handling::WriteOnly : Handling::ReadOnly;
}

// A fixed unit: one entry whose value is the unit code and whose description is the unit text.
VariableRow unit_constant(const wchar_t* name, std::int32_t code, const wchar_t* text, Handling handling) {
  // The code goes in twice, as the only entry and as max_value, so the two cannot drift apart:
  // unit_sec gets entry 51 and maximum 51. With size 1 a code has to fit one byte, as the highest
  // one used, 251, does. The callers pass string literals for name and text, which last as long as
  // the program runs.
  return {.name = name,
          .label = L"",
          .class_flags = {kUnitSelect},
          .handling = handling,
          .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = code, .entries = {{code, text}}}};
}

}  // namespace

// The table is a function-local static: it is built on the first call, and C++ makes other threads
// wait until that is done. The handling hook is only stored at that time; header_status_handling
// sees the values of the moment it is run, not those at the time of building.
const std::vector<VariableRow>& reserved_rows() {
  // Where the entries leave gaps or stand out of order, max_value is still the highest code: 252
  // for the interface version, though 252 is listed first. The refresh times are coded in seconds,
  // 120 for 2 min and 3600 for 60 min; 3600 does not fit one byte, hence size 2 there and size 1
  // for the dynamic interval, which ends at 60. header_status_handling reads header_state and the
  // communication status by these names, so a new name must be changed there too.
  static const std::vector<VariableRow> rows = {
      {.name = L"variable_array_index",
       .label = L"",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Index, .size = 1, .indexed_array = L"variable_array"}},

      // 245 is the device's own code for milliseconds; the others are HART engineering unit codes.
      unit_constant(L"unit_none", 251, L"", Handling::ReadOnly),
      unit_constant(L"unit_sec", 51, L"sec", Handling::ReadOnly),
      unit_constant(L"unit_mA", 39, L"mA", Handling::ReadOnly),
      unit_constant(L"unit_Hz", 38, L"Hz", Handling::Default),
      unit_constant(L"unit_percent", 57, L"%", Handling::ReadOnly),
      unit_constant(L"unit_ms", 245, L"ms", Handling::ReadOnly),

      {.name = L"__QIR__PatchRev",
       .label = L"Patch Rev.",
       .class_flags = {kLocal},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 0, .entries = {{0, L"P1"}}}},

      {.name = L"header_status",
       .label = L"Device status|de|Gerätestatus",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"System OK"}, {1, L"Errors, see menu Diagnosis|de|Fehler, siehe Menü Diagnose"}}},
       .hooks = {.handling = header_status_handling}},
      {.name = L"header_state",
       .label = L"Device status|de|Gerätestatus",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Integer, .size = 1}},

      {.name = L"__QIR__LASTCOMMUNICATIONSTATUS",
       .label = L"Last Communication Status",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Integer, .size = 1}},
      {.name = L"__QIR__DynAvailTime",
       .label = L"Dynamic Parameter Refresh|de|Aktualisierung dynamischer Parameter",
       .help = L"timer interval for refresh of dynamic parameters|de|Zeitintervall für die Aktualisierung "
               L"dynamischer Parameter",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 60,
                .entries = {{0, L"No Refresh|de|keine Aktualisierung"},
                            {5, L"after 5 sec|de|nach 5 Sek."},
                            {10, L"after 10 sec|de|nach 10 Sek."},
                            {20, L"after 20 sec|de|nach 20 Sek."},
                            {30, L"after 30 sec|de|nach 30 Sek."},
                            {60, L"after 60 sec|de|nach 60 Sek."}}}},
      {.name = L"__QIR__StaticAvailTime",
       .label = L"Static Parameter Refresh|de|Aktualisierung statischer Parameter",
       .help = L"timer interval for refresh of static parameters|de|Zeitintervall für die Aktualisierung "
               L"statischer Parameter",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Enumerated,
                .size = 2,
                .max_value = 3600,
                .entries = {{0, L"No Refresh|de|keine Aktualisierung"},
                            {120, L"after 2 min|de|nach 2 Min."},
                            {300, L"after 5 min|de|nach 5 Min."},
                            {600, L"after 10 min|de|nach 10 Min."},
                            {1200, L"after 20 min|de|nach 20 Min."},
                            {1800, L"after 30 min|de|nach 30 Min."},
                            {3600, L"after 60 min|de|nach 60 Min."}}}},
      {.name = L"__QIR__RefreshOnConnect",
       .label = L"Refresh on Connect|de|Aktualisierung beim Verbindungsaufbau",
       .help = L"Sets the behavior for the connect.\r\n"
               L"If refresh is switched off, data that was loaded from the device in a previous session is not "
               L"loaded from the device again. Update of the data is then dependend only from the refresh "
               L"intervalls.\r\n"
               L"If refresh is switched on, all data will be loaded from the device.|de|Legt das Verhalten "
               L"während eines Verbindungsaufbaus fest.\r\n"
               L"Wird die Aktualisierung ausgeschaltet, werden die zuletzt gelesenen Daten weiter verwendet. Die "
               L"Aktualiserung der Daten ist dann abhängig von der Einstellung der Aktualisierungsintervalle.\r\n"
               L"Wird die Aktualisierung eingeschaltet, werden alle benötigten Daten direkt vom Gerät neu "
               L"geladen.",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{1, L"Refresh Data Set|de|Datensatz Aktualisieren"},
                            {0, L"No Refresh|de|keine Aktualisierung "}}}},
      {.name = L"__QIR__InterfaceVersion",
       .label = L"Interface Version",
       .class_flags = {kLocal},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 252,
                .entries = {{252, L"unknown"}, {0, L"PACTware IDL"}, {1, L"FDT 1.2"}}}},
  };
  return rows;
}

}  // namespace component::variables
