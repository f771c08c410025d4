// Building the page's elements: el('button', {class: 'x', onclick: f}, 'text', child...).

export function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on') && typeof value === 'function') element.addEventListener(key.slice(2), value);
    else if (key === 'class') element.className = value;
    else if (key in element && typeof value !== 'string') element[key] = value;
    else element.setAttribute(key, value === true ? '' : value);
  }
  element.append(...children.flat().filter((child) => child !== null && child !== undefined && child !== false));
  return element;
}

// rows: arrays of cells, or {class, cells} for a row marked as something.
export function table(headings, rows) {
  return el(
    'table',
    {},
    el('thead', {}, el('tr', {}, headings.map((heading) => el('th', { scope: 'col' }, heading)))),
    el(
      'tbody',
      {},
      rows.map((row) => {
        const cells = Array.isArray(row) ? row : row.cells;
        return el('tr', { class: Array.isArray(row) ? null : row.class }, cells.map((cell) => el('td', {}, cell ?? '')));
      }),
    ),
  );
}

// A number as the time axis and the tables show it: UTC, to the second.
export function timeText(ms) {
  return new Date(ms).toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
}

// A sample's or a row's time: ISO text, or milliseconds (seconds when small) since 1970.
export function timeMs(time) {
  if (typeof time === 'number') return time < 1e11 ? time * 1000 : time;
  const parsed = Date.parse(time);
  return Number.isNaN(parsed) ? Date.now() : parsed;
}
