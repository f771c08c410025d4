// Access codes (local operation and write protection) and the firmware information.
#include "items/variables/device_variable_groups.h"

namespace component::variables {

// Two of these rows govern variables in other groups, which look them up by name. code_entry
// decides through service_level whether the sensor data can be written. amp_sw_rev must be at
// least 30100 before amplifier_mode is valid, and amplifier_delay also needs mode 0. The rows
// themselves have no hooks: the two codes set no handling of their own, while the version,
// revision and option rows are fixed as read-only.
std::vector<VariableRow> system_access_rows() {
  // code_entry needs the signed format 4d because -1 is a legal entry, whereas customer_code
  // starts at 0 and uses 4u. The upper limit of amp_sw_rev, 32767, is the largest signed two-byte
  // number; a hook that asked for a higher revision could not be met within these limits.
  // Comparisons use amp_sw_rev rather than amplifier_sw_version, since the latter is text and
  // value_at_least compares numbers.
  return {
      {.name = L"customer_code",
       .label = L"Customer Code|049Kundencode",
       .help = L"Customer Code - Safety code for local control and write protect for HART. Entering correct code "
               L"disables write protection.|049Kundencode - Code fuer Vorortbedienung und Schreibschutz fuer "
               L"HART-Protokoll. Eingabe des korrekten Codes hebt Schreibschutz auf",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"4u",
                .edit_format = L"4u",
                .min = i2(0),
                .max = i2(9999)}},

      // -1 is the entry that switches write protection on.
      {.name = L"code_entry",
       .label = L"Code Entry|049Code Eingabe",
       .help = L"Code Entry - Safety code for local control and write protect for HART. Entering correct code "
               L"disables write protection, entering -1 enables write protection.|049Code Eingabe - Code fuer "
               L"Vorortbedienung und Schreibschutz fuer HART-Protokoll eingeben. Eingabe des korrekten Codes hebt "
               L"Schreibschutz auf, Eingabe von -1 schaltet Schreibschutz ein",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"4d",
                .edit_format = L"4d",
                .min = i2(-1),
                .max = i2(9999)}},

      {.name = L"amplifier_sw_version",
       .label = L"SW AMP|049SW Verst",
       .help = L"Software Amplifier - Software version of amplifier module.|049Software Verstaerker - "
               L"Softwareversion des Verstaerkermoduls.",
       .class_flags = {kInput},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::PackedAscii, .size = 8}},

      {.name = L"commodule_sw_version",
       .label = L"SW COM|049SW COM",
       .help = L"Software Communication - Software version of communication module.|049Software Version COM-Modul "
               L"- Softwareversion des Kommunikationsmoduls.",
       .class_flags = {kInput},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::PackedAscii, .size = 8}},

      // The amplifier software revision as a number; the amplifier settings depend on it.
      {.name = L"amp_sw_rev",
       .label = L"",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Integer, .size = 2, .min = i2(20000), .max = i2(32767)}},

      {.name = L"system_options",
       .label = L"",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 5,
                .entries = {{0, L""}, {1, L""}, {2, L""}, {3, L""}, {4, L""}, {5, L""}}}},
  };
}

}  // namespace component::variables
