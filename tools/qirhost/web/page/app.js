// The workbench page: the header with the device's identity, the menu tree, the chosen menu or panel, and
// the event stream that keeps them current.
import * as api from './api.js';
import { askToWrite, asksFirst } from './confirm_dialog.js';
import { el } from './dom.js';
import { LiveValues } from './live_values.js';
import { MenuView } from './menu_view.js';
import { MethodDialog } from './method_dialog.js';
import { auditPanel, dataSetsPanel, diagnosisLink, statusPanel, verdictClass, verdictText } from './panels.js';
import { outcomeText, t, useWords } from './texts.js';
import { TrendPanel } from './trend_panel.js';

const view = document.getElementById('view');
const sendButton = document.getElementById('send');
const saveButton = document.getElementById('save');
let identity = {};
let tree = null;
let shown = null; // {kind: 'menu', name} or {kind: 'panel', name}

const menus = new MenuView({ onMethod: (method) => runMethod(method), onChange: countChanges, onEdit: checkSoon });
const methods = new MethodDialog({ onEnd: methodEnded });
const trend = new TrendPanel(notice);
const live = new LiveValues({
  notice,
  onLinkBack: linkBack,
  onEditable: (row, value) => menus.showDeviceValue(row, value),
});

function notice(text, isError = false) {
  const line = document.getElementById('notice');
  line.textContent = text;
  line.classList.toggle('error', isError);
}

function countChanges(count) {
  // A value the host's check refuses is never sent: it says why on its row.
  sendButton.disabled = count === 0 || menus.refusedHere.size > 0;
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
  // A data set that holds no write protection says nothing about it: the field is left out, not shown empty.
  const protection = document.getElementById('write-protect');
  protection.hidden = !identity.write_protect;
  protection.textContent = identity.write_protect ? `${t('writeProtect')}: ${identity.write_protect}` : '';
  document.getElementById('link').textContent = `${t('link')}: ${identity.link ?? ''}`;
  live.showIdentity(identity);
  saveButton.hidden = identity.online !== false;
  // Offline there is no device to run a method on: none is offered.
  menus.offline = identity.online === false;
  document.getElementById('methods').hidden = menus.offline;
  document.getElementById('method-launch').hidden = menus.offline;
  if (!menus.offline && !document.getElementById('header-diagnosis'))
    document.getElementById('verdict').after(diagnosisLink('header-diagnosis'));
}

function showVerdict(verdict, detail) {
  const badge = document.getElementById('verdict');
  badge.textContent = identity.online === false ? verdict ?? '' : verdictText(verdict);
  badge.className = 'verdict ' + (identity.online === false ? 'unknown' : verdictClass(verdict));
  badge.title = detail || '';
}

async function showTree() {
  tree = await api.get('/api/menus');
  // Known before the first menu is drawn: offline its methods are not offered.
  menus.offline = tree.online === false;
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
    ...(tree.methods || []).filter((method) => method.offered).map((method) =>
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
  // The report as `qirhost report --html` makes it, on a page of its own to print.
  else if (entry.entry === 'print') window.open(api.apiPath(`/api/report.html?lang=${encodeURIComponent(api.currentLanguage())}`), '_blank');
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
    // The edits not yet sent take effect on the others' validity again.
    if (menus.pending.size) checkSoon();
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

// Each edit checked as it is typed, and the menu's validity under the edits, a moment after the last key.
let checkTimer = null;
let checkRound = 0;
function checkSoon() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(checkPending, 120);
}

async function checkPending() {
  if (shown?.kind !== 'menu') return;
  const round = ++checkRound;
  const menu = shown.name;
  try {
    const answer = await api.post('/api/check', {
      values: Object.fromEntries(menus.pending), menu, lang: api.currentLanguage(),
    });
    // An answer overtaken by a later edit, or by another menu, is not shown.
    if (round !== checkRound || shown?.kind !== 'menu' || shown.name !== menu) return;
    menus.showChecks(answer.values);
    menus.applyValidity(answer.items);
  } catch (error) {
    if (round === checkRound) notice(error.message, true);
  }
}

async function send() {
  if (!menus.pending.size) return;
  // The write checks what it sends itself: a check still on its way would only overwrite the write's
  // outcome on the rows once it came back.
  clearTimeout(checkTimer);
  ++checkRound;
  sendButton.disabled = true;
  const values = Object.fromEntries(menus.pending);
  const request = { values, lang: api.currentLanguage(), reason: api.currentReason() };
  let confirm = false;
  try {
    // A range, a unit, an output function (or an address) asks first, with the plan; nothing else does.
    const { plan } = await api.post('/api/write', { ...request, dry_run: true });
    if (asksFirst(plan)) {
      if (!(await askToWrite(plan))) {
        notice(t('nothingWritten'));
        return;
      }
      confirm = true;
    }
    const answer = await api.post('/api/write', { ...request, confirm });
    menus.settle(answer.results || []);
    notice((answer.results || []).map((result) => `${result.name}: ${outcomeText(result.outcome)}`).join(', '));
    if (shown?.kind === 'menu') await showMenu(shown.name);
    showIdentity().catch(() => {});
  } catch (error) {
    if (error.status === 422 && error.body.name) {
      // Refused by the host before anything went out: the rows show the device's values again.
      menus.dropPending();
      menus.showResult(error.body.name, { outcome: 'not sent', said: error.body.said || error.message });
      if (shown?.kind === 'menu') await showMenu(shown.name);
    }
    notice(error.body?.said || error.message, true);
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
  showIdentity().catch(() => {});
}

let valuesTimer = null;
function valuesChanged() {
  // While a method runs it holds the device: what it changed is shown when it ends (methodEnded).
  if (methods.run !== null) return;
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
  // A device of a plant: the way back to the plant's list.
  document.getElementById('plant-link').hidden = !api.apiPath('');
  const choice = document.getElementById('language');
  choice.value = api.currentLanguage();
  choice.addEventListener('change', () => switchLanguage(choice.value));
  sendButton.addEventListener('click', () => send());
  saveButton.addEventListener('click', save);
  document.getElementById('open-datasets').addEventListener('click', () => showPanel('datasets'));
  document.getElementById('open-status').addEventListener('click', () => showPanel('status'));
  document.getElementById('open-audit').addEventListener('click', () => showPanel('audit'));
  // The status points to the diagnosis menu; the skip link leads past the menus to the values.
  document.addEventListener('click', (event) => {
    if (!event.target.closest?.('a.diagnosis-link')) return;
    event.preventDefault();
    showMenu('menu_Diagnosis', { fresh: true });
  });
  document.getElementById('skip-link').addEventListener('click', (event) => {
    event.preventDefault();
    const first = view.querySelector('input:not([disabled]), select:not([disabled]), button:not([disabled])');
    (first || view).focus();
  });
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
