// The panels beside the menus: data sets (upload, open and compare, download with its report), the status
// display and the audit trail.
import * as api from './api.js';
import { askToWrite } from './confirm_dialog.js';
import { el, table } from './dom.js';
import { outcomeText, t } from './texts.js';

export function dataSetsPanel(identity, notice) {
  const result = el('section', { id: 'dataset-result', 'aria-live': 'polite' });
  let opened = null; // the data set file opened, as its JSON
  const fileInput = el('input', { type: 'file', id: 'dataset-file', accept: '.json,application/json' });
  const all = el('input', { type: 'checkbox', id: 'dataset-all' });
  const downloadButton = el('button', { type: 'button', id: 'dataset-download', disabled: true }, t('download'));

  const upload = async () => {
    try {
      const file = await api.post('/api/datasets/upload', {});
      const text = JSON.stringify(file, null, 2) + '\n';
      const tag = (identity.tag || 'device').trim().replace(/[^A-Za-z0-9_-]+/g, '_') || 'device';
      api.offerDownload(text, `${tag}.json`);
      result.replaceChildren(el('p', { id: 'upload-done' }, `${t('uploaded')}: ${tag}.json`));
    } catch (error) {
      result.replaceChildren(el('p', { class: 'error' }, error.message));
    }
  };

  const open = async () => {
    const file = fileInput.files[0];
    if (!file) return;
    opened = null;
    downloadButton.disabled = true;
    try {
      opened = JSON.parse(await file.text());
    } catch (error) {
      result.replaceChildren(el('p', { class: 'error' }, `${file.name}: ${error.message}`));
      return;
    }
    downloadButton.disabled = !identity.online;
    try {
      const comparison = await api.post('/api/datasets/compare', { data_set: opened, lang: api.currentLanguage() });
      result.replaceChildren(differences(comparison, file.name));
    } catch (error) {
      result.replaceChildren(el('p', { class: 'error' }, `${file.name}: ${error.message}`));
    }
  };

  // The plan first (nothing sent), then the engineer's answer, then the download and its report.
  const download = async () => {
    if (opened === null) return;
    downloadButton.disabled = true;
    const request = { data_set: opened, all: all.checked, lang: api.currentLanguage(), reason: api.currentReason() };
    try {
      const { plan } = await api.post('/api/datasets/download', { ...request, dry_run: true });
      const shownPlan = el('pre', { id: 'download-plan' }, plan.lines.join('\n'));
      result.replaceChildren(shownPlan);
      if (!plan.count) return;
      if (!(await askToWrite(plan))) {
        result.append(el('p', { id: 'download-cancelled' }, t('nothingWritten')));
        return;
      }
      const report = await api.post('/api/datasets/download', request);
      result.replaceChildren(shownPlan, downloadReport(report));
    } catch (error) {
      result.replaceChildren(el('p', { class: 'error' }, error.message));
    } finally {
      downloadButton.disabled = false;
    }
  };

  fileInput.addEventListener('change', open);
  downloadButton.addEventListener('click', download);
  return el(
    'section',
    { class: 'panel', id: 'datasets-panel' },
    el('h2', {}, t('datasets')),
    el(
      'div',
      { class: 'toolbar' },
      el('button', { type: 'button', id: 'dataset-upload', disabled: !identity.online, onclick: upload }, t('upload')),
    ),
    el('div', { class: 'toolbar' }, el('label', { for: 'dataset-file' }, t('open')), fileInput),
    el('div', { class: 'toolbar' }, downloadButton, el('label', {}, all, ' ' + t('all'))),
    result,
  );
}

function side(value) {
  if (!value) return '(none)';
  return value.text + (value.unit ? ' ' + value.unit : '');
}

function differences(comparison, fileName) {
  const identity = comparison.identity || [];
  const values = comparison.differences || [];
  if (comparison.equal) return el('p', { id: 'compare-equal' }, `${fileName}: ${t('equal')}`);
  return el(
    'div',
    { id: 'compare-result' },
    el('p', {}, `${fileName}: ${identity.length + values.length} ${t('differences')}`),
    table(
      [t('menu'), t('label'), t('name'), `${t('dataSet')} (A)`, `${t('device')} (B)`],
      [
        ...identity.map((row) => ['', row.label, row.key, String(row.a), String(row.b)]),
        // Values read only to decide others are no configuration: marked, and shown last.
        ...values
          .filter((row) => !row.context)
          .map((row) => [row.menu ?? '', row.label, row.name, side(row.a), side(row.b)]),
        ...values
          .filter((row) => row.context)
          .map((row) => ({ class: 'context', cells: [t('context'), row.label, row.name, side(row.a), side(row.b)] })),
      ],
    ),
  );
}

function downloadReport(report) {
  return el(
    'div',
    { id: 'download-report' },
    el('p', {}, `${t('downloaded')}: ${report.status ? outcomeText(report.status) : ''}`),
    table(
      [t('label'), t('name'), t('outcome'), t('value'), t('detail')],
      (report.rows || []).map((row) => [row.label, row.name, outcomeText(row.status), row.value ?? '', row.detail ?? '']),
    ),
  );
}

export async function statusPanel() {
  const status = await api.get('/api/status');
  const rows = [];
  for (const byte of status.status || []) {
    const value = typeof byte.value === 'number' ? '0x' + byte.value.toString(16).padStart(2, '0') : String(byte.value);
    rows.push([byte.variable, value, '', '']);
    for (const bit of byte.set || []) {
      const bitText = typeof bit.bit === 'number' ? '0x' + bit.bit.toString(16).padStart(2, '0') : String(bit.bit);
      rows.push(['', bitText, bit.text, [].concat(bit.classes || []).join(', ')]);
    }
  }
  return el(
    'section',
    { class: 'panel', id: 'status-panel' },
    el('h2', {}, t('status')),
    el('p', {}, el('span', { class: 'verdict ' + verdictClass(status.verdict) }, verdictText(status.verdict))),
    table([t('name'), t('value'), t('bits'), t('classes')], rows),
    status.header_status ? el('p', {}, status.header_status, ' ', diagnosisLink()) : null,
    el('p', {}, `${t('writeProtect')}: ${text(status.write_protect)}`),
  );
}

export async function auditPanel() {
  const { entries } = await api.get('/api/audit?limit=100', { lang: false });
  // The columns an engineer reads a change or a run by, where the entries have them.
  const wanted = ['time', 'kind', 'source', 'method', 'tag', 'variable', 'before', 'after', 'outcome'];
  const present = new Set((entries || []).flatMap((entry) => Object.keys(entry)));
  const keys = wanted.filter((key) => present.has(key));
  return el(
    'section',
    { class: 'panel', id: 'audit-panel' },
    el('h2', {}, t('audit')),
    table(keys, [...(entries || [])].reverse().map((entry) => keys.map((key) => text(entry[key])))),
  );
}

// The menu the status points the engineer to.
export function diagnosisLink(id = 'status-diagnosis') {
  return el('a', { href: '#menu_Diagnosis', id, class: 'diagnosis-link', 'data-text': 'diagnosis' }, t('diagnosis'));
}

function text(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return value.text ?? value.value ?? JSON.stringify(value);
  return String(value);
}

// The verdict in the page's language: the server names it by its four categories in English.
export function verdictText(verdict) {
  const category = verdictClass(verdict);
  return category === 'unknown' ? verdict ?? '' : t('verdict_' + category);
}

export function verdictClass(verdict) {
  const word = String(verdict || '').toLowerCase();
  if (word.startsWith('ok')) return 'ok';
  if (word.startsWith('check')) return 'check';
  if (word.startsWith('maintenance')) return 'maintenance';
  if (word.startsWith('failure')) return 'failure';
  return 'unknown';
}
