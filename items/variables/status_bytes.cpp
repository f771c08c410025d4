// Bits of the status bytes. Each bit carries a new status class set with the status flags below and a new
// (possibly empty) list of output classes. Descriptions of the device's own bits carry a German "|049"
// segment, the others French, German and Japanese segments.
#include "items/variables/status_bytes.h"

namespace component::variables {
namespace {

// Status class flags.
constexpr std::int16_t kHardware = 0, kProcess = 2, kMode = 3, kMisc = 5, kState = 7, kCorrectable = 9,
                       kUncorrectable = 10, kDetail = 12, kMore = 13, kIgnoreInTemporaryMaster = 15;
// Output classes: kind / manual / bad.
constexpr OutputClass kDynamicBad{0, false, true};
// The members are set by position, so two swapped bools would still compile and turn a bad output
// into a fixed one. This class serves device status bit 4, where analog output 1 is outside its
// range.
constexpr OutputClass kAnalogBad{2, false, true};
// Kind 2 as in kAnalogBad, but manual and not bad: at device status bit 8 the output is in fixed
// mode, which does not make it faulty.
constexpr OutputClass kAnalogFixed{2, true, false};
// Used by the five process alarms in xmtr_bits, for example "Empty pipe detected"; there a set bit
// marks the outputs bad besides raising its status flags.
constexpr OutputClass kAllOutputsBad{3, false, true};

// These lists are vectors at namespace scope and are filled at program start, in an order against
// other files that C++ does not fix. xmtr_bits, which uses them, must therefore not be called
// while another file's static objects are being set up. kModeBit marks active functions such as a
// simulation, so it names neither kCorrectable nor kUncorrectable.
const std::vector<std::int16_t> kModeBit = {kMode, kState, kDetail};
// Differs from kHardwareCorrectable in the second flag alone, 10 in place of 9, so the choice
// between the two lists decides whether a hardware bit counts as correctable.
const std::vector<std::int16_t> kHardwareFault = {kHardware, kUncorrectable, kDetail};
const std::vector<std::int16_t> kHardwareCorrectable = {kHardware, kCorrectable, kDetail};
// Serves the four empty pipe calibration bits, 2 to 16 of byte 2, which name no output class and
// so mark no output as bad.
const std::vector<std::int16_t> kProcessDetail = {kProcess, kCorrectable, kDetail};
// Leaves out kDetail, which the four lists above carry, and each of its five uses adds an output
// class.
const std::vector<std::int16_t> kProcessAlarm = {kProcess, kCorrectable};

// Indexed by the byte number from 0, while the texts count from 1: byte 0 is shown as "Status
// group 1". The four entries must keep step with kXmtrHelps, kLargestXmtrBit and the names in
// xmtr_specific_status_row, since one index serves them all.
const wchar_t* const kXmtrLabels[] = {
    L"Status group 1|fr|Groupe état 1|de|Statusgruppe 1|kt|sutetasu guru-pu 1",
    L"Status group 2|fr|Groupe état 2|de|Statusgruppe 2|kt|sutetasu guru-pu 2",
    L"Status group 3|fr|Groupe état 3|de|Statusgruppe 3|kt|sutetasu guru-pu 3",
    L"Status group 4|fr|Groupe état 4|de|Statusgruppe 4|kt|sutetasu guru-pu 4",
};

// The same shift by one holds here: index 3 gives the help for Status Byte 4. The four texts
// differ only in that number, so a change of wording has to be made in each of them, once per
// language segment.
const wchar_t* const kXmtrHelps[] = {
    L"Field Device Specific Status Byte 1- Data that has Field Device status information relating to: failures / "
    L"warnings / status of process's.|fr|Octet d'état spécifique de l'appareil de terrain 1- Données contenant "
    L"des informations d'état de l'appareil de terrain relatives à : défaillances / avertissements / état des "
    L"processus.|de|Feldgerätespezifisches Statusbyte 1- Daten mit Statusinformationen des Feldgeräts zu: "
    L"Ausfällen / Warnungen / Zustand von Prozessen.|kt|hi-rudo debaisu koyuu sutetasu baito 1- hi-rudo "
    L"debaisu no sutetasu zyouhou wo hukumu de-ta: kosyou / keikoku / purosesu no zyoutai.",
    L"Field Device Specific Status Byte 2- Data that has Field Device status information relating to: failures / "
    L"warnings / status of process's.|fr|Octet d'état spécifique de l'appareil de terrain 2- Données contenant "
    L"des informations d'état de l'appareil de terrain relatives à : défaillances / avertissements / état des "
    L"processus.|de|Feldgerätespezifisches Statusbyte 2- Daten mit Statusinformationen des Feldgeräts zu: "
    L"Ausfällen / Warnungen / Zustand von Prozessen.|kt|hi-rudo debaisu koyuu sutetasu baito 2- hi-rudo "
    L"debaisu no sutetasu zyouhou wo hukumu de-ta: kosyou / keikoku / purosesu no zyoutai.",
    L"Field Device Specific Status Byte 3- Data that has Field Device status information relating to: failures / "
    L"warnings / status of process's.|fr|Octet d'état spécifique de l'appareil de terrain 3- Données contenant "
    L"des informations d'état de l'appareil de terrain relatives à : défaillances / avertissements / état des "
    L"processus.|de|Feldgerätespezifisches Statusbyte 3- Daten mit Statusinformationen des Feldgeräts zu: "
    L"Ausfällen / Warnungen / Zustand von Prozessen.|kt|hi-rudo debaisu koyuu sutetasu baito 3- hi-rudo "
    L"debaisu no sutetasu zyouhou wo hukumu de-ta: kosyou / keikoku / purosesu no zyoutai.",
    L"Field Device Specific Status Byte 4- Data that has Field Device status information relating to: failures / "
    L"warnings / status of process's.|fr|Octet d'état spécifique de l'appareil de terrain 4- Données contenant "
    L"des informations d'état de l'appareil de terrain relatives à : défaillances / avertissements / état des "
    L"processus.|de|Feldgerätespezifisches Statusbyte 4- Daten mit Statusinformationen des Feldgeräts zu: "
    L"Ausfällen / Warnungen / Zustand von Prozessen.|kt|hi-rudo debaisu koyuu sutetasu baito 4- hi-rudo "
    L"debaisu no sutetasu zyouhou wo hukumu de-ta: kosyou / keikoku / purosesu no zyoutai.",
};

// Takes the byte number 0 to 3 and builds its bit list anew on each call. The entry values are
// powers of two, so several conditions can be set at once: a byte 2 value of 34 is 32 + 2, empty
// pipe detected and calibration not ok. A bit without an entry, such as 128 in byte 2, has no text
// here.
std::vector<BitEntry> xmtr_bits(int byte) {
  switch (byte) {
    // Three classes meet in this byte: 1, 2 and 4 are operating modes, 16 (coil current) is a
    // correctable hardware fault, and 8, 32, 64 and 128 are uncorrectable ones. The low voltage
    // text of bit 8 returns at bit 64 of byte 1, so the text alone does not tell which bit was
    // set.
    case 0:
      return {
          {1, L"Positive zero return active|049Messwertunterdrueckung aktiv", kModeBit},
          {2, L"Current output simulation|049Simulation Stromausgang", kModeBit},
          {4, L"Frequency output simulation|049Simulation Frequenzausgang", kModeBit},
          {8, L"Low voltage detected|049Unterspannung erkannt", kHardwareFault},
          {16,
           L"Coil drive current is zero|fr|Courant d'excitation des bobines nul|de|Spulenstrom ist null|kt|koiru "
           L"kudou dennryuuga zero desu",
           kHardwareCorrectable},
          {32, L"Sensor DAT failure|049Fehler Sensor-DAT", kHardwareFault},
          {64, L"Sensor EEPROM failure|049Fehler Sensor-EEPROM", kHardwareFault},
          {128, L"Sensor ROM/RAM failure|049Fehler Sensor-ROM/RAM", kHardwareFault},
      };
    // The checksum bits are not classed alike: EEPROM (8) and RAM (16) are correctable, EPROM (32)
    // is not. In the kt segments, words such as CPU or RAM stand between .b. and .e. marks, which
    // have to be kept when a text is edited.
    case 1:
      return {
          {1, L"Sensor gain failure|049Fehler Sensorverstaerkung", kHardwareFault},
          {2,
           L"Intercard communications error|fr|Erreur de communication entre cartes|de|Kommunikationsfehler "
           L"zwischen Karten|kt|ka-do kann tuusinn era-",
           kHardwareFault},
          {4,
           L"Incompatible CPU board & module|fr|Carte CPU et module incompatibles|de|CPU-Karte und Modul "
           L"inkompatibel|kt|.b.CPU.e. bo-do to mozyu-ru no gokannseiga arimasenn",
           kHardwareFault},
          {8, L"EEPROM checksum error|de|EEPROM-Prüfsummenfehler|kt|.b.EEPROM.e. tyeltukusamu era-",
           kHardwareCorrectable},
          {16,
           L"RAM checksum error|fr|Erreur de somme de contrôle RAM|de|RAM-Prüfsummenfehler|kt|.b.RAM.e. "
           L"tyeltukusamu era-",
           kHardwareCorrectable},
          {32,
           L"EPROM checksum error|fr|Erreur de somme de contrôle EPROM|de|EPROM-Prüfsummenfehler|kt|.b.EPROM.e. "
           L"tyeltukusamu era-",
           kHardwareFault},
          {64, L"Low voltage detected|049Unterspannung erkannt", kHardwareFault},
          {128, L"Low reference detected|049Referenzspannung zu niedrig", kHardwareFault},
      };
    // Bits 2 to 16 concern the empty pipe calibration and touch no output; 32 and 64 concern the
    // pipe and its flow and mark the outputs bad. A value of 66 (64 + 2) thus raises both kinds
    // together.
    case 2:
      return {
          {1, L"Value not accepted|049Wert nicht uebernommen", kHardwareFault},
          {2, L"EPD calibration not ok|049Leerrohrkalibrierung nicht ok", kProcessDetail},
          {4, L"EPD calibration values out of limit|049Leerrohrkalibrierwerte ausserhalb der Grenzen", kProcessDetail},
          {8, L"EPD calibration values equal|049Leerrohrkalibrierwerte gleich", kProcessDetail},
          {16, L"EPD calibration values reversed|049Leerrohrkalibrierwerte vertauscht", kProcessDetail},
          {32,
           L"Empty pipe detected|fr|Conduite vide détectée|de|Leeres Rohr erkannt|kt|paipuga karadesu",
           kProcessAlarm,
           {kAllOutputsBad}},
          {64, L"Flow too high|049Durchfluss zu hoch", kProcessAlarm, {kAllOutputsBad}},
      };
    // Serves byte 3. As the default label it also gives every path a list to return; the number
    // itself has to be within 0 to 3 already, because xmtr_specific_status_row indexes its tables
    // with it.
    default:
      return {
          {1, L"Current output overflow|049Ueberlauf Stromausgang", kProcessAlarm, {kAllOutputsBad}},
          {2, L"Frequency output overflow|049Ueberlauf Frequenzausgang", kProcessAlarm, {kAllOutputsBad}},
          {4, L"Batch time exceeded|049Dosierzeit ueberschritten", kProcessAlarm, {kAllOutputsBad}},
          {8, L"EPD adjust running|049Leerrohrabgleich laeuft", kModeBit},
          {16, L"Batch running|049Dosierung laeuft", kModeBit},
      };
  }
}

// Holds for each byte the highest single bit listed in xmtr_bits, not the sum of the bits: with
// its five bits set byte 3 reads 31, yet its entry is 16. When a higher bit is added there, this
// number has to follow, for example 32 for byte 3.
constexpr std::int32_t kLargestXmtrBit[] = {128, 128, 64, 16};

}  // namespace

// HART sets the top bit of this byte to tell that it holds communication errors, so 128 is not an
// error of its own and has no entry; max_value is 64. A value of 200 (128 + 64 + 8) means both
// parity errors. The row sets no label and no handling, unlike the other status rows built here,
// which are labelled and ReadOnly.
VariableRow comm_status_row() {
  // One list for the five bits keeps their class the same. It equals kHardwareCorrectable without
  // the kDetail flag.
  const std::vector<std::int16_t> flags = {kHardware, kCorrectable};
  return {
      .name = L"comm_status",
      .help =
          L"Communications Error Summary- The Field Device has detected the following error condition while "
          L"attempting to receive the Host request. Therefore the Command was not accepted, and the Host "
          L"request caused no change to occur in the Field Device.|fr|Résumé des erreurs de communication- "
          L"L'appareil de terrain a détecté la condition d'erreur suivante en tentant de recevoir la requête "
          L"de l'hôte. La commande n'a donc pas été acceptée, et la requête de l'hôte n'a provoqué aucun "
          L"changement dans l'appareil de terrain.|de|Zusammenfassung der Kommunikationsfehler- Das "
          L"Feldgerät hat beim Empfang der Anfrage des Hosts den folgenden Fehlerzustand erkannt. Das Kommando "
          L"wurde daher nicht angenommen, und die Anfrage des Hosts hat im Feldgerät keine Änderung bewirkt."
          L"|kt|tuusinn era- no gaiyou- hi-rudo debaisuga hosuto kara no yookyuu wo zyusinn tyuuni tugino "
          L"era- wo kennsyutu simasita. sonotame komanndoha uketukerarezu, hosuto no yookyuu niyoru hennkouha "
          L"hi-rudo debaisu de okonawaremasenndesita.",
      .class_flags = {kHart, kDynamic, kDiagnostic},
      .type = {.kind = TypeKind::BitEnumerated,
               .size = 1,
               .max_value = 64,
               .bits =
                   {
                       {2, L"Buffer overflow|fr|Débordement de tampon|de|Pufferüberlauf|kt|baltuhua o-ba-huro-", flags},
                       {8,
                        L"Longitudinal parity error|fr|Erreur de parité longitudinale|de|Längsparitätsfehler|kt|"
                        L"suihei pariti era-",
                        flags},
                       {16, L"Framing error|fr|Erreur de trame|de|Rahmenfehler|kt|hure-minngu era-", flags},
                       {32, L"Overrun error|fr|Erreur d'écrasement|de|Überlauffehler|kt|o-ba-rann era-", flags},
                       {64,
                        L"Vertical parity error|fr|Erreur de parité verticale|de|Vertikaler Paritätsfehler|kt|"
                        L"suityoku pariti era-",
                        flags},
                   }},
  };
}

// The eight entries fill the whole byte and fall into two halves: 1 to 8 name an output class and
// no flags, 16 to 128 name flags and no output class. For example 80 (64 + 16) means a changed
// configuration and more status available. Of the status rows built here only this one names a
// read action, header_status_update, which has to stay with the row if it is rebuilt or split.
VariableRow device_status_row() {
  // In the entries 1 to 8 the empty braces hold the place of the status flags. The members are
  // filled by position, so without them the output class would stand where the flags belong. Bit
  // 64 carries kIgnoreInTemporaryMaster besides kMisc; bit 32 has kMisc alone.
  return {.name = L"device_status",
          .label = L"Device status|de|Gerätestatus",
          .help =
              L"Field Device Status- Data indicating that the Field Device has detected condition(s) in the Field "
              L"Device relating to: its hardware / the validity of a variable / its operating status / an internal "
              L"process.|fr|État de l'appareil de terrain- Données indiquant que l'appareil de terrain a détecté "
              L"une ou plusieurs conditions relatives à : son matériel / la validité d'une variable / son état de "
              L"fonctionnement / un processus interne.|de|Feldgerätestatus- Daten, die anzeigen, dass das "
              L"Feldgerät Zustände erkannt hat, die sich auf Folgendes beziehen: seine Hardware / die Gültigkeit "
              L"einer Variablen / seinen Betriebszustand / einen internen Prozess.|kt|hi-rudo debaisu sutetasu- "
              L"hi-rudo debaisuga tugini kannsuru zyoutai wo kennsyutu sitakotowo simesu de-ta: ha-dowea / "
              L"hennsuu no yuukousei / dousa zyoutai / naibu purosesu.",
          .class_flags = {kHart, kDynamic, kDiagnostic},
          .handling = Handling::ReadOnly,
          .read_actions = {L"header_status_update"},
          .type = {
              .kind = TypeKind::BitEnumerated,
              .size = 1,
              .max_value = 128,
              .bits = {
                  {1,
                   L"Process applied to the primary variable is outside the operating limits of the field device|fr|"
                   L"Le procédé appliqué à la variable primaire est hors des limites de fonctionnement de l'appareil "
                   L"de terrain|de|Der an der Primärvariablen anliegende Prozess liegt außerhalb der Betriebsgrenzen "
                   L"des Feldgeräts|kt|.b.PV.e. ni kakaru purosesuga hi-rudo debaisu no dousa gennkai gai desu",
                   {},
                   {kDynamicBad}},
                  {2,
                   L"Process applied to the non-primary variable is outside the operating limits of the field device"
                   L"|fr|Le procédé appliqué à une variable non primaire est hors des limites de fonctionnement de "
                   L"l'appareil de terrain|de|Der an einer Nicht-Primärvariablen anliegende Prozess liegt außerhalb "
                   L"der Betriebsgrenzen des Feldgeräts|kt|.b.PV.e. igai no hennsuu ni kakaru purosesuga hi-rudo "
                   L"debaisu no dousa gennkai gai desu",
                   {},
                   {kDynamicBad}},
                  {4,
                   L"Analog output 1 and its digital representation are outside the operating range limits, and not "
                   L"responding to input|fr|La sortie analogique 1 et sa représentation numérique sont hors des "
                   L"limites de la plage de fonctionnement et ne réagissent pas à l'entrée|de|Analogausgang 1 und "
                   L"seine digitale Darstellung liegen außerhalb der Grenzen des Arbeitsbereichs und reagieren nicht "
                   L"auf den Eingang|kt|anarogu syuturyoku 1 to sono dezitaru tiga dousa hanni gai de, nyuuryoku ni "
                   L"outou simasenn",
                   {},
                   {kAnalogBad}},
                  {8,
                   L"Analog output 1 and its digital representation are in fixed mode, and not responsive to input "
                   L"changes|fr|La sortie analogique 1 et sa représentation numérique sont en mode fixe et ne "
                   L"réagissent pas aux variations de l'entrée|de|Analogausgang 1 und seine digitale Darstellung sind "
                   L"im Festwertmodus und reagieren nicht auf Eingangsänderungen|kt|anarogu syuturyoku 1 to sono "
                   L"dezitaru tiga kotei mo-do de, nyuuryoku no hennka ni outou simasenn",
                   {},
                   {kAnalogFixed}},
                  {16,
                   L"Field device has more status available|fr|L'appareil de terrain dispose d'autres informations "
                   L"d'état|de|Das Feldgerät hat weitere Statusinformationen|kt|hi-rudo debaisu ni tuika no "
                   L"sutetasuga arimasu",
                   {kMore}},
                  {32,
                   L"A reset or self test of the field device has occurred, or power has been removed and reapplied|fr|"
                   L"Une réinitialisation ou un autotest de l'appareil de terrain a eu lieu, ou l'alimentation a été "
                   L"coupée puis rétablie|de|Ein Reset oder Selbsttest des Feldgeräts ist erfolgt, oder die "
                   L"Versorgung wurde unterbrochen und wieder angelegt|kt|hi-rudo debaisu no riseltuto mataha ziko "
                   L"sinndannga okonawaretaka, denngennga iltutann kirare saido kyoukyuu saremasita",
                   {kMisc}},
                  {64,
                   L"A modification has been made to the configuration of the field device|fr|La configuration de "
                   L"l'appareil de terrain a été modifiée|de|Die Konfiguration des Feldgeräts wurde geändert|kt|"
                   L"hi-rudo debaisu no konnfigyure-syonnga hennkou saremasita",
                   {kMisc, kIgnoreInTemporaryMaster}},
                  {128,
                   L"Field device has malfunctioned due to a hardware error or failure|fr|L'appareil de terrain "
                   L"présente un dysfonctionnement dû à une erreur ou une défaillance matérielle|de|Das Feldgerät ist "
                   L"wegen eines Hardwarefehlers oder -ausfalls gestört|kt|ha-dowea era- mataha kosyou niyori hi-rudo "
                   L"debaisuga sadou huryou desu",
                   {kMore}},
              }}};
}

// The caller has to pass 0 to 3, as byte is the index into four tables of four entries each. For
// byte 2 the row becomes xmtr_specific_status_2, labelled "Status group 3", with seven bits and a
// max_value of 64.
VariableRow xmtr_specific_status_row(int byte) {
  static const wchar_t* const names[] = {L"xmtr_specific_status_0", L"xmtr_specific_status_1",
                                         L"xmtr_specific_status_2", L"xmtr_specific_status_3"};
  // The class flags hold kDevice where comm_status and device_status have kHart, and no read
  // action is set. max_value and the bit list come from two separate places, joined only by the
  // same byte number, so they must be changed together.
  return {.name = names[byte],
          .label = kXmtrLabels[byte],
          .help = kXmtrHelps[byte],
          .class_flags = {kDevice, kDiagnostic, kDynamic},
          .handling = Handling::ReadOnly,
          .type = {
              .kind = TypeKind::BitEnumerated, .size = 1, .max_value = kLargestXmtrBit[byte], .bits = xmtr_bits(byte)}};
}

}  // namespace component::variables
