// The workbench's JSON API as the page uses it: every request in the chosen language, every error as an
// ApiError that carries the server's answer, and the event stream.

const tokenInAddress = new URLSearchParams(location.search).get('token');
if (tokenInAddress) {
  // The server answers an address with the token by setting the cookie and sending the page without it;
  // should the address still carry it, it leaves the address (and the history) here, and serves as Bearer.
  history.replaceState(null, '', location.pathname + location.hash);
}

// A plant's device has its workbench under /devices/N/, the API of that device below it; the one device's
// is at the top.
const apiBase = /^\/devices\/\d+(?=\/)/.exec(location.pathname)?.[0] || '';

// The address of the API's `path` ("/api/...") for the device this page shows.
export function apiPath(path) {
  return apiBase + path;
}

let language = 'en';

export function setLanguage(lang) {
  language = lang;
}

export function currentLanguage() {
  return language;
}

// Why the engineer sends values or runs a method (the footer's Reason field): every change request carries
// it to the audit trail.
export function currentReason() {
  return document.getElementById('reason')?.value.trim() || '';
}

export class ApiError extends Error {
  constructor(status, body) {
    super(body && body.error ? body.error : `HTTP ${status}`);
    this.status = status;
    this.body = body || {};
  }
}

function headers(extra) {
  const all = { Accept: 'application/json', ...extra };
  if (tokenInAddress) all.Authorization = `Bearer ${tokenInAddress}`;
  return all;
}

async function answer(response) {
  const text = await response.text();
  let body = null;
  try {
    body = text ? JSON.parse(text) : {};
  } catch {
    body = { error: text };
  }
  if (!response.ok) throw new ApiError(response.status, body);
  return body;
}

function withLanguage(path) {
  return path + (path.includes('?') ? '&' : '?') + 'lang=' + encodeURIComponent(language);
}

export async function get(path, { lang = true } = {}) {
  const response = await fetch(apiPath(lang ? withLanguage(path) : path), { headers: headers(), credentials: 'same-origin' });
  return answer(response);
}

export async function post(path, body = {}) {
  const response = await fetch(apiPath(path), {
    method: 'POST',
    headers: headers({ 'Content-Type': 'application/json' }),
    credentials: 'same-origin',
    body: JSON.stringify(body),
  });
  return answer(response);
}

// Fetches a file the server makes and hands it to the browser as a download.
export function offerDownload(text, fileName, type = 'application/json') {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Calls handlers[type](data) for every event of the stream; the browser reconnects by itself and the
// server replays what was missed (Last-Event-ID).
export function listen(handlers) {
  const source = new EventSource(apiPath('/api/events'));
  for (const [type, handler] of Object.entries(handlers)) {
    source.addEventListener(type, (event) => {
      let data = null;
      try {
        data = JSON.parse(event.data);
      } catch {
        return;
      }
      handler(data);
    });
  }
  return source;
}
