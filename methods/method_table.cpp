// The device's methods, one row per method, in registration order.
#include "methods/bodies/bodies.h"
#include "methods/method_row.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::methods {
namespace {

// The trim changes the output calibration: offered only while the device accepts writes.
bool write_protect_is_clear(const Kernel& kernel) {
  // Read from the kernel on each call, so the answer follows the current value: 0 makes dac_trim
  // valid, while 1 makes apply_validity end with a false validity.
  return host::equal_values(current_value(kernel, L"write_protect"), Variant(std::int16_t{0}));
}

// Batch cycles are counted only while batching is assigned to a variable.
bool batching_is_assigned(const Kernel& kernel) {
  // The comparison is negated here, unlike in the rule above: 0 makes reset_batch_cycle_method
  // invalid and 2 makes it valid. A value that does not compare equal to 0 therefore enables this
  // method but disables the trim.
  return !host::equal_values(current_value(kernel, L"assign_batch_variable"), Variant(std::int16_t{0}));
}

}  // namespace

// Single source for the method names, the attributes and the dispatch to bodies. Renaming a row
// also affects callers that use the name as text: flow_master_reset registers L"return_to_normal"
// as an abort method, and that text has to match a row for the body to run.
const std::vector<MethodRow>& method_rows() {
  // Built once, on the first call, even if several threads arrive together. Fields are matched to
  // MethodRow by position, and label and help have the same type, so swapping them would still
  // compile. The class flag 0 is a real flag, not a missing one: header_status_update has flags 0
  // to 10 cleared and flag 0 set, __QIR__ResetCCFMethod ends with flag 9 set, and rows with
  // kNoClassFlag skip the step altogether.
  static const std::vector<MethodRow> rows = {
    {L"loop_test",
     L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto",
     L"Loop test- Allows the User to manually manipulate the Analog Output to a selected constant output value.|fr|Test de boucle- Permet à l'utilisateur de donner manuellement à la sortie analogique une valeur constante.|de|Meßkreistest- ermöglicht es, den Analogausgang auf einen gewünschten festen Wert einzustellen.|kt|ru-putesuto - anarogusyuturyokuwo yu-za-gasenntakusita ataide koteisyuturyokusimasu",
     kNoClassFlag, nullptr, &bodies::loop_test},
    {L"dac_trim",
     L"D/A trim|fr|Ajustage CNA|de|D/A Abgleich|kt|.b.D/A .e.torimu",
     L"Digital to Analog Trim- Allows the calibration of a selected Analog Output with an external reference at the operating endpoints of the Analog Output.|fr|Ajustage de sortie analogique- Permet l'étalonnage d'une sortie analogique sélectionnée par rapport à une référence externe aux limites de la plage de fonctionnement de la sortie analogique.|de|Digital zu Analog Abgleich- ermöglicht die Einstellung eines gewählten Analogausgangs mit einem Referenznormal an den Endpunkten des analogen Ausgangs.|kt|.b.D/A .e.torimu (dezitaru/anarogu torimu) - opere-thinngu enndopoinntonitaisuru anarogusyuturyokuto gaibusizikeitono kyaribure-syonnwo okonaimasu.",
     kNoClassFlag, &write_protect_is_clear, &bodies::dac_trim},
    {L"leave_fixed_current_mode",
     L"Leaving fixed crnt mode|fr|Stie mde courant cst|de|Ende Fest-Stromausgang|kt|kotei dennryuumo-dowo owarimasu",
     L"Leaving Fixed Current Mode- Takes the Analog Output out of a mode where the output was a constant value, and returns the output to a mode where the output the tracks the input.|fr|Sortie du mode courant constant- Fait sortir la sortie analogique sélectionnée du mode courant constant pour la ramener dans un mode où elle suit les variations du signal d'entrée.|de|Fest-Stromausgang beenden- Der analoge Ausgang war auf einen bestimmten Ausgangswert fest eingestellt. Es erfolgt die Rückkehr zu der Betriebsart, bei der der Ausgang wieder dem Eingangswert folgt.",
     kNoClassFlag, nullptr, &bodies::leave_fixed_current_mode},
    {L"return_to_normal",
     L"Aborting return to normal|fr|Abandon retour norm|de|Abbruch Rückk. zu normal|kt|no-marumo-doni modosimasu",
     nullptr,
     kNoClassFlag, nullptr, &bodies::return_to_normal},
    {L"warning_message",
     L"Set loop to manual|fr|Mettre bcle en man|de|Kreis a.Hand nehm.|kt|ru-puwo manyuarunisimasu",
     nullptr,
     kNoClassFlag, nullptr, &bodies::warning_message},
    {L"reset_totalizer_method",
     L"Reset Totalizer|049Reset Summe",
     L"Reset Totalizer - Reset the totalizer and the totalizer overflow counter.|049Reset Summe - Ruecksetzen des Summenzaehlers und der Ueberlaeufe des Summenzaehlers.",
     kNoClassFlag, nullptr, &bodies::reset_totalizer_method},
    {L"reset_batch_cycle_method",
     L"Reset Batch Cycles|049Res. Dosierzaehler",
     L"Reset Batch Cycles - Reset the batch cycle counter.|049Reset Dosierzaehler - Ruecksetzen des Dosierzaehlers.",
     kNoClassFlag, &batching_is_assigned, &bodies::reset_batch_cycle_method},
    {L"enter_exit_current_simulation",
     L"",
     nullptr,
     kNoClassFlag, nullptr, &bodies::enter_exit_current_simulation},
    {L"enter_exit_frequency_simulation",
     L"",
     nullptr,
     kNoClassFlag, nullptr, &bodies::enter_exit_frequency_simulation},
    {L"flow_master_reset",
     L"Master reset",
     L"Commands the electronics to reset and perform a selftest. Reports any errors occured.|049Fuehrt Reset der Geraeteelektronik und Selbsttest durch, aufgetretene Fehler werden gemeldet.",
     kNoClassFlag, nullptr, &bodies::flow_master_reset},
    {L"give_update_notice",
     L"Edit Notice|049Hinweis",
     L"Notify the operator that this information must be sent before further editing.|049Hinweis an den Bediener, diese Information zum Geraet zu senden, bevor weitere Aenderungen vorgenommen werden.",
     kNoClassFlag, nullptr, &bodies::give_update_notice},
    {L"__QIR__ResetCCFMethod",
     L"|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers",
     L"|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually.|de|Zurücksetzen des Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell zurückgesetzt werden.",
     9, nullptr, &bodies::reset_configuration_changed_flag},
    {L"header_status_update",
     L"Updates header Status",
     nullptr,
     0, nullptr, &bodies::header_status_update},
  };
  // Handed out by reference to the static vector, so rows and their names outlive the calls that
  // use them. execute_method_body relies on this when it passes row->name on as a view for the
  // running body.
  return rows;
}

// Searches the rows from the top for an exact, case-sensitive match. The first match wins, so a
// second row with the same name would never be reached. The returned pointer refers into the
// static table and must not be freed.
const MethodRow* find_method(std::wstring_view name) {
  // The loop variable has to be a reference: with a copy, the address returned below would point
  // to an object that is gone once the function returns.
  for (const MethodRow& row : method_rows()) {
    // Compares characters, not addresses, because the literal is converted to a view.
    // L"return_to_normal" fails on the first three rows and matches the fourth, whose body is
    // bodies::return_to_normal. The conversion needs a non-null name in each row.
    if (name == row.name) return &row;
  }
  // An unknown name is not an error: the attribute, validity and execute procedures test for null
  // and return without doing anything. A misspelled abort method name is therefore skipped
  // silently.
  return nullptr;
}

}  // namespace component::methods
// clang-format on
