// The response-code texts the device's commands share, in all their languages.
#include "items/commands/command_row.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::commands {

// Maps a shared response text to its type and its multilingual description by searching a constant
// table. fill calls it for each code of a row and passes both parts to the host. The description
// is one string: the English text first, then pairs of language tag and text, all separated by
// "|".
const ResponseText& response_text(Rc text) {
  // Pairs the identifier with its text, so a lookup does not depend on the order of the rows
  // matching the order of Rc.
  struct Entry {
    // This is not the number sent in the frame: InvalidSelection is code 2 in the command rows,
    // and that number comes from ResponseCode::value.
    Rc id;
    ResponseText text;
  };
  // text, type and description
  static const Entry texts[] = {
      {Rc::NoSpecificError, {0, L"No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino era-ha arimasenn"}},
      {Rc::SetToNearestPossibleValue, {1, L"Set to nearest possible value|fr|Prend la plus proche val possible|de|Auf nächstmögl.Wert gesetzt|kt|tikai ataini seltutosimasu"}},
      {Rc::SpanTooSmall, {1, L"Span too small|fr|Etendue de mesure réglée trop petite|de|Meßsp.zu klein|kt|supannwo hirogetekudasai"}},
      {Rc::UpdateFail, {2, L"Update fail|fr|La mise à jour a échoué|de|Fehlerbehebung|kt|altupude-toni siltupaisimasita"}},
      {Rc::UpdateInProgress, {2, L"Update In progress|fr|Mise à jour en cours|de|Aktualis.in Arbeit|kt|altupude-to ziltukoutyuudesu"}},
      {Rc::InvalidSelection, {3, L"Invalid selection|fr|Mauvaise sélection|de|Ungültige Wahl|kt|mukouna senntakudesu"}},
      {Rc::ValueWasTooHigh, {3, L"Value was too high|fr|Val trop haute|de|Wert war zu hoch|kt|suutiga takasugimasu"}},
      {Rc::ValueWasTooLow, {3, L"Value was too low|fr|Val trop basse|de|Wert w.z.niedrig|kt|suutiga hikusugimasu"}},
      {Rc::LowerRangeValueTooHigh, {3, L"Lower range value too high|fr|Val basse éch trop haute|de|Meßanfang zu hoch|kt|.b.Lower .e.rennzino ataiga takasugimasu"}},
      {Rc::LowerRangeValueTooLow, {3, L"Lower range value too low|fr|Val basse éch trop basse|de|Meßanfang zu niedrig|kt|.b.Lower .e.rennzino ataiga hikusugimasu"}},
      {Rc::UpperRangeValueTooHigh, {3, L"Upper range value too high|fr|Valeur haute éch trop haute|de|Meßende zu hoch|kt|.b.Upper .e.rennzino ataiga takasugimasu"}},
      {Rc::UpperRangeValueTooLow, {3, L"Upper range value too low|fr|Valeur haute éch trop basse|de|Meßende zu niedrig|kt|.b.Upper .e.rennzino ataiga hikusugimasu"}},
      {Rc::RangeValuesOutOfLimits, {3, L"Lower range value and upper range value out of limits|fr|Valeurs haute et basse éch hors limites|de|Meßanfang und -ende außerhalb Meßgrenzen|kt|.b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo koeteimasu"}},
      {Rc::InWriteProtectMode, {4, L"In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"}},
      {Rc::AccessRestricted, {4, L"Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu"}},
      {Rc::InMultidropMode, {4, L"In multidrop mode|fr|En mode multipoint|de|Multikommunikat.|kt|marutidoroltupu mo-doni naltuteimasu"}},
      {Rc::NotInFixedCurrentMode, {4, L"Not in fixed current mode|fr|Pas en mode courant constant|de|Stromausg.ni.auf Festwert|kt|kotei dennryuumo-doni naltuteimasenn"}},
      {Rc::FieldDeviceSpecificError, {6, L"Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez.Fehler|kt|fwi-rudodebaisu era-"}},
      {Rc::TooFewDataBytesReceived, {6, L"Too few data bytes received|fr|Trop peu d'octets reçus|de|Zu wenig Datenbytes empfang|kt|tadasiku tuusinnsaremasenndesita"}},
  };
  for (const auto& entry : texts) {
    // Returns a reference into the static table, so fill can keep it without a copy. SpanTooSmall,
    // for example, gives type 1.
    if (entry.id == text) return entry.text;
  }
  // An Rc added without a row would end up here and be shown as "No specific error" with type 0,
  // which means success. Add the row together with the enumerator, and keep NoSpecificError first.
  return texts[0].text;  // every Rc has its entry above
}

}  // namespace component::commands
// clang-format on
