// The header's values: the component's header menu (model, software revision, device state) and, live,
// the device's process values (flow, loop current, percent of range, totaliser), each with its unit and,
// on hover, when it was read.
import { el } from './dom.js';
import { ageText } from './live_words.js';

// The header shows these in places of their own: the name line, the identity line, the write protection.
const SHOWN_ELSEWHERE = ['tag', 'write_protect', 'device_type', 'manufacturer_id', 'device_id'];

export function showHeader(entries, offline) {
  const shown = (entries || []).filter((entry) => !SHOWN_ELSEWHERE.includes(entry.name));
  document
    .getElementById('header-values')
    .replaceChildren(...shown.filter((entry) => !entry.live).map((entry) => headerValue(entry, offline)));
  document
    .getElementById('live-values')
    .replaceChildren(...shown.filter((entry) => entry.live).map((entry) => headerValue(entry, offline)));
}

function headerValue(entry, offline) {
  const item = el(
    'div',
    { 'data-name': entry.name },
    el('dt', {}, entry.label || entry.name),
    el('dd', {}, el('span', { class: 'value' }, entry.value ?? ''), ' ', el('span', { class: 'unit' }, entry.unit ?? '')),
  );
  showAge(item, entry, offline);
  return item;
}

// A header value as a live read brought it; false when the header does not show it.
export function updateHeaderValue(name, value) {
  const item = document.querySelector(`#header [data-name="${CSS.escape(name)}"]`);
  if (!item) return false;
  item.querySelector('.value').textContent = value.value ?? '';
  item.querySelector('.unit').textContent = value.unit ?? '';
  showAge(item, value, false);
  return true;
}

export function showAge(element, entry, offline) {
  element.dataset.readAt = entry.read_at || '';
  const age = ageText(entry, offline);
  element.title = element.dataset.help ? `${element.dataset.help}\n${age}` : age;
}
