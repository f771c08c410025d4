// The page's own words in each language the component speaks; the device's texts come from the server.

const WORDS = {
  en: {
    outcome_confirmed: 'confirmed', outcome_set_to_nearest: 'set to nearest', outcome_unconfirmed: 'unconfirmed',
    outcome_refused: 'refused', outcome_not_read_back: 'not read back', outcome_not_sent: 'not sent',
    outcome_unchanged: 'unchanged', outcome_skipped: 'skipped', outcome_unsent: 'unsent',
    outcome_not_all_confirmed: 'not all confirmed',
    verdict_ok: 'OK', verdict_check: 'Check function', verdict_maintenance: 'Maintenance required', verdict_failure: 'Failure',
    readAgain: 'Read again',
    context: 'context value',
    methodByName: 'Method by name', run: 'Run',
    language: 'Language', menus: 'Menus', functions: 'Functions', send: 'Send', save: 'Save data set',
    datasets: 'Data sets', status: 'Status', audit: 'Audit trail', trend: 'Trend', notValid: 'not valid',
    readOnly: 'read only', ok: 'OK', abort: 'Abort', close: 'Close', upload: 'Upload from the device',
    open: 'Open a data set', download: 'Download to the device', all: 'every value', start: 'Start', stop: 'Stop',
    history: 'History', since: 'Since', until: 'Until', show: 'Show', interval: 'Interval (s)', tag: 'Tag',
    deviceId: 'Device id', writeProtect: 'Write protection', link: 'Link', verdict: 'Status',
    offline: 'Offline', noChanges: 'No values changed', changes: 'Values changed', equal: 'The data set equals the device',
    differences: 'differences', name: 'Name', label: 'Label', value: 'Value', outcome: 'Outcome', detail: 'Detail',
    menu: 'Menu', dataSet: 'Data set', device: 'Device', time: 'Time', bits: 'Set bits', classes: 'Classes',
    running: 'running', stopped: 'stopped', answer: 'Answer', range: 'Range', current: 'Current value',
    confirmAddress: 'Confirm', method: 'Method', loading: 'Reading…', entry_upload: 'Upload',
    entry_print: 'Print', entry_observe: 'Observe', entry_status: 'Status', entry_simulation: 'Simulation',
    entry_connection: 'Connection', downloaded: 'Download', uploaded: 'Uploaded and offered for saving',
  },
  de: {
    outcome_confirmed: 'bestätigt', outcome_set_to_nearest: 'auf den nächsten Wert gesetzt',
    outcome_unconfirmed: 'unbestätigt', outcome_refused: 'abgelehnt', outcome_not_read_back: 'nicht zurückgelesen',
    outcome_not_sent: 'nicht gesendet', outcome_unchanged: 'unverändert', outcome_skipped: 'übersprungen',
    outcome_unsent: 'ungesendet', outcome_not_all_confirmed: 'nicht alle bestätigt',
    verdict_ok: 'OK', verdict_check: 'Funktionskontrolle', verdict_maintenance: 'Wartungsbedarf', verdict_failure: 'Ausfall',
    readAgain: 'Neu lesen',
    context: 'Kontextwert',
    methodByName: 'Methode nach Name', run: 'Ausführen',
    language: 'Sprache', menus: 'Menüs', functions: 'Funktionen', send: 'Senden', save: 'Datensatz speichern',
    datasets: 'Datensätze', status: 'Status', audit: 'Prüfprotokoll', trend: 'Trend', notValid: 'ungültig',
    readOnly: 'nur lesen', ok: 'OK', abort: 'Abbrechen', close: 'Schließen', upload: 'Aus dem Gerät laden',
    open: 'Datensatz öffnen', download: 'In das Gerät laden', all: 'alle Werte', start: 'Start', stop: 'Stopp',
    history: 'Verlauf', since: 'Seit', until: 'Bis', show: 'Zeigen', interval: 'Intervall (s)', tag: 'Messstelle',
    deviceId: 'Geräte-ID', writeProtect: 'Schreibschutz', link: 'Verbindung', verdict: 'Status',
    offline: 'Offline', noChanges: 'Keine Werte geändert', changes: 'Geänderte Werte', equal: 'Der Datensatz gleicht dem Gerät',
    differences: 'Unterschiede', name: 'Name', label: 'Bezeichnung', value: 'Wert', outcome: 'Ergebnis',
    detail: 'Einzelheiten', menu: 'Menü', dataSet: 'Datensatz', device: 'Gerät', time: 'Zeit', bits: 'Gesetzte Bits',
    classes: 'Klassen', running: 'läuft', stopped: 'angehalten', answer: 'Antworten', range: 'Bereich',
    current: 'Aktueller Wert', confirmAddress: 'Bestätigen', method: 'Methode', loading: 'Lese…',
    entry_upload: 'Hochladen', entry_print: 'Drucken', entry_observe: 'Beobachten', entry_status: 'Status',
    entry_simulation: 'Simulation', entry_connection: 'Verbindung', downloaded: 'Herunterladen',
    uploaded: 'Geladen und zum Speichern angeboten',
  },
  fr: {
    outcome_confirmed: 'confirmé', outcome_set_to_nearest: 'mis à la valeur la plus proche',
    outcome_unconfirmed: 'non confirmé', outcome_refused: 'refusé', outcome_not_read_back: 'non relu',
    outcome_not_sent: 'non envoyé', outcome_unchanged: 'inchangé', outcome_skipped: 'ignoré',
    outcome_unsent: 'non envoyé', outcome_not_all_confirmed: 'pas tous confirmés',
    verdict_ok: 'OK', verdict_check: 'Contrôle de fonctionnement', verdict_maintenance: 'Maintenance requise', verdict_failure: 'Défaillance',
    readAgain: 'Relire',
    context: 'valeur de contexte',
    methodByName: 'Méthode par nom', run: 'Lancer',
    language: 'Langue', menus: 'Menus', functions: 'Fonctions', send: 'Envoyer', save: 'Enregistrer le jeu',
    datasets: 'Jeux de données', status: 'État', audit: "Journal d'audit", trend: 'Tendance', notValid: 'non valide',
    readOnly: 'lecture seule', ok: 'OK', abort: 'Abandonner', close: 'Fermer', upload: "Lire depuis l'appareil",
    open: 'Ouvrir un jeu de données', download: "Écrire dans l'appareil", all: 'toutes les valeurs',
    start: 'Démarrer', stop: 'Arrêter', history: 'Historique', since: 'Depuis', until: "Jusqu'à", show: 'Afficher',
    interval: 'Intervalle (s)', tag: 'Repère', deviceId: "N° d'appareil", writeProtect: 'Protection en écriture',
    link: 'Liaison', verdict: 'État', offline: 'Hors ligne', noChanges: 'Aucune valeur modifiée',
    changes: 'Valeurs modifiées', equal: "Le jeu de données égale l'appareil", differences: 'différences', name: 'Nom',
    label: 'Libellé', value: 'Valeur', outcome: 'Résultat', detail: 'Détail', menu: 'Menu', dataSet: 'Jeu de données',
    device: 'Appareil', time: 'Heure', bits: 'Bits actifs', classes: 'Classes', running: 'en cours',
    stopped: 'arrêtée', answer: 'Répondre', range: 'Plage', current: 'Valeur actuelle', confirmAddress: 'Confirmer',
    method: 'Méthode', loading: 'Lecture…', entry_upload: 'Lecture', entry_print: 'Imprimer', entry_observe: 'Observer',
    entry_status: 'État', entry_simulation: 'Simulation', entry_connection: 'Connexion', downloaded: 'Écriture',
    uploaded: 'Lu et proposé à enregistrer',
  },
  it: {
    outcome_confirmed: 'confermato', outcome_set_to_nearest: 'impostato al valore più vicino',
    outcome_unconfirmed: 'non confermato', outcome_refused: 'rifiutato', outcome_not_read_back: 'non riletto',
    outcome_not_sent: 'non inviato', outcome_unchanged: 'invariato', outcome_skipped: 'saltato',
    outcome_unsent: 'non inviato', outcome_not_all_confirmed: 'non tutti confermati',
    verdict_ok: 'OK', verdict_check: 'Controllo funzionale', verdict_maintenance: 'Manutenzione richiesta', verdict_failure: 'Guasto',
    readAgain: 'Rileggi',
    context: 'valore di contesto',
    methodByName: 'Metodo per nome', run: 'Esegui',
    language: 'Lingua', menus: 'Menu', functions: 'Funzioni', send: 'Invia', save: 'Salva i dati',
    datasets: 'Set di dati', status: 'Stato', audit: 'Registro di controllo', trend: 'Andamento', notValid: 'non valido',
    readOnly: 'sola lettura', ok: 'OK', abort: 'Interrompi', close: 'Chiudi', upload: 'Leggi dal dispositivo',
    open: 'Apri un set di dati', download: 'Scrivi nel dispositivo', all: 'tutti i valori', start: 'Avvia',
    stop: 'Ferma', history: 'Storico', since: 'Da', until: 'A', show: 'Mostra', interval: 'Intervallo (s)',
    tag: 'Sigla', deviceId: 'ID dispositivo', writeProtect: 'Protezione scrittura', link: 'Collegamento',
    verdict: 'Stato', offline: 'Offline', noChanges: 'Nessun valore modificato', changes: 'Valori modificati',
    equal: 'Il set di dati è uguale al dispositivo', differences: 'differenze', name: 'Nome', label: 'Etichetta',
    value: 'Valore', outcome: 'Esito', detail: 'Dettaglio', menu: 'Menu', dataSet: 'Set di dati',
    device: 'Dispositivo', time: 'Ora', bits: 'Bit attivi', classes: 'Classi', running: 'in corso',
    stopped: 'fermo', answer: 'Rispondi', range: 'Campo', current: 'Valore attuale', confirmAddress: 'Conferma',
    method: 'Metodo', loading: 'Lettura…', entry_upload: 'Lettura', entry_print: 'Stampa', entry_observe: 'Osserva',
    entry_status: 'Stato', entry_simulation: 'Simulazione', entry_connection: 'Connessione', downloaded: 'Scrittura',
    uploaded: 'Letto e offerto da salvare',
  },
  kt: {
    outcome_confirmed: 'kakuninn zumi', outcome_set_to_nearest: 'tikai ti ni settei', outcome_unconfirmed: 'mikakuninn',
    outcome_refused: 'kyohi', outcome_not_read_back: 'yomimodosi nasi', outcome_not_sent: 'misousinn',
    outcome_unchanged: 'hennkou nasi', outcome_skipped: 'sukippu', outcome_unsent: 'misousinn',
    outcome_not_all_confirmed: 'itibu mikakuninn',
    verdict_ok: 'OK', verdict_check: 'kinou tyekku', verdict_maintenance: 'mentenannsu yousei', verdict_failure: 'kosyou',
    readAgain: 'saiyomikomi',
    context: 'kontekisuto ti',
    methodByName: 'mesoddo mei', run: 'jikkou',
    language: 'gengo', menus: 'menyu-', functions: 'kinou', send: 'soushin', save: 'de-tasetto hozon',
    datasets: 'de-tasetto', status: 'suteitasu', audit: 'kansa kiroku', trend: 'torendo', notValid: 'mukou',
    readOnly: 'yomitori sennyou', ok: 'OK', abort: 'tyuusi', close: 'tojiru', upload: 'kiki kara yomikomi',
    open: 'de-tasetto wo hiraku', download: 'kiki e kakikomi', all: 'subete no ti', start: 'kaisi',
    stop: 'teisi', history: 'rireki', since: 'kara', until: 'made', show: 'hyouji', interval: 'kankaku (s)',
    tag: 'tagu', deviceId: 'debaisu ID', writeProtect: 'kakikomi hogo', link: 'setuzoku', verdict: 'suteitasu',
    offline: 'ofurain', noChanges: 'henkou nasi', changes: 'henkou sita ti', equal: 'de-tasetto to kiki wa onaji',
    differences: 'sai', name: 'namae', label: 'raberu', value: 'ti', outcome: 'kekka', detail: 'syousai',
    menu: 'menyu-', dataSet: 'de-tasetto', device: 'kiki', time: 'jikan', bits: 'bitto', classes: 'kurasu',
    running: 'jikkou tyuu', stopped: 'teisi', answer: 'kaitou', range: 'hanni', current: 'genzai no ti',
    confirmAddress: 'kakunin', method: 'mesoddo', loading: 'yomikomi tyuu', entry_upload: 'appuro-do',
    entry_print: 'insatu', entry_observe: 'kansoku', entry_status: 'suteitasu', entry_simulation: 'simyure-syon',
    entry_connection: 'setuzoku', downloaded: 'daunro-do', uploaded: 'yomikomi, hozon dekimasu',
  },
};

let words = WORDS.en;

export function useWords(language) {
  words = WORDS[language] || WORDS.en;
  document.documentElement.lang = language === 'kt' ? 'ja-Latn' : language;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
}

export function t(key) {
  return words[key] ?? WORDS.en[key] ?? key;
}

// A write's or a download's outcome as the server words it ("confirmed", "not read back"), in the page's
// language; an outcome the page does not know is shown as it came.
export function outcomeText(outcome) {
  const key = `outcome_${String(outcome).replace(/ /g, '_')}`;
  return words[key] ?? WORDS.en[key] ?? outcome;
}
