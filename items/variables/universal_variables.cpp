// The universal variables of the HART protocol: the code tables, the status bytes, the identity read by
// command 0, the tag data, the burst and preamble settings and a placeholder for menus.
#include "items/variables/code_tables.h"
#include "items/variables/status_bytes.h"

namespace component::variables {
namespace {

// Entries whose descriptions are read from a code table at request time.
std::vector<EnumEntry> borrowed(const wchar_t* table, const std::vector<std::int32_t>& values) {
  // Collects one entry per code and starts empty, so an empty code list gives an empty entry list
  // rather than an error. Nothing here looks the table up: the entries only carry its name, and a
  // misspelt table name would still compile and build the row. Callers in this file pass string
  // literals, which live as long as the program.
  std::vector<EnumEntry> entries;
  // Order and duplicates are kept as given, and no code is checked against the table. For example,
  // the physical signaling row passes {0, 1, 2} and gets three entries with the values 0, 1 and 2,
  // each naming "physical_signaling_codes". The entry's own text fields are left at their
  // defaults, unlike the entries of burst_command_number, which carry their texts inline and
  // borrow nothing.
  for (std::int32_t value : values) entries.push_back({.value = value, .borrowed_from = table});
  // The list goes unchanged into a row's entries, but the row's max_value is not derived from it.
  // Whoever extends a code list must also adjust max_value by hand. The write protect row, for
  // instance, lists 0, 1 and 250 to 253 and states 253 separately.
  return entries;
}

// The distributors offered: every company code up to 74, then 100 and the generic codes. The codes 75 to
// 82 of the company table are not offered.
std::vector<EnumEntry> distributors() {
  // Only the numeric codes are gathered here; the company names stay in the code table and are not
  // repeated in this list. A name changed in that table therefore needs no change here, while a
  // company code added to it is not offered until its number is added below.
  std::vector<std::int32_t> codes;
  // The bound is inclusive and the count starts at 1, so this adds 74 codes, 1 to 74, and code 0
  // is not offered. Raising the bound offers further codes, each of which needs a description in
  // the company table, because the entries built from them have no text of their own.
  for (std::int32_t code = 1; code <= 74; ++code) codes.push_back(code);
  // These five follow the loop, so the list stays in ascending order and ends up with 74 + 5 = 79
  // codes. The last one, 253, is also the max_value written in the private_label_distributor row;
  // a higher code added here would need that number raised as well. Codes 101 to 249 are left out
  // just like 75 to 82.
  codes.insert(codes.end(), {100, 250, 251, 252, 253});
  // All 79 entries name the same table, so the distributor names come from the company codes. The
  // table name is a plain string that the compiler cannot check, so renaming the table means
  // changing this literal too.
  return borrowed(L"company_identification_code", codes);
}

// Builds a row for a plain unsigned number with a single class flag. An empty min or max means
// that the row states no limit on that side: hardware_revision gives neither, polling_address only
// a maximum of 15, and request_preambles both, 2 and 20. The two limits have the same type and
// stand side by side, so swapping them compiles without complaint. A row that needs more, such as
// the edit format of final_assembly_number, is written out in full in the list below.
VariableRow unsigned_row(const wchar_t* name, const wchar_t* label, const wchar_t* help, ClassFlag class_flag,
                         Handling handling, std::int16_t size, std::optional<Variant> min, std::optional<Variant> max) {
  // Fields not named here keep their defaults, among them the edit format, the entries and the
  // bits. Designated initializers must follow the order in which the fields are declared, so a new
  // one has to go in its proper place. As handling is a required parameter, each caller states it,
  // whereas rows written out by hand may omit it and take the default, as tag, message, descriptor
  // and date do.
  return {.name = name,
          .label = label,
          .help = help,
          .class_flags = {class_flag},
          .handling = handling,
          .type = {.kind = TypeKind::Unsigned, .size = size, .min = min, .max = max}};
}

// Builds the complete list by value: first the code tables, then the variables of this file, in
// the order written. Some rows come from functions, such as comm_status_row and the four calls of
// xmtr_specific_status_row with 0 to 3, and are placed among the others at the point where they
// are called. The function keeps no state and would build a fresh list on each call;
// universal_rows is what makes the result shared, so code elsewhere in this file should go through
// that.
std::vector<VariableRow> make_rows() {
  // The code tables come first and are the start of the final list, so their positions do not
  // depend on how many variables follow. Adding or removing a table does shift the position of
  // each variable after it, which matters to code that remembers a row by index instead of by
  // name.
  std::vector<VariableRow> rows = code_table_rows();
  // In these rows max_value repeats the largest listed value by hand, as with 126 for
  // manufacturer_id. For the bits of device_flags it is the highest single mask, 4, not the sum 7,
  // and each bit is given as a mask (1, 2, 4), not as a position. Size counts bytes for numbers:
  // three bytes hold at most 2^24 - 1 = 16777215, the limit of final_assembly_number. For packed
  // ASCII it counts characters, so a tag of 8 takes 6 bytes on the wire. Texts start with English,
  // followed by a language code and its translation, separated by bars; a translation may be
  // absent.
  std::vector<VariableRow> more = {
      {.name = L"response_code",
       .help = L"Command Specific Response Code- Data that is returned in the Field Device response, that "
               L"indicates the relative success of the Command sent in the Host request. This information may "
               L"relate to the Data of the Host request or to the command itself.|fr|Code de réponse spécifique "
               L"à la commande- Données renvoyées dans la réponse de l'appareil de terrain, qui indiquent le "
               L"succès relatif de la commande envoyée dans la requête de l'hôte. Cette information peut se "
               L"rapporter aux données de la requête de l'hôte ou à la commande elle-même.|de|Kommandospezifischer "
               L"Antwortcode- Daten, die in der Antwort des Feldgeräts zurückgegeben werden und den relativen "
               L"Erfolg des in der Anfrage des Hosts gesendeten Kommandos anzeigen. Diese Information kann sich "
               L"auf die Daten der Anfrage des Hosts oder auf das Kommando selbst beziehen.",
       .class_flags = {kLocal, kDiagnostic},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 0,
                .entries = {{0, L"Success|fr|Succès|de|Erfolgreich|kt|seikou"}}}},
      comm_status_row(),
      device_status_row(),
      {.name = L"manufacturer_id",
       .label = L"Manufacturer|fr|Fabricant|de|Hersteller|kt|meka-",
       .help = L"Manufacturer Identification Code- References a specific manufacturer, which is usually a company "
               L"name, that is responsible for the manufacture of this Field Device.|fr|Code d'identification du "
               L"fabricant- Désigne un fabricant précis, généralement une raison sociale, responsable de la "
               L"fabrication de cet appareil de terrain.|de|Herstelleridentifikationscode- Verweist auf einen "
               L"bestimmten Hersteller, gewöhnlich einen Firmennamen, der für die Herstellung dieses Feldgeräts "
               L"verantwortlich ist.|kt|meka- sikibetu ko-do- kono hi-rudo debaisu no seizou ni sekininn wo motu "
               L"meka- (tuuzyouha kaisyamei) wo simesimasu.",
       .class_flags = {kHart},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 126, .entries = {{126, L"Varden & Holm"}}}},
      {.name = L"device_type",
       .label = L"Model|fr|Modèle|de|Modell|kt|moderu",
       .help = L"Model- References the type of Field Device, usually an advertised model number, that is unique "
               L"to a single manufacturer.|fr|Modèle- Désigne le type d'appareil de terrain, généralement un "
               L"numéro de modèle commercial, propre à un seul fabricant.|de|Modell- Verweist auf den Typ des "
               L"Feldgeräts, gewöhnlich eine veröffentlichte Modellnummer, die nur bei einem Hersteller "
               L"vorkommt.|kt|moderu- hi-rudo debaisu no taipu wo simesimasu. tuuzyouha meka-goto ni yuiitu no "
               L"kouhyou moderu bangou desu.",
       .class_flags = {kHart},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 82, .entries = {{82, L"TAVENO-71"}}}},
      unsigned_row(L"request_preambles",
                   L"Num req preams|fr|Nb préamb req|de|Anz Anf-Präamb|kt|yookyuu puriannburu suu",
                   L"Number of Request Preambles- Number of Preambles required from the Host request by the Field "
                   L"Device.|fr|Nombre de préambules de requête- Nombre de préambules que l'appareil de terrain "
                   L"exige dans la requête de l'hôte.|de|Anzahl der Anfragepräambeln- Anzahl der Präambeln, die "
                   L"das Feldgerät in der Anfrage des Hosts benötigt.|kt|yookyuu puriannburu suu- hi-rudo "
                   L"debaisuga hosuto no yookyuu ni hituyou tosuru puriannburu no kazu.",
                   kHart, Handling::ReadOnly, 1, i2(2), i2(20)),
      unsigned_row(L"universal_revision", L"Universal rev|fr|Rév universelle|de|Univ. Rev.|kt|yunibasaru kaitei",
                   L"Universal Revision- Revision of the Universal Device Description, that the Field Device "
                   L"conforms to.|fr|Révision universelle- Révision de la description universelle d'appareil à "
                   L"laquelle l'appareil de terrain est conforme.|de|Universelle Revision- Revision der "
                   L"universellen Gerätebeschreibung, der das Feldgerät entspricht.|kt|yunibasaru kaitei- hi-rudo "
                   L"debaisuga zyunnkyo suru yunibasaru debaisu kizyutu no kaitei bangou.",
                   kHart, Handling::ReadOnly, 1, std::nullopt, i2(253)),
      unsigned_row(L"transmitter_revision", L"Fld dev rev|fr|Rév app|de|Feldger. Rev.|kt|hi-rudo debaisu kaitei",
                   L"Field Device Revision- Revision of the Field Device Specific Device Description, that the "
                   L"Field Device conforms to.|fr|Révision de l'appareil de terrain- Révision de la description "
                   L"spécifique de l'appareil de terrain à laquelle l'appareil de terrain est conforme.|de|"
                   L"Feldgeräterevision- Revision der feldgerätespezifischen Gerätebeschreibung, der das Feldgerät "
                   L"entspricht.|kt|hi-rudo debaisu kaitei- hi-rudo debaisuga zyunnkyo suru hi-rudo debaisu koyuu "
                   L"no debaisu kizyutu no kaitei bangou.",
                   kHart, Handling::ReadOnly, 1, std::nullopt, i2(253)),
      unsigned_row(L"software_revision", L"Software rev|fr|Rév logiciel|de|Software-Rev.|kt|sohutowea kaitei",
                   L"Field Device Software Revision- This revision corresponds to the software or firmware, that "
                   L"is embedded in the Field Device.|fr|Révision logicielle de l'appareil de terrain- Cette "
                   L"révision correspond au logiciel ou au micrologiciel intégré dans l'appareil de terrain.|de|"
                   L"Softwarerevision des Feldgeräts- Diese Revision entspricht der Software oder Firmware, die im "
                   L"Feldgerät eingebettet ist.|kt|hi-rudo debaisu sohutowea kaitei- hi-rudo debaisu ni "
                   L"kumikomareta sohutowea mataha ha-muwea no kaitei bangou.",
                   kDevice, Handling::ReadOnly, 1, std::nullopt, i2(253)),
      unsigned_row(L"hardware_revision", L"Hardware rev|fr|Rév matériel|de|Hardware-Rev.|kt|ha-dowea kaitei",
                   L"Hardware Revision- Revision that corresponds to the electronics hardware of the Field Device."
                   L"|fr|Révision matérielle- Révision correspondant à l'électronique de l'appareil de terrain.|de|"
                   L"Hardwarerevision- Revision, die der Elektronik-Hardware des Feldgeräts entspricht.|kt|"
                   L"ha-dowea kaitei- hi-rudo debaisu no dennsi kairo ha-dowea no kaitei bangou.",
                   kDevice, Handling::ReadOnly, 1, std::nullopt, std::nullopt),
      {.name = L"physical_signaling_code",
       .label = L"Physicl signl code|fr|Code signal phys|de|Phys. Signalcode|kt|buturi singou ko-do",
       .help = L"Physical Signaling Code- The Physical Signaling Code describes the type of Physical Layer that has "
               L"been implemented in the hardware that is responsible for the HART Communication port.|fr|Code de "
               L"signalisation physique- Le code de signalisation physique décrit le type de couche physique mis "
               L"en oeuvre dans le matériel responsable du port de communication HART.|de|Code der physikalischen "
               L"Signalisierung- Der Code beschreibt die Art der physikalischen Schicht, die in der für die "
               L"HART-Kommunikationsschnittstelle zuständigen Hardware realisiert ist.|kt|buturi singou ko-do- "
               L".b.HART.e. tuusinn po-to wo tanntou suru ha-dowea ni zissou sareta buturisou no syurui wo "
               L"simesimasu.",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 2,
                .entries = borrowed(L"physical_signaling_codes", {0, 1, 2})}},
      {.name = L"device_flags",
       .label = L"Dev flags|fr|Drapeaux app|de|Geräte-Flags|kt|debaisu huragu",
       .help = L"Field Device Flags- Describes special features of the Field Device that affect the Data Link "
               L"Layer.|fr|Drapeaux de l'appareil de terrain- Décrit les particularités de l'appareil de terrain "
               L"qui affectent la couche liaison de données.|de|Feldgeräte-Flags- Beschreibt besondere Merkmale "
               L"des Feldgeräts, die die Sicherungsschicht betreffen.",
       .class_flags = {kHart},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::BitEnumerated,
                .size = 1,
                .max_value = 4,
                .bits = {{.bit = 1, .borrowed_from = L"flag_assignment", .status_class = false},
                         {.bit = 2, .borrowed_from = L"flag_assignment", .status_class = false},
                         {.bit = 4, .borrowed_from = L"flag_assignment", .status_class = false}}}},
      unsigned_row(L"device_id", L"Dev id|fr|ID app|de|Geräte-ID|kt|debaisu .b.ID.e.",
                   L"Field Device Identification- Uniquely identifies the Field Device when combined with the "
                   L"Manufacturer Identification and Device Type. Therefore, this variable cannot be modified by "
                   L"the Host user.|fr|Identification de l'appareil de terrain- Identifie de manière unique "
                   L"l'appareil de terrain lorsqu'elle est combinée à l'identification du fabricant et au type "
                   L"d'appareil. Cette variable ne peut donc pas être modifiée par l'utilisateur de l'hôte.|de|"
                   L"Feldgeräteidentifikation- Kennzeichnet das Feldgerät eindeutig in Verbindung mit der "
                   L"Herstelleridentifikation und dem Gerätetyp. Deshalb kann diese Variable vom Benutzer des Hosts "
                   L"nicht geändert werden.|kt|hi-rudo debaisu sikibetu- meka- sikibetu to debaisu taipu to "
                   L"kumiawasete hi-rudo debaisu wo yuiitu ni sikibetu simasu. sonotame kono hennsuuha hosuto no "
                   L"riyousyaga hennkou dekimasenn.",
                   kHart, Handling::ReadOnly, 3, std::nullopt, std::nullopt),
      unsigned_row(L"polling_address", L"Poll addr|fr|Adr interrog|de|Abfrageadr.|kt|pori-nngu adoresu",
                   L"Polling Address- Address used by the Host to identify a Field Device, and changeable by the "
                   L"User to control: the Multidrop Mode for Analog Output 1), and the Analog Output Fixed Mode of "
                   L"Analog Output 1).|fr|Adresse d'interrogation- Adresse utilisée par l'hôte pour identifier un "
                   L"appareil de terrain, modifiable par l'utilisateur pour commander : le mode multipoint de la "
                   L"sortie analogique 1), et le mode fixe de la sortie analogique 1).|de|Abfrageadresse- Adresse, "
                   L"mit der der Host ein Feldgerät identifiziert, vom Benutzer änderbar, um Folgendes zu steuern: "
                   L"den Multidrop-Modus von Analogausgang 1) und den Festwertmodus von Analogausgang 1).|kt|"
                   L"pori-nngu adoresu- hosutoga hi-rudo debaisu wo sikibetu suru adoresu. riyousyaga hennkou "
                   L"site, anarogu syuturyoku 1) no maruti doroltupu mo-do to anarogu syuturyoku 1) no kotei mo-do "
                   L"wo seigyo dekimasu.",
                   kHart, Handling::WriteOnly, 1, std::nullopt, i2(15)),
      {.name = L"tag",
       .label = L"Tag|fr|Repère|de|Messstelle|kt|tagu",
       .help = L"Tag- Text that is associated with the Field Device installation. This text can be used by the user "
               L"in any way. A recommended use is as a unique label to a plant that correlates to a Field Device "
               L"label: a plant drawing, or on a Control System. This variable is also used as a type of data link "
               L"layer address handle.|fr|Repère- Texte associé à l'installation de l'appareil de terrain. "
               L"L'utilisateur peut l'employer librement. Il est recommandé de l'utiliser comme repère unique dans "
               L"l'installation, correspondant à l'étiquette de l'appareil de terrain sur un plan de l'installation "
               L"ou dans un système de conduite. Cette variable sert aussi d'identifiant d'adresse de la couche "
               L"liaison de données.|de|Messstelle- Text, der der Installation des Feldgeräts zugeordnet ist. Der "
               L"Benutzer kann ihn beliebig verwenden. Empfohlen wird eine in der Anlage eindeutige Bezeichnung, "
               L"die der Kennzeichnung des Feldgeräts in einer Anlagenzeichnung oder in einem Leitsystem "
               L"entspricht. Diese Variable dient auch als Adresskennung der Sicherungsschicht.|kt|tagu- hi-rudo "
               L"debaisu no setti ni kannrenn suru tekisuto. riyousyaga ziyuuni siyou dekimasu. puranntozumenn ya "
               L"seigyo sisutemuzyou no hi-rudo debaisu raberu to taiou suru, puranntonai de yuiitu no raberu "
               L"tosite no siyou wo suisyou simasu. kono hennsuuha de-ta rinnku sou no adoresu tosite mo siyou "
               L"saremasu.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::PackedAscii, .size = 8}},
      {.name = L"message",
       .label = L"Message|fr|Message|de|Nachricht|kt|meltuse-zi",
       .help = L"Message- Text that is associated with the Field Device. This text can be used by the user in any "
               L"way. There is no recommended use.|fr|Message- Texte associé à l'appareil de terrain. "
               L"L'utilisateur peut l'employer librement. Aucune utilisation n'est recommandée.|de|Nachricht- "
               L"Text, der dem Feldgerät zugeordnet ist. Der Benutzer kann ihn beliebig verwenden. Es gibt keine "
               L"empfohlene Verwendung.|kt|meltuse-zi- hi-rudo debaisu ni kannrenn suru tekisuto. riyousyaga "
               L"ziyuuni siyou dekimasu. suisyou sareru youtoha arimasenn.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::PackedAscii, .size = 32}},
      {.name = L"descriptor",
       .label = L"Descriptor|fr|Descripteur|de|Beschreibung|kt|disukuriputa",
       .help = L"Descriptor- Text that is associated with the Field Device. This text can be used by the user in "
               L"any way. There is no specific recommended use.|fr|Descripteur- Texte associé à l'appareil de "
               L"terrain. L'utilisateur peut l'employer librement. Aucune utilisation particulière n'est "
               L"recommandée.|de|Beschreibung- Text, der dem Feldgerät zugeordnet ist. Der Benutzer kann ihn "
               L"beliebig verwenden. Es gibt keine besondere empfohlene Verwendung.|kt|disukuriputa- hi-rudo "
               L"debaisu ni kannrenn suru tekisuto. riyousyaga ziyuuni siyou dekimasu. tokuni suisyou sareru "
               L"youtoha arimasenn.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::PackedAscii, .size = 16}},
      {.name = L"date",
       .label = L"Date|fr|Date|de|Datum|kt|hiduke",
       .help = L"Date- Gregorian calendar date that is stored in the Field Device. This date can be used by the "
               L"user in any way. There is no specific recommended use.|fr|Date- Date du calendrier grégorien "
               L"mémorisée dans l'appareil de terrain. L'utilisateur peut l'employer librement. Aucune utilisation "
               L"particulière n'est recommandée.|de|Datum- Datum nach dem gregorianischen Kalender, das im "
               L"Feldgerät gespeichert ist. Der Benutzer kann es beliebig verwenden. Es gibt keine besondere "
               L"empfohlene Verwendung.|kt|hiduke- hi-rudo debaisu ni kioku sareta seireki no hiduke. riyousyaga "
               L"ziyuuni siyou dekimasu. tokuni suisyou sareru youtoha arimasenn.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::Date, .size = 3}},
      {.name = L"write_protect",
       .label = L"Write protect|fr|Protect écriture|de|Schreibschutz|kt|kakikomi hogo",
       .help = L"Write Protect Mode- Indicates whether variables can be written to the Field Device, or whether "
               L"commands that cause actions, to be performed in the Field Device, can or cannot occur. Depending "
               L"on the Field Device, this is a mode that is controllable by the user, either via the Field Device "
               L"hardware or the HART Protocol.|fr|Mode de protection en écriture- Indique si des variables "
               L"peuvent être écrites dans l'appareil de terrain, et si des commandes provoquant des actions dans "
               L"l'appareil de terrain peuvent ou non être exécutées. Selon l'appareil de terrain, ce mode peut "
               L"être commandé par l'utilisateur, soit par le matériel de l'appareil de terrain, soit par le "
               L"protocole HART.|de|Schreibschutzmodus- Gibt an, ob Variablen in das Feldgerät geschrieben werden "
               L"können und ob Kommandos, die Aktionen im Feldgerät auslösen, ausgeführt werden können oder nicht. "
               L"Je nach Feldgerät kann der Benutzer diesen Modus über die Hardware des Feldgeräts oder über das "
               L"HART-Protokoll steuern.|kt|kakikomi hogo mo-do- hi-rudo debaisu e hennsuu wo kakikomeruka, mata "
               L"hi-rudo debaisu de dousa wo hikiokosu komanndo wo zikkou dekiruka wo simesimasu. hi-rudo "
               L"debaisu ni yorimasuga, kono mo-doha hi-rudo debaisu no ha-dowea mataha .b.HART.e. purotokoru de "
               L"riyousyaga seigyo dekimasu.",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 253,
                .entries = borrowed(L"write_protect_code", {0, 1, 250, 251, 252, 253})}},
      {.name = L"private_label_distributor",
       .label = L"Distributor|fr|Distributeur|de|Vertreiber|kt|hannbaimoto",
       .help = L"Private Label Distributor- References the company that is responsible for the distribution of "
               L"this Field Device to customers.|fr|Distributeur sous marque propre- Désigne la société "
               L"responsable de la distribution de cet appareil de terrain aux clients.|de|Vertreiber unter "
               L"eigenem Namen- Verweist auf das Unternehmen, das für den Vertrieb dieses Feldgeräts an die Kunden "
               L"verantwortlich ist.|kt|puraibe-to raberu hannbaimoto- kono hi-rudo debaisu wo kokyaku ni hannbai "
               L"suru sekininn wo motu kaisya wo simesimasu.",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 253, .entries = distributors()}},
      {.name = L"final_assembly_number",
       .label = L"Final asmbly num|fr|N° assemblage final|de|Endmontagenr.|kt|saisyuu kumitate bangou",
       .help = L"Final Assembly Number- Number that is used for identification purposes, and is associated with "
               L"the overall Field Device.|fr|Numéro d'assemblage final- Numéro utilisé à des fins "
               L"d'identification, associé à l'appareil de terrain dans son ensemble.|de|Endmontagenummer- "
               L"Nummer zu Identifikationszwecken, die dem Feldgerät als Ganzem zugeordnet ist.|kt|saisyuu "
               L"kumitate bangou- sikibetu no tameni siyou sareru bangou de, hi-rudo debaisu zentai ni kannrenn "
               L"tukeraremasu.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::Unsigned, .size = 3, .edit_format = L"8u", .max = i4(16777215)}},
      xmtr_specific_status_row(0),
      xmtr_specific_status_row(1),
      xmtr_specific_status_row(2),
      xmtr_specific_status_row(3),
      unsigned_row(L"response_preambles",
                   L"Num resp preams|fr|Nb préamb rép|de|Anz Antw-Präamb|kt|outou puriannburu suu",
                   L"Number of Response Preambles- Number of Preambles to be sent in the response message from "
                   L"the Field Device to the Host.|fr|Nombre de préambules de réponse- Nombre de préambules à "
                   L"envoyer dans le message de réponse de l'appareil de terrain à l'hôte.|de|Anzahl der "
                   L"Antwortpräambeln- Anzahl der Präambeln, die das Feldgerät in der Antwortnachricht an den Host "
                   L"sendet.|kt|outou puriannburu suu- hi-rudo debaisu kara hosuto e no outou meltuse-zi de "
                   L"sousinn suru puriannburu no kazu.",
                   kHart, Handling::WriteOnly, 1, std::nullopt, std::nullopt),
      {.name = L"burst_command_number",
       .label = L"Burst option|fr|Option salve|de|Burst-Option|kt|ba-suto opusyonn",
       .help = L"Burst Option- Selects the variable(s) that will be Bursted if Burst Mode is enabled.|fr|Option "
               L"salve- Sélectionne la ou les variables transmises en salve si le mode salve est activé.|de|"
               L"Burst-Option- Wählt die Variable(n), die gesendet werden, wenn der Burst-Modus eingeschaltet "
               L"ist.|kt|ba-suto opusyonn- ba-suto mo-doga yuukou no tokini ba-suto sousinn sareru hennsuu wo "
               L"senntaku simasu.",
       .class_flags = {kHart},
       .handling = Handling::WriteOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{1, L"PV|fr|VP|de|PV|kt|.b.PV.e.",
                             L"Primary Variable|fr|Variable primaire|de|Primärvariable|kt|puraimari hennsuu"},
                            {2, L"% range/current|fr|% échelle/courant|de|% Bereich/Strom|kt|% rennzi/dennryuu",
                             L"Percent of Range of the Primary Variable and Analog Output 1 Current|fr|Pourcentage "
                             L"d'échelle de la variable primaire et courant de la sortie analogique 1|de|Prozent "
                             L"des Messbereichs der Primärvariablen und Strom von Analogausgang 1|kt|puraimari "
                             L"hennsuu no rennzi pa-sennto to anarogu syuturyoku 1 no dennryuu"},
                            {3,
                             L"Process vars/crnt|fr|Var procédé/courant|de|Prozessvar./Strom|kt|purosesu "
                             L"hennsuu/dennryuu",
                             L"All Dynamic Process Variables and Analog Output 1 Current|fr|Toutes les variables "
                             L"dynamiques du procédé et courant de la sortie analogique 1|de|Alle dynamischen "
                             L"Prozessvariablen und Strom von Analogausgang 1|kt|subete no dainamiltuku purosesu "
                             L"hennsuu to anarogu syuturyoku 1 no dennryuu"}}}},
      {.name = L"burst_mode_select",
       .label = L"Burst mode|fr|Mode salve|de|Burst-Modus|kt|ba-suto mo-do",
       .help = L"Burst Mode Select- Selects the mode for the Burst Mode functionality. If Burst is enabled the "
               L"Field Device will generate HART messages on the Link without individual requests from the Host."
               L"|fr|Sélection du mode salve- Sélectionne le mode de fonctionnement en salve. Si la salve est "
               L"activée, l'appareil de terrain génère des messages HART sur la liaison sans requête individuelle "
               L"de l'hôte.|de|Burst-Modus-Auswahl- Wählt die Betriebsart der Burst-Funktion. Ist Burst "
               L"eingeschaltet, erzeugt das Feldgerät HART-Nachrichten auf der Leitung ohne einzelne Anfragen des "
               L"Hosts.|kt|ba-suto mo-do senntaku- ba-suto kinou no mo-do wo senntaku simasu. ba-sutoga yuukou "
               L"no baai, hi-rudo debaisuha hosuto kara no kobetu no yookyuu nasini rinnkuzyou ni .b.HART.e. "
               L"meltuse-zi wo seisei simasu.",
       .class_flags = {kHart},
       .handling = Handling::WriteOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 253,
                .entries = borrowed(L"burst_mode_control_code", {0, 1, 250, 251, 252, 253})}},
      {.name = L"dummy_menu_entry",
       .label = L"Not applicable|fr|Sans objet|de|Nicht zutreffend|kt|gaitou nasi",
       .class_flags = {kDevice},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 0,
                .entries = {{0, L"Not applicable|fr|Sans objet|de|Nicht zutreffend|kt|gaitou nasi"}}}},
  };
  // The rows are moved instead of copied because each carries long texts in several languages.
  // Elements of a braced list are const, so filling the second vector already had to copy them
  // once; the move iterators avoid doing it again. Afterwards the elements of that vector are
  // still valid objects but with unspecified contents, so nothing may read them after this point.
  // Inserting at the end leaves the code tables in front and keeps the written order of the
  // variables.
  rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  // Returning the local by its plain name lets the vector be built in place or moved out, so the
  // rows are not copied here. Wrapping it in std::move would gain nothing and would rule out
  // building it in place.
  return rows;
}

}  // namespace

// Gives access to the one shared list, the only function of this file that is visible outside it.
// The vector is const and is not changed after it has been built, so references and pointers to
// its rows, and positions within it, stay valid until static objects are destroyed at program
// exit. Code that runs during that shutdown must not rely on them. A caller that needs a modified
// row has to copy it first.
const std::vector<VariableRow>& universal_rows() {
  // The list is built on the first call and reused afterwards. The language guarantees that
  // concurrent first callers wait until one of them has finished, so no lock is needed, and if
  // building throws, for example for lack of memory, the next call tries again. Building must not
  // lead back here: if code_table_rows or one of the status row functions called universal_rows,
  // the initialization would re-enter itself, which is undefined behaviour. Such functions have to
  // return their rows without consulting the finished list.
  static const std::vector<VariableRow> rows = make_rows();
  // Hands out a reference, so a call after the first costs next to nothing. Callers should bind it
  // to a const reference; storing it in a plain auto variable would copy each row with all its
  // translated texts, and pointers into that copy would end with the copy.
  return rows;
}

}  // namespace component::variables
