// The sixteen code tables as rows: no label, no help, class Local only, handling left to the host,
// ENUMERATED of one byte. The largest value is written before the entries and the class after them.
#include "items/variables/code_tables.h"

namespace component::variables {
namespace {

// The generic codes that close most tables, in this order and without help.
const std::vector<EnumEntry> kClosingCodes = {
    {250, L"Not used|fr|Non utilisé|de|Nicht benutzt|kt|siyou sinai"},
    {251, L"None|fr|Aucun|de|Kein|kt|nasi"},
    {252, L"Unknown|fr|Inconnu|de|Unbekannt|kt|humei"},
    {253, L"Spcl|fr|Spécial|de|Spezial|kt|tokusyu"},
};

// Appends the four closing codes behind a table's own entries, without sorting or checking for
// duplicates. The own values should therefore stay below 250 and be given in ascending order. For
// example, alarm_selection_code passes 0, 1 and 239 and gets seven entries: 0, 1, 239, 250, 251,
// 252, 253. A table with its own wording or range does not come through here:
// unique_device_type_code lists 253 itself and continues to 254, and physical_signaling_codes uses
// 6 for the special code.
std::vector<EnumEntry> closed(std::vector<EnumEntry> entries) {
  // The closing codes are copied, not moved, because several tables share the one list. It is a
  // namespace-level object built at program start, so code_table_rows() must not be called from an
  // initializer that may run earlier in another source file.
  entries.insert(entries.end(), kClosingCodes.begin(), kClosingCodes.end());
  // The parameter is the function's own copy, so returning it moves the extended list out and
  // leaves the caller's data untouched.
  return entries;
}

// Puts the parts that differ between tables into a row and fixes the rest. The largest value is
// taken as given and not worked out from the entries, so the two must be changed together: adding
// code 22 to rosemount_model_code also means raising its 21. For a list that went through closed()
// it is 253, the last closing code, even where the table's own highest value is 0, as in
// operating_mode_code. With a size of one byte, no code can exceed 255.
VariableRow table(const wchar_t* name, std::int32_t largest, std::vector<EnumEntry> entries) {
  // Designated initializers must follow the order in which the members are declared, so a new one
  // has to go in its declared place. Members not named here keep their defaults, which is how a
  // row ends up without label or help. The entries are moved because the parameter is not used
  // again.
  return {.name = name,
          .class_flags = {kLocal},
          .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = largest, .entries = std::move(entries)},
          .class_after_type = true};
}

}  // namespace

// Builds the table on the first call and hands out the same one afterwards. The lists for
// units_code, material_code and company_identification_code come from functions of their own,
// which run once during that first call; later calls reuse their result. Those three lists are
// passed on as they are, without closed(), so any closing codes they need must already be in them,
// and their stated maximum of 253 has to agree with what the functions return.
const std::vector<VariableRow>& code_table_rows() {
  // An entry is a value, a text and optionally a help text; transfer_function_code, for instance,
  // pairs the short "Sq root" with the help "Square root". Each entry carries its own value, so
  // gaps are fine: rosemount_model_code goes from 6 straight to 11. flag_assignment holds 1, 2 and
  // 4 but is enumerated like the others, so a combined value such as 3 has no entry. Translations
  // sit in one string behind markers such as |fr| and |de|. Adjacent literals are joined without a
  // separator, so a string split between words must keep its space.
  static const std::vector<VariableRow> rows = {
      table(L"unique_device_type_code", 254,
            {{0, L"ASCII Term|fr|Terminal ASCII|de|ASCII-Terminal|kt|.b.ASCII.e. ta-minaru"},
             {253, L"Spcl|fr|Spécial|de|Spezial|kt|tokusyu"},
             {254, L"Expansion|fr|Extension|de|Erweiterung|kt|kakutyou"}}),

      // Legacy model codes of single manufacturers: the model designations, no help.
      table(L"rosemount_model_code", 21,
            {{1, L"3051|fr|3051|de|3051|kt|.b.3051.e."},
             {2, L"3044 Temp|fr|3044 Temp|de|3044 Temp|kt|.b.3044.e. onndo"},
             {3, L"1151|fr|1151|de|1151|kt|.b.1151.e."},
             {4, L"Magmeter|fr|Débitmètre magnétique|de|MID|kt|dennzi ryuuryoukei"},
             {5, L"2001|fr|2001|de|2001|kt|.b.2001.e."},
             {6, L"3051C|fr|3051C|de|3051C|kt|.b.3051C.e."},
             {11, L"3001L HTG|fr|3001L HTG|de|3001L HTG|kt|.b.3001L HTG.e."},
             {12, L"Mag HS|fr|Mag HS|de|Mag HS|kt|.b.Mag HS.e."},
             {13, L"3044C Temp|fr|3044C Temp|de|3044C Temp|kt|.b.3044C.e. onndo"},
             {14, L"3001C HTG|fr|3001C HTG|de|3001C HTG|kt|.b.3001C HTG.e."},
             {15, L"3051C LP|fr|3051C LP|de|3051C LP|kt|.b.3051C LP.e."},
             {16, L"Vortex|fr|Vortex|de|Wirbel|kt|uzu"},
             {17, L"3201 SAM|fr|3201 SAM|de|3201 SAM|kt|.b.3201 SAM.e."},
             {18, L"1152|fr|1152|de|1152|kt|.b.1152.e."},
             {19, L"3202 SAM|fr|3202 SAM|de|3202 SAM|kt|.b.3202 SAM.e."},
             {20, L"3001S HTG|fr|3001S HTG|de|3001S HTG|kt|.b.3001S HTG.e."},
             {21, L"3095|fr|3095|de|3095|kt|.b.3095.e."}}),
      table(L"rosemount_analytical_model_code", 11,
            {{6, L"2081 pH|fr|2081 pH|de|2081 pH|kt|.b.2081 pH.e."},
             {7, L"2081 Cond|fr|2081 Cond|de|2081 Leitf|kt|.b.2081.e. dennkidodo"},
             {10, L"2054 pH|fr|2054 pH|de|2054 pH|kt|.b.2054 pH.e."},
             {11, L"2054 Cond|fr|2054 Cond|de|2054 Leitf|kt|.b.2054.e. dennkidodo"}}),
      table(L"kayray_model_code", 15,
            {{8, L"4050|fr|4050|de|4050|kt|.b.4050.e."},
             {9, L"3680 Dens|fr|3680 Dens|de|3680 Dichte|kt|.b.3680.e. mitudo"},
             {15, L"3280 Steam qual|fr|3280 Titre vap|de|3280 Dampfgeh|kt|.b.3280.e. zyouki kanndo"}}),
      table(L"micro_motion_model_code", 21,
            {{7, L"9712 Mass flo|fr|9712 Débit mass|de|9712 Massedurchfl|kt|.b.9712.e. situryou ryuuryou"},
             {21, L"9739 Mass flo|fr|9739 Débit mass|de|9739 Massedurchfl|kt|.b.9739.e. situryou ryuuryou"}}),

      table(L"units_code", 253, unit_code_entries()),
      table(L"transfer_function_code", 253,
            closed({{0, L"Linear|fr|Linéaire|de|Linear|kt|senkei", L"Linear|fr|Linéaire|de|Linear|kt|senkei"},
                    {1, L"Sq root|fr|Rac carrée|de|Radiziert|kt|heihoukonn",
                     L"Square root|fr|Racine carrée|de|Quadratwurzel|kt|heihoukonn"},
                    {2, L"Sq root to 3rd powr|fr|Rac carrée puiss 3|de|Wurzel hoch 3|kt|heihoukonn no 3 zyou",
                     L"Square Root to the Third Power|fr|Racine carrée à la puissance trois|de|Quadratwurzel "
                     L"hoch drei|kt|heihoukonn no 3 zyou"},
                    {3, L"Sq root to 5th powr|fr|Rac carrée puiss 5|de|Wurzel hoch 5|kt|heihoukonn no 5 zyou",
                     L"Square Root to the Fifth Power|fr|Racine carrée à la puissance cinq|de|Quadratwurzel "
                     L"hoch fünf|kt|heihoukonn no 5 zyou"},
                    {4, L"Spcl curve|fr|Courbe spéc|de|Sonderkurve|kt|tokusyu kyokusenn",
                     L"Special curve|fr|Courbe spéciale|de|Sonderkurve|kt|tokusyu kyokusenn"},
                    {231,
                     L"Sq root+ spcl curve|fr|Rac carrée+courbe spéc|de|Wurzel+Sonderkurve|kt|heihoukonn "
                     L"+ tokusyu kyokusenn",
                     L"Square Root Plus Special Curve|fr|Racine carrée plus courbe spéciale|de|Quadratwurzel plus "
                     L"Sonderkurve|kt|heihoukonn to tokusyu kyokusenn"},
                    {232,
                     L"Sq R to 3rd P+SCurv|fr|RC puiss 3+courbe spéc|de|Wurzel hoch 3+Sonderk|kt|heihoukonn "
                     L"no 3 zyou + tokusyu kyokusenn",
                     L"Square Root to the Third Power Plus Special Curve|fr|Racine carrée à la puissance trois "
                     L"plus courbe spéciale|de|Quadratwurzel hoch drei plus Sonderkurve|kt|heihoukonn no 3 zyou "
                     L"to tokusyu kyokusenn"},
                    {233,
                     L"Sq R to 5th P+SC|fr|RC puiss 5+courbe spéc|de|Wurzel hoch 5+Sonderk|kt|heihoukonn no "
                     L"5 zyou + tokusyu kyokusenn",
                     L"Square Root to the Fifth Power Plus Special Curve|fr|Racine carrée à la puissance cinq "
                     L"plus courbe spéciale|de|Quadratwurzel hoch fünf plus Sonderkurve|kt|heihoukonn no 5 zyou "
                     L"to tokusyu kyokusenn"}})),
      table(L"material_code", 253, material_code_entries()),
      table(L"alarm_selection_code", 253,
            closed({{0, L"Hi|fr|Haut|de|Hoch|kt|hai", L"High|fr|Haut|de|Hoch|kt|hai"},
                    {1, L"Lo|fr|Bas|de|Tief|kt|ro-", L"Low|fr|Bas|de|Tief|kt|ro-"},
                    {239,
                     L"Hold last out valu|fr|Maint dern val sort|de|Letzt Wert halten|kt|saisyuu syuturyokuti "
                     L"hozi",
                     L"Hold Last Output Value|fr|Maintien de la dernière valeur de sortie|de|Letzten "
                     L"Ausgangswert halten|kt|saisyuu syuturyokuti wo hozi"}})),
      table(L"write_protect_code", 253, closed({{0, L"No|fr|Non|de|Nein|kt|iie"}, {1, L"Yes|fr|Oui|de|Ja|kt|hai"}})),
      table(L"company_identification_code", 253, company_code_entries()),
      table(L"burst_mode_control_code", 253,
            closed({{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."}, {1, L"On|fr|Marche|de|Ein|kt|.b.On.e."}})),
      table(L"physical_signaling_codes", 6,
            {{0, L"Bell 202 current|fr|Bell 202 courant|de|Bell 202 Strom|kt|.b.Bell 202.e. dennryuu"},
             {1, L"Bell 202 voltage|fr|Bell 202 tension|de|Bell 202 Spannung|kt|.b.Bell 202.e. dennatu"},
             {2, L"RS-485|fr|RS-485|de|RS-485|kt|.b.RS-485.e."},
             {3, L"RS-232|fr|RS-232|de|RS-232|kt|.b.RS-232.e.",
              L"Standards designation.|fr|Désignation normalisée.|de|Normbezeichnung.|kt|kikaku meisyou."},
             {6, L"Spcl|fr|Spécial|de|Spezial|kt|tokusyu"}}),
      table(L"flag_assignment", 4,
            {{1, L"Multisnsr dev|fr|App multicapteur|de|Multisensorgerät|kt|marutisennsa kiki",
              L"Multi Sensor Field Device|fr|Appareil de terrain multicapteur|de|Multisensor-Feldgerät|kt|"
              L"marutisennsa hi-rudo debaisu"},
             {2,
              L"Command #39, EEPROM cntrl, required|fr|Commande #39, contrôle EEPROM, requise|de|Kommando "
              L"#39, EEPROM-Steuerung, erforderlich|kt|komanndo #39, .b.EEPROM.e. seigyo, hissu"},
             {4,
              L"Protocol bridge dev|fr|App passerelle protocole|de|Protokoll-Brückengerät|kt|purotokoru "
              L"buriltuzi kiki"}}),
      table(L"operating_mode_code", 253, closed({{0, L"Normal|fr|Normal|de|Normal|kt|tuuzyou"}})),
      table(L"analog_output_numbers_code", 4,
            {{1, L"AO1|fr|SA1|de|AA1|kt|.b.AO1.e.",
              L"Analog Output 1|fr|Sortie analogique 1|de|Analogausgang 1|kt|anarogu syuturyoku 1"},
             {2, L"AO2|fr|SA2|de|AA2|kt|.b.AO2.e.",
              L"Analog Output 2|fr|Sortie analogique 2|de|Analogausgang 2|kt|anarogu syuturyoku 2"},
             {3, L"AO3|fr|SA3|de|AA3|kt|.b.AO3.e.",
              L"Analog Output 3|fr|Sortie analogique 3|de|Analogausgang 3|kt|anarogu syuturyoku 3"},
             {4, L"AO4|fr|SA4|de|AA4|kt|.b.AO4.e.",
              L"Analog Output 4|fr|Sortie analogique 4|de|Analogausgang 4|kt|anarogu syuturyoku 4"}}),
  };
  // Callers get a reference to the one shared table, which is constant and stays in place until
  // the program ends, so references to its rows can be kept.
  return rows;
}

}  // namespace component::variables
