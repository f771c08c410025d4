// The engineering-unit selectors (flow, volume, line size), their read-only mirrors and the gallon/barrel
// conversion. Entries marked with the code table take their description from `units_code` at request
// time, so they read exactly as the standard unit texts do.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// An entry names this table instead of carrying a text of its own; entries with a description,
// such as 241, do not refer to it.
constexpr const wchar_t* kUnits = L"units_code";

// Shared by flow_units and flow_unit_selected, so both offer the same codes. The highest code,
// 243, is repeated as max_value in those two rows and must be raised there if a higher one is
// added. The vector is constructed during start-up, so engineering_unit_rows must not be called
// from the static initialization of another source file, where it could run before this list
// exists.
const std::vector<EnumEntry> kFlowUnits = {
    {.value = 24, .borrowed_from = kUnits},   {.value = 17, .borrowed_from = kUnits},
    {.value = 138, .borrowed_from = kUnits},  {.value = 241, .description = L"hl/min"},
    {.value = 242, .description = L"hl/h"},   {.value = 28, .borrowed_from = kUnits},
    {.value = 131, .borrowed_from = kUnits},  {.value = 19, .borrowed_from = kUnits},
    {.value = 16, .borrowed_from = kUnits},   {.value = 136, .borrowed_from = kUnits},
    {.value = 235, .borrowed_from = kUnits},  {.value = 23, .borrowed_from = kUnits},
    {.value = 133, .borrowed_from = kUnits},  {.value = 134, .borrowed_from = kUnits},
    {.value = 135, .borrowed_from = kUnits},  {.value = 26, .borrowed_from = kUnits},
    {.value = 243, .description = L"cc/min"},
};

// The selector and its mirror differ in one text: the mirror writes "*1000 gal" without the blank.
std::vector<EnumEntry> volume_units(const wchar_t* thousand_gallons) {
  // Only the text of 244 varies; the codes are the same for both callers, so a value chosen in
  // pulse_output_units has an entry in pulse_output_unit_selected as well. 244 is also the highest
  // code and matches max_value in both rows.
  return {
      {.value = 41, .borrowed_from = kUnits},  {.value = 236, .borrowed_from = kUnits},
      {.value = 43, .borrowed_from = kUnits},  {.value = 40, .borrowed_from = kUnits},
      {.value = 46, .borrowed_from = kUnits},  {.value = 244, .description = thousand_gallons},
      {.value = 112, .borrowed_from = kUnits},
  };
}

// line_size_in_unit tests only for 49 and treats the other choice, 47, as inches. A third unit
// added here would get the inch formats and limits until that hook knows it. The max_value of 49
// in both length rows follows from this list.
const std::vector<EnumEntry> kLengthUnits = {
    {.value = 49, .borrowed_from = kUnits},
    {.value = 47, .borrowed_from = kUnits},
};

// The conversion applies while a gallon- or barrel-based flow unit (gal/min, Mgal/d, bbl/min, bbl/h,
// bbl/d, gal/h, gal/d) or volume unit (gal, bbl, * 1000 gal) is selected.
bool gallons_or_barrels_selected(const Context& c) {
  // Ten comparisons mean ten host reads, seven of flow_units and three of pulse_output_units, even
  // if the first one already matches. One match is enough: flow unit 19 with volume unit 40 gives
  // true, while 19 with 41 gives false. The selectors are read here, not their mirrors. A new
  // gallon or barrel code in the lists above must be added here too, or the conversion stays
  // invalid for it.
  return any_of({value_is(c, L"flow_units", 16), value_is(c, L"flow_units", 23), value_is(c, L"flow_units", 133),
                 value_is(c, L"flow_units", 134), value_is(c, L"flow_units", 135), value_is(c, L"flow_units", 136),
                 value_is(c, L"flow_units", 235), value_is(c, L"pulse_output_units", 40),
                 value_is(c, L"pulse_output_units", 46), value_is(c, L"pulse_output_units", 244)});
}

}  // namespace

// Flow, volume and length each have a writable selector followed by a read-only mirror with the
// same label, codes and max_value. The two must be changed together, or the mirror would lack an
// entry for a code that the selector permits. Hooks in this file and in the sensor group read the
// selectors, so renaming one affects their string lookups.
std::vector<VariableRow> engineering_unit_rows() {
  // us_conversion_code stores the position of a combination and not a number of gallons: 2 stands
  // for US gallons with 42.0 per barrel and 5 for Imperial gallons with the same 42.0. The figure
  // alone would not tell them apart. Its validity follows the flow and volume selectors above.
  return {
      {.name = L"flow_units",
       .label = L"Flow Unit|049Einh Durchfl",
       .help = L"Flow Unit - Engineering unit to be displayed with all flow values.|049Einheit Durchfluss - "
               L"Physikalische Einheit fuer die Anzeige aller Durchflussgroessen.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 243, .entries = kFlowUnits}},

      {.name = L"pulse_output_units",
       .label = L"Vol Unit|049Einh Vol",
       .help = L"Volume Unit - Engineering unit to be displayed with all volumes.|049Einheit Volumen - Einheit fuer "
               L"die Anzeige aller Volumengroessen.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 244, .entries = volume_units(L"* 1000 gal")}},

      {.name = L"flow_unit_selected",
       .label = L"Flow Unit|049Einh Durchfl",
       .class_flags = {kUnitSelect},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 243, .entries = kFlowUnits}},

      {.name = L"pulse_output_unit_selected",
       .label = L"Vol Unit|049Einh Vol",
       .class_flags = {kUnitSelect},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 244, .entries = volume_units(L"*1000 gal")}},

      {.name = L"length_units",
       .label = L"Size Unit|049Einh Nennw",
       .help = L"Size Unit - Unit of the nominal diameter parameter.|049Einheit Nennweite - Einheit fuer den "
               L"Nenndurchmesser.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 49, .entries = kLengthUnits}},

      {.name = L"length_unit_selected",
       .label = L"Size Unit|049Einh Nennw",
       .class_flags = {kUnitSelect},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 49, .entries = kLengthUnits}},

      {.name = L"us_conversion_code",
       .label = L"gal/bbl|049Gal/Barrel",
       .help = L"Gallons/barrel - Defines the gallons (US or Imperial) and the amount of gallons per barrel.|049"
               L"Gallonen/Barrel - Definiert US- oder Imperialgallonen und die Anzahl der Gallonen pro Barrel.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 5,
                .entries = {{0, L"US: 31.0"},
                            {1, L"US: 31.5"},
                            {2, L"US: 42.0"},
                            {3, L"US: 55.0"},
                            {4, L"IMP: 36.0"},
                            {5, L"IMP: 42.0"}}},
       .hooks = {.validity = gallons_or_barrels_selected}},
  };
}

}  // namespace component::variables
