// The plant's list: every device the workbench's monitor watches, filtered and sorted as the engineer asks,
// each row and the list of events updated as the event stream tells of them.
import { ApiError, get, listen } from '/api.js';
import { el, timeText, timeMs } from '/dom.js';

const MOST_EVENTS_SHOWN = 50;
const VERDICT_CLASSES = {
  OK: 'ok',
  'Check function': 'check',
  'Maintenance required': 'maintenance',
  Failure: 'failure',
};
// Worst first, so that sorting by verdict puts the devices that need someone on top.
const VERDICT_ORDER = ['Failure', 'Maintenance required', 'Check function', 'OK', ''];

const columns = [
  { key: 'tag', label: 'Tag', value: (s) => s.device.tag },
  { key: 'area', label: 'Area', value: (s) => s.device.area },
  { key: 'verdict', label: 'Verdict', value: (s) => VERDICT_ORDER.indexOf(s.verdict) },
  { key: 'last_seen', label: 'Last seen', value: (s) => s.last_seen },
  { key: 'drift', label: 'Configuration', value: (s) => (s.drift ? 0 : 1) },
  { key: 'link', label: 'Link', value: (s) => s.device.link },
  { key: 'polling_address', label: 'Polling address', value: (s) => s.device.polling_address },
];

const state = { devices: [], events: [], sort: { key: 'tag', ascending: true } };

function placeOf(status) {
  return `${status.device.link} ${status.device.polling_address}`;
}

function verdictBadge(verdict) {
  return el('span', { class: `verdict ${VERDICT_CLASSES[verdict] || ''}` }, verdict || 'not seen');
}

function lastSeenText(status) {
  if (!status.last_seen) return 'never';
  const text = timeText(timeMs(status.last_seen));
  return status.online ? text : `${text} (lost)`;
}

function configurationText(status) {
  if (status.drift) return 'differs from the approved';
  return status.configuration_changed ? 'changed' : 'as approved';
}

function passesFilter(status) {
  const text = document.getElementById('filter-text').value.trim().toLowerCase();
  const area = document.getElementById('filter-area').value;
  const verdict = document.getElementById('filter-verdict').value;
  if (area && status.device.area !== area) return false;
  if (verdict === 'none' ? status.verdict !== '' : verdict && status.verdict !== verdict) return false;
  if (!text) return true;
  const { tag, area: own, link } = status.device;
  return [tag, own, link, status.verdict].some((field) => field.toLowerCase().includes(text));
}

function compare(a, b) {
  const column = columns.find((c) => c.key === state.sort.key);
  const x = column.value(a);
  const y = column.value(b);
  const order = typeof x === 'number' ? x - y : String(x).localeCompare(String(y), undefined, { numeric: true });
  // Equal rows keep the plant file's order, by tag.
  const tie = order || a.device.tag.localeCompare(b.device.tag, undefined, { numeric: true });
  return state.sort.ascending ? tie : -tie;
}

function showColumns() {
  const row = document.getElementById('device-columns');
  row.replaceChildren(
    ...columns.map((column) => {
      const sorted = state.sort.key === column.key;
      return el(
        'th',
        { scope: 'col', 'aria-sort': sorted ? (state.sort.ascending ? 'ascending' : 'descending') : 'none' },
        el(
          'button',
          {
            type: 'button',
            'data-sort': column.key,
            onclick: () => {
              state.sort = { key: column.key, ascending: sorted ? !state.sort.ascending : true };
              showColumns();
              showDevices();
              document.querySelector(`[data-sort="${column.key}"]`).focus();
            },
          },
          column.label,
        ),
      );
    }),
  );
}

function deviceRow(status, changed) {
  const classes = [status.online ? '' : 'offline', changed ? 'changed' : ''].filter(Boolean).join(' ');
  return el(
    'tr',
    { class: classes || null, 'data-tag': status.device.tag, 'data-verdict': status.verdict },
    el('td', {}, el('a', { href: status.view, title: `Open the workbench of ${status.device.tag}` }, status.device.tag)),
    el('td', {}, status.device.area),
    el('td', {}, verdictBadge(status.verdict)),
    el('td', {}, lastSeenText(status)),
    el('td', {}, configurationText(status)),
    el('td', {}, status.device.link),
    el('td', {}, String(status.device.polling_address)),
  );
}

function showDevices(changedPlace = null) {
  const shown = state.devices.filter(passesFilter).sort(compare);
  document
    .getElementById('device-rows')
    .replaceChildren(...shown.map((status) => deviceRow(status, placeOf(status) === changedPlace)));
  const count = state.devices.length;
  document.getElementById('plant-count').textContent =
    shown.length === count ? `${count} devices` : `${shown.length} of ${count} devices`;
}

function showAreas() {
  const select = document.getElementById('filter-area');
  const areas = [...new Set(state.devices.map((s) => s.device.area).filter(Boolean))].sort();
  select.replaceChildren(el('option', { value: '' }, 'all'), ...areas.map((area) => el('option', { value: area }, area)));
}

function eventKey(event) {
  return `${event.time} ${event.kind} ${placeOf(event)}`;
}

function showEvents() {
  document.getElementById('plant-events').replaceChildren(
    ...state.events.map((event) =>
      el(
        'li',
        { 'data-kind': event.kind, 'data-tag': event.device.tag },
        el('time', { datetime: event.time }, timeText(timeMs(event.time))),
        event.message,
      ),
    ),
  );
}

// Newest first; an event the stream brings that the store's list had already is shown once.
function addEvent(event) {
  if (state.events.some((known) => eventKey(known) === eventKey(event))) return;
  state.events.unshift(event);
  state.events.sort((a, b) => timeMs(b.time) - timeMs(a.time));
  state.events.length = Math.min(state.events.length, MOST_EVENTS_SHOWN);
  showEvents();
}

function statusChanged(status) {
  const at = state.devices.findIndex((known) => placeOf(known) === placeOf(status));
  if (at < 0) return;
  state.devices[at] = status;
  showDevices(placeOf(status));
}

function showError(error) {
  const line = document.getElementById('plant-error');
  line.hidden = false;
  line.textContent = error instanceof ApiError ? error.message : String(error);
}

async function start() {
  showColumns();
  for (const id of ['filter-text', 'filter-area', 'filter-verdict'])
    document.getElementById(id).addEventListener('input', () => showDevices());
  document.getElementById('plant-filter').addEventListener('submit', (event) => event.preventDefault());
  // The stream first, so that nothing between the lists and the stream is missed.
  listen({ plant_device: statusChanged, plant_event: addEvent });
  try {
    const [devices, events] = await Promise.all([
      get('/api/plant/devices', { lang: false }),
      get(`/api/plant/events?limit=${MOST_EVENTS_SHOWN}`, { lang: false }),
    ]);
    state.devices = devices.devices;
    showAreas();
    showDevices();
    for (const event of events.events.reverse()) addEvent(event);
  } catch (error) {
    showError(error);
  }
  document.body.dataset.ready = 'true';
}

start();
