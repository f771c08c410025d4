// The values shown, kept live and honest: each live read the server makes (at the dynamic refresh period)
// goes into the header and the menu shown as it arrives; every value says on hover when it was read; when
// the link fails the page says since when, greys what it shows and waits for the server's retries, and
// when the link is back it reads the menu shown again. Each live value shown records how long after its
// reply it was on the page (window.qirLiveLatency: milliseconds, newest last); window.qirFirstValues is
// the time from opening the page until its first values were shown.
import * as api from './api.js';
import { showAge, showHeader, updateHeaderValue } from './header.js';
import { clockText, liveText } from './live_words.js';

const KEPT = 600;
window.qirLiveLatency = [];

export class LiveValues {
  // `onEditable(row, value)`: a live read of a value in a row the engineer may edit; true when it is shown.
  constructor({ notice, onLinkBack, onEditable = () => false }) {
    this.notice = notice;
    this.onLinkBack = onLinkBack;
    this.onEditable = onEditable;
    this.offline = false;
    this.lostSince = null;
    this.refresh = null;
  }

  showIdentity(identity) {
    this.offline = identity.online === false;
    showHeader(identity.header, this.offline);
    this.showRefresh(identity.refresh);
    if (identity.link_state) this.showLink(identity.link_state);
    if (window.qirFirstValues === undefined && identity.header?.some((entry) => entry.live && entry.value))
      window.qirFirstValues = performance.now();
  }

  // A menu just shown: each value with the time it was read.
  showMenuAges(section, menu) {
    const entries = new Map();
    const collect = (list) => {
      for (const entry of list || []) {
        if (entry.kind === 'menu') collect(entry.entries);
        else if (entry.kind === 'variable') entries.set(entry.name, entry);
      }
    };
    collect(menu.entries);
    for (const row of section.querySelectorAll('.row[data-name]')) {
      const entry = entries.get(row.dataset.name);
      if (!entry) continue;
      row.dataset.help = entry.help || '';
      showAge(row, entry, this.offline);
    }
  }

  // A live read: {lang, values: {NAME: {value, unit, raw, read_at}}}, one for each language the pages use.
  live(event) {
    if (event.lang !== api.currentLanguage()) return;
    let newest = null;
    for (const [name, value] of Object.entries(event.values || {})) {
      let shown = updateHeaderValue(name, value);
      // A value shown read only is the device's as read; one the engineer may edit keeps its control.
      for (const row of document.querySelectorAll(`#view .row[data-name="${CSS.escape(name)}"]`)) {
        const output = row.querySelector('output');
        if (output) output.textContent = value.value ?? '';
        else if (!this.onEditable(row, value)) continue;
        showAge(row, value, false);
        shown = true;
      }
      if (shown && value.read_at && (!newest || value.read_at > newest)) newest = value.read_at;
    }
    if (newest) {
      window.qirLiveLatency.push(performance.timeOrigin + performance.now() - Date.parse(newest));
      if (window.qirLiveLatency.length > KEPT) window.qirLiveLatency.shift();
    }
  }

  // {dynamic, static, given}: how often the server reads the values again.
  showRefresh(refresh) {
    if (!refresh) return;
    this.refresh = refresh;
    const line = document.getElementById('refresh-state');
    const live = !this.offline && refresh.dynamic > 0;
    line.textContent = this.offline ? '' : live ? liveText('refreshEvery', { s: refresh.dynamic }) : liveText('refreshOff');
    line.classList.toggle('off', !this.offline && !live);
    document.body.classList.toggle('no-refresh', !this.offline && !live);
  }

  // {lost_since, last_answer, error, silent}: a link lost greys what the page shows until it is back.
  showLink(link) {
    const banner = document.getElementById('link-lost');
    const lost = Boolean(link && link.lost_since);
    const wasLost = this.lostSince !== null;
    this.lostSince = lost ? link.lost_since : null;
    document.body.classList.toggle('link-lost', lost);
    banner.hidden = !lost;
    if (lost) {
      banner.textContent =
        `${liveText('linkLost', { time: clockText(link.lost_since) })}: ${link.error || ''} ` +
        `(${liveText('staleValues')}; ${liveText('retrying')})`;
    } else if (wasLost) {
      this.notice(liveText('linkBack', { time: clockText(link.last_answer || Date.now()) }));
      this.onLinkBack();
    }
  }

  // What the server said with a failed read: the link's state, where it has one.
  readFailed(error) {
    if (error?.body?.link) this.showLink(error.body.link);
  }
}
