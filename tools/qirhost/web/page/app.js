// The workbench page: the header with the device's identity, the menu tree, the chosen menu or panel, and
// the event stream that keeps them current.
import * as api from './api.js';
import { el } from './dom.js';
import { LiveValues } from './live_values.js';
import { MenuView } from './menu_view.js';
import { MethodDialog } from './method_dialog.js';
import { auditPanel, dataSetsPanel, statusPanel, verdictClass, verdictText } from './panels.js';
import { outcomeText, t, useWords } from './texts.js';
import { TrendPanel } from './trend_panel.js';

const view = document.getElementById('view');
const sendButton = document.getElementById('send');
const saveButton = document.getElementById('save');
let identity = {};
let tree = null;
let shown = null; // {kind: 'menu', name} or {kind: 'panel', name}

const menus = new MenuView({ onMethod: (method) => runMethod(method), onChange: countChanges });
const methods = new MethodDialog({ onEnd: methodEnded });
const trend = new TrendPanel(notice);
const live = new LiveValues({ notice, onLinkBack: linkBack });

function notice(text, isError = false) {
  const line = document.getElementById('notice');
  line.textContent = text;
  line.classList.toggle('error', isError);
}

function countChanges(count) {
  sendButton.disabled = count === 0;
  document.getElementById('changes').textContent = count ? `${t('changes')}: ${count}` : '';
}

async function showIdentity() {
  identity = await api.get('/api/identity');
  const name = [identity.manufacturer, identity.device_type].filter(Boolean).join(' ');
  document.getElementById('device-name').textContent = name || t('device');
  document.title = `${identity.tag || name} – Workbench`;
  const revisions = identity.revisions
    ? Object.entries(identity.revisions)
        .map(([key, value]) => `${key} ${value}`)
        .join(', ')
    : '';
  const parts = [
    `${t('tag')}: ${identity.tag ?? ''}`,
    identity.device_id !== undefined && identity.device_id !== null ? `${t('deviceId')}: ${identity.device_id}` : null,
    revisions || null,
    identity.data_set ? `${t('dataSet')}: ${identity.data_set.file}` : null,
  ];
  document.getElementById('identity-line').textContent = parts.filter(Boolean).join(' · ');
  showVerdict(identity.online ? identity.verdict : t('offline'), identity.verdict_detail);
  document.getElementById('write-protect').textContent = `${t('writeProtect')}: ${identity.write_protect ?? ''}`;
  document.getElementById('link').textContent = `${t('link')}: ${identity.link ?? ''}`;
  live.showIdentity(identity);
  saveButton.hidden = identity.online !== false;
}

function showVerdict(verdict, detail) {
  const badge = document.getElementById('verdict');
  badge.textContent = identity.online === false ? verdict ?? '' : verdictText(verdict);
  badge.className = 'verdict ' + (identity.online === false ? 'unknown' : verdictClass(verdict));
  badge.title = detail || '';
}

async function showTree() {
  tree = await api.get('/api/menus');
  const branch = (menu) =>
    el(
      'li',
      {},
      el('button', { type: 'button', 'data-menu': menu.name, onclick: () => showMenu(menu.name, { fresh: true }) }, menu.label || menu.name),
      menu.menus && menu.menus.length ? el('ul', { class: 'plain' }, menu.menus.map(branch)) : null,
    );
  document.getElementById('tree').replaceChildren(el('ul', { class: 'plain', role: 'list' }, branch(tree.tree)));
  document.getElementById('standard').replaceChildren(
    ...(tree.standard || []).map((entry) =>
      el(
        'li',
        {},
        el(
          'button',
          {
            type: 'button',
            'data-entry': entry.entry,
            'data-menu': entry.menu,
            title: entry.label,
            // The page's own panels serve observe, status and upload whatever menu the component names.
            disabled: entry.exists === false && !PANEL_ENTRIES.includes(entry.entry),
            onclick: () => openStandard(entry),
          },
          standardText(entry, tree.standard),
        ),
      ),
    ),
  );
  // Methods no menu lists (the loop test) are started by name, or from the list when the server gives one.
  document.getElementById('methods').replaceChildren(
    ...(tree.methods || []).map((method) =>
      el('li', {}, el('button', { type: 'button', 'data-method': method.name, disabled: method.valid === false, onclick: () => runMethod(method) }, method.label)),
    ),
  );
  markCurrent();
}

const PANEL_ENTRIES = ['observe', 'status', 'upload'];

// An entry by what it is for; the menu's label where it says more, its name where two entries share a word.
function standardText(entry, all) {
  const word = t('entry_' + entry.entry);
  if (PANEL_ENTRIES.includes(entry.entry)) return word;
  const labelled = entry.label && entry.label !== entry.menu ? `${word}: ${entry.label}` : word;
  const shared = all.filter((other) => other.entry === entry.entry).length > 1;
  return shared ? `${labelled} (${entry.menu})` : labelled;
}

function openStandard(entry) {
  if (entry.entry === 'observe') showPanel('trend');
  else if (entry.entry === 'status') showPanel('status');
  else if (entry.entry === 'upload') showPanel('datasets');
  else showMenu(entry.menu, { fresh: true });
}

function markCurrent() {
  for (const button of document.querySelectorAll('#navigation button')) {
    const current =
      shown &&
      ((shown.kind === 'menu' && button.dataset.menu === shown.name && !button.dataset.entry) ||
        (shown.kind === 'panel' && button.id === `open-${shown.name}`));
    button.setAttribute('aria-current', current ? 'true' : 'false');
  }
}

// A menu the engineer opens is read from the device again (fresh); a refresh after a change shows what the
// host holds, which the change has already brought up to date.
async function showMenu(name, { fresh = false } = {}) {
  if (!shown || shown.name !== name) menus.forget();
  shown = { kind: 'menu', name };
  markCurrent();
  view.setAttribute('aria-busy', 'true');
  try {
    const menu = await api.get(`/api/menus/${encodeURIComponent(name)}${fresh ? '?fresh=1' : ''}`);
    if (shown.kind !== 'menu' || shown.name !== name) return;
    // A refresh keeps the keyboard where it was.
    const focused = view.contains(document.activeElement) ? document.activeElement.id : null;
    const shownMenu = menus.render(menu);
    live.showMenuAges(shownMenu, menu);
    shownMenu
      .querySelector('h2')
      .after(el('button', { type: 'button', id: 'read-again', onclick: () => showMenu(name, { fresh: true }) }, t('readAgain')));
    view.replaceChildren(shownMenu);
    if (focused) document.getElementById(focused)?.focus();
  } catch (error) {
    // A read again that failed is said, never hidden behind what was read before: the view keeps those
    // values greyed, or shows what the host holds.
    if (fresh && (error.status === 502 || error.status === 504)) {
      live.readFailed(error);
      notice(error.message, true);
      if (!view.querySelector(`.menu[data-menu="${CSS.escape(name)}"]`)) return showMenu(name);
    } else {
      view.replaceChildren(el('p', { class: 'error' }, error.message));
    }
  } finally {
    view.removeAttribute('aria-busy');
  }
}

// The link is back: the menu shown is read from the device again (the header's values come by themselves).
function linkBack() {
  if (shown?.kind === 'menu') showMenu(shown.name, { fresh: true });
}

async function showPanel(name) {
  menus.forget();
  shown = { kind: 'panel', name };
  markCurrent();
  try {
    let panel;
    if (name === 'trend') panel = await trend.render();
    else if (name === 'datasets') panel = dataSetsPanel(identity, notice);
    else if (name === 'status') panel = await statusPanel();
    else if (name === 'audit') panel = await auditPanel();
    if (shown.name === name) view.replaceChildren(panel);
    if (name === 'trend') trend.draw();
  } catch (error) {
    view.replaceChildren(el('p', { class: 'error' }, error.message));
  }
}

function refreshShown() {
  if (!shown) return;
  if (shown.kind === 'menu') showMenu(shown.name);
  else if (shown.name !== 'trend' && shown.name !== 'datasets') showPanel(shown.name);
}

async function send(confirm = false) {
  if (!menus.pending.size) return;
  sendButton.disabled = true;
  const values = Object.fromEntries(menus.pending);
  try {
    const answer = await api.post('/api/write', {
      values, confirm, lang: api.currentLanguage(), reason: api.currentReason(),
    });
    menus.settle(answer.results || []);
    notice((answer.results || []).map((result) => `${result.name}: ${outcomeText(result.outcome)}`).join(', '));
    if (shown?.kind === 'menu') await showMenu(shown.name);
    showIdentity().catch(() => {});
  } catch (error) {
    if (error.status === 409 && error.body.confirm && !confirm) {
      if (window.confirm(error.message)) return send(true);
    } else if (error.status === 422 && error.body.name) {
      menus.showResult(error.body.name, { outcome: 'refused', detail: error.message });
    }
    notice(error.message, true);
  } finally {
    countChanges(menus.pending.size);
  }
}

async function save() {
  try {
    const file = await api.get('/api/datasets/current', { lang: false });
    const name = (identity.data_set?.file || 'data-set.json').split('/').pop();
    api.offerDownload(JSON.stringify(file, null, 2) + '\n', name);
  } catch (error) {
    notice(error.message, true);
  }
}

async function runMethod(method) {
  try {
    if (method.label === method.name) {
      const described = await api.get(`/api/items/${encodeURIComponent(method.name)}`).catch(() => ({}));
      method = { ...method, label: described.label || method.name };
    }
    await methods.start(method);
  } catch (error) {
    notice(`${method.label}: ${error.message}`, true);
  }
}

function methodEnded(event) {
  notice(`${document.getElementById('method-title').textContent}: ${event.outcome}${event.message ? ' – ' + event.message : ''}`);
  refreshShown();
}

let valuesTimer = null;
function valuesChanged() {
  // Several changes in a burst are one refresh.
  clearTimeout(valuesTimer);
  valuesTimer = setTimeout(() => {
    // A run this page started since holds the device: its end brings a refresh of its own.
    if (methods.holdsDevice) return;
    if (shown?.kind === 'menu') showMenu(shown.name);
    showIdentity().catch(() => {});
  }, 50);
}

async function switchLanguage(language) {
  api.setLanguage(language);
  useWords(language);
  await Promise.all([showIdentity(), showTree()]);
  refreshShown();
  if (shown?.kind === 'panel' && (shown.name === 'trend' || shown.name === 'datasets')) showPanel(shown.name);
}

async function start() {
  const choice = document.getElementById('language');
  choice.value = api.currentLanguage();
  choice.addEventListener('change', () => switchLanguage(choice.value));
  sendButton.addEventListener('click', () => send());
  saveButton.addEventListener('click', save);
  document.getElementById('open-datasets').addEventListener('click', () => showPanel('datasets'));
  document.getElementById('open-status').addEventListener('click', () => showPanel('status'));
  document.getElementById('open-audit').addEventListener('click', () => showPanel('audit'));
  document.getElementById('method-launch').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = document.getElementById('method-name').value.trim();
    if (name) runMethod({ name, label: name });
  });
  useWords(api.currentLanguage());
  api.listen({
    values: valuesChanged,
    method: (data) => methods.event(data),
    trend: (data) => trend.sample(data),
    status: (data) => showVerdict(data.verdict),
    live: (data) => live.live(data),
    link: (data) => live.showLink(data),
    refresh: (data) => live.showRefresh(data),
    message: (data) => notice(data.text),
  });
  try {
    // The root menu is read while the header still comes: it is what takes the longest.
    const header = showIdentity();
    await showTree();
    await Promise.all([header, showMenu(tree.root)]);
    document.body.dataset.ready = 'true';
  } catch (error) {
    notice(error.message, true);
  }
}

start();
