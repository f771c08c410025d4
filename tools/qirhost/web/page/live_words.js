// The page's words for what is live and how old it is, in each language the component speaks.
import { currentLanguage } from './api.js';

const WORDS = {
  en: {
    fromDataSet: 'from the data set',
    readAt: 'read at', heldByHost: 'held by the host', notRead: 'not read yet',
    refreshEvery: 'live: read every {s} s', refreshOff: 'No Refresh: the values are not read again by themselves',
    linkLost: 'Link lost since {time}', retrying: 'trying again', linkBack: 'Link back at {time}',
    staleValues: 'the values shown were read before',
  },
  de: {
    fromDataSet: 'aus dem Datensatz',
    readAt: 'gelesen um', heldByHost: 'vom Host gehalten', notRead: 'noch nicht gelesen',
    refreshEvery: 'live: alle {s} s gelesen', refreshOff: 'keine Aktualisierung: die Werte werden nicht von selbst neu gelesen',
    linkLost: 'Verbindung verloren seit {time}', retrying: 'neuer Versuch läuft', linkBack: 'Verbindung wieder da um {time}',
    staleValues: 'die gezeigten Werte wurden vorher gelesen',
  },
  fr: {
    fromDataSet: 'du jeu de données',
    readAt: 'lu à', heldByHost: "tenu par l'hôte", notRead: 'pas encore lu',
    refreshEvery: 'en direct : lu toutes les {s} s', refreshOff: "pas d'actualisation : les valeurs ne sont pas relues d'elles-mêmes",
    linkLost: 'Liaison perdue depuis {time}', retrying: 'nouvel essai en cours', linkBack: 'Liaison rétablie à {time}',
    staleValues: 'les valeurs affichées ont été lues avant',
  },
  it: {
    fromDataSet: 'dal set di dati',
    readAt: 'letto alle', heldByHost: "tenuto dall'host", notRead: 'non ancora letto',
    refreshEvery: 'dal vivo: letto ogni {s} s', refreshOff: 'nessun aggiornamento: i valori non vengono riletti da soli',
    linkLost: 'Collegamento perso dalle {time}', retrying: 'nuovo tentativo in corso', linkBack: 'Collegamento ripristinato alle {time}',
    staleValues: 'i valori mostrati sono stati letti prima',
  },
  kt: {
    fromDataSet: 'de-tasetto kara',
    readAt: 'yomitori', heldByHost: 'hosuto ga hoji', notRead: 'mada yomitori nasi',
    refreshEvery: 'raibu: {s} byou goto ni yomitori', refreshOff: 'kousinn nasi: ti wa jidou de yominaosaremasenn',
    linkLost: 'setuzoku ga {time} kara kirete imasu', retrying: 'saisikou tyuu', linkBack: 'setuzoku ga {time} ni modorimasita',
    staleValues: 'hyouji no ti wa izenn ni yomitotta mono',
  },
};

export function liveText(key, values = {}) {
  const text = (WORDS[currentLanguage()] || WORDS.en)[key] ?? WORDS.en[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (_, name) => String(values[name] ?? ''));
}

// A time as the engineer's clock shows it, to the second: HH:MM:SS.
export function clockText(time) {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map((part) => String(part).padStart(2, '0')).join(':');
}

// What a value says about its age: "read at 01:52:59", "held by the host", ...
export function ageText(entry, offline = false) {
  if (offline) return liveText('fromDataSet');
  if (entry.read_at) return `${liveText('readAt')} ${clockText(entry.read_at)}`;
  if (entry.raw !== null && entry.raw !== undefined && entry.value !== '') return liveText('heldByHost');
  return liveText('notRead');
}
