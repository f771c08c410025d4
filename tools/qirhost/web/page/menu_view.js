// A menu's entries as the engineer edits them: one row per variable with a control that fits its type,
// sub-menus as headed groups, methods as buttons. Changed values stay marked until they are sent; each
// write's result stays beside its value. A value not valid says why; each edit is checked as it is typed,
// and what the edits make valid (or not) is shown before they are sent.
import { el } from './dom.js';
import { outcomeText, t } from './texts.js';

export class MenuView {
  constructor({ onMethod, onChange, onEdit = () => {} }) {
    this.onMethod = onMethod;
    this.onChange = onChange;
    this.onEdit = onEdit;
    this.offline = false; // no device: the menus' methods are not offered
    this.refusedHere = new Set(); // pending values the host's check refuses: nothing is sent while any is
    this.pending = new Map(); // name -> text to write
    this.results = new Map(); // name -> {outcome, detail}
    this.rows = new Map(); // name -> the rows that show it (a menu may show a variable twice)
  }

  render(menu) {
    this.rows.clear();
    const root = el('section', { class: 'menu', 'data-menu': menu.name }, el('h2', {}, menu.label));
    this.renderEntries(menu.entries || [], root, 3);
    return root;
  }

  renderEntries(entries, parent, level) {
    for (const entry of entries) {
      if (entry.kind === 'menu') {
        const group = el(
          'section',
          { class: 'group', 'data-menu': entry.name },
          el('h3', { role: 'heading', 'aria-level': String(level) }, entry.label),
        );
        this.renderEntries(entry.entries || [], group, level + 1);
        parent.append(group);
      } else if (entry.kind === 'method') {
        parent.append(
          el(
            'button',
            {
              type: 'button',
              class: 'method',
              'data-method': entry.name,
              disabled: !entry.valid || this.offline,
              title: this.offline ? t('offlineNoMethods') : null,
              onclick: () => this.onMethod(entry),
            },
            entry.label + ' …',
          ),
        );
      } else if (entry.kind === 'variable') {
        parent.append(this.row(entry));
      }
    }
  }

  row(variable) {
    const editable = variable.valid && variable.writable && !variable.read_only;
    const shownBefore = this.rows.get(variable.name) || [];
    const id = `value-${variable.name}` + (shownBefore.length ? `-${shownBefore.length + 1}` : '');
    const classes = ['row'];
    if (!variable.valid) classes.push('not-valid');
    else if (!editable) classes.push('read-only');
    const control = editable || !variable.valid ? this.control(variable, id, !variable.valid) : shownValue(variable, id);
    const result = el('span', { class: 'result', 'aria-live': 'polite' });
    const row = el(
      'div',
      { class: classes.join(' '), 'data-name': variable.name, title: variable.help || '' },
      el('label', { for: id }, variable.label || variable.name),
      control,
      el('span', { class: 'unit' }, variable.unit || ''),
      variable.valid ? result : el('span', { class: 'badge validity' }, variable.validity || t('notValid')),
    );
    row.variable = variable;
    row.result = result;
    row.control = control;
    row.original = editable ? readControl(control) : null;
    this.rows.set(variable.name, [...shownBefore, row]);
    if (editable && this.pending.has(variable.name)) {
      // A refresh while the engineer edits keeps what he typed.
      writeControl(control, this.pending.get(variable.name));
      row.classList.add('changed');
    }
    if (this.results.has(variable.name)) this.showResultIn(row, this.results.get(variable.name));
    if (editable) {
      const changed = () => this.changed(variable.name, row);
      control.addEventListener('input', changed);
      control.addEventListener('change', changed);
    }
    return row;
  }

  control(variable, id, disabled) {
    const type = variable.type;
    if (variable.entries && variable.entries.length) {
      const select = el('select', { id, disabled });
      let found = false;
      for (const entry of variable.entries) {
        const selected = entry.value === variable.raw;
        found ||= selected;
        select.append(el('option', { value: String(entry.value), title: entry.help || '', selected }, entry.text));
      }
      if (!found) select.prepend(el('option', { value: '', selected: true, disabled: true }, variable.value ?? ''));
      return select;
    }
    if (variable.bits && variable.bits.length) {
      const raw = Number(variable.raw) || 0;
      const boxes = el('fieldset', { id, disabled, class: 'bits' });
      boxes.append(el('legend', { class: 'visually-hidden' }, variable.label));
      for (const bit of variable.bits) {
        boxes.append(
          el(
            'label',
            { title: bit.help || '' },
            el('input', { type: 'checkbox', value: String(bit.value), checked: (raw & bit.value) !== 0 }),
            ' ' + bit.text,
          ),
        );
      }
      return boxes;
    }
    if (type === 'date') return el('input', { id, type: 'date', disabled, value: dateText(variable) });
    if (['float', 'double', 'integer', 'unsigned', 'index'].includes(type)) {
      const range = variable.range || {};
      return el('input', {
        id,
        type: 'number',
        disabled,
        min: range.min ?? null,
        max: range.max ?? null,
        step: type === 'float' || type === 'double' ? step(variable.edit_format) : '1',
        value: numberText(variable),
      });
    }
    const text = typeof variable.raw === 'string' ? variable.raw.trimEnd() : variable.value ?? '';
    return el('input', { id, type: 'text', disabled, maxLength: variable.length || null, value: text });
  }

  // A live read of a value in an editable row: the control follows the device unless the engineer has an
  // edit pending there; that edit stays, and the device's value is shown beside it.
  showDeviceValue(row, value) {
    if (row.original === null || !row.variable) return false;
    row.variable = { ...row.variable, value: value.value, raw: value.raw };
    row.original = controlText(row.variable);
    if (this.pending.has(row.variable.name)) {
      const text = `${t('deviceHolds')}: ${value.value ?? ''}${value.unit ? ' ' + value.unit : ''}`;
      deviceNote(row).textContent = text;
    } else {
      writeControl(row.control, row.original);
    }
    return true;
  }

  changed(name, edited) {
    const now = readControl(edited.control);
    if (now === edited.original) this.pending.delete(name);
    else this.pending.set(name, now);
    for (const row of this.rows.get(name)) {
      if (row !== edited && row.original !== null) writeControl(row.control, now);
      row.classList.toggle('changed', this.pending.has(name));
      if (!this.pending.has(name)) row.querySelector('.device-value')?.remove();
    }
    if (!this.pending.has(name)) this.showCheck(name, null);
    this.onChange(this.pending.size);
    this.onEdit();
  }

  // The host's check of the pending values (POST /api/check): each refused one says why on its row.
  showChecks(checked) {
    for (const value of checked || []) {
      if (this.pending.has(value.name)) this.showCheck(value.name, value.ok ? null : value.said);
    }
    this.onChange(this.pending.size);
  }

  showCheck(name, said) {
    if (said) this.refusedHere.add(name);
    else this.refusedHere.delete(name);
    for (const row of this.rows.get(name) || []) {
      row.classList.toggle('refused-here', Boolean(said));
      if (said) {
        row.result.className = 'result not-sent';
        row.result.textContent = said;
      } else if (row.checkShown) {
        // The last write's outcome again, where there was one.
        if (this.results.has(name)) {
          this.showResultIn(row, this.results.get(name));
        } else {
          row.result.className = 'result';
          row.result.textContent = '';
        }
      }
      row.checkShown = Boolean(said);
    }
  }

  // The menu's variables as they would be with the pending values held: a row whose validity or handling
  // changes is shown anew (a value being edited keeps its row).
  applyValidity(items) {
    for (const item of items || []) {
      if (this.pending.has(item.name)) continue;
      const rows = this.rows.get(item.name) || [];
      const changed = rows.some((row) => row.variable.valid !== item.valid || row.variable.writable !== item.writable);
      if (!changed) continue;
      this.rows.set(item.name, []);
      for (const old of rows) {
        const fresh = this.row({ ...item, read_only: old.variable.read_only });
        old.replaceWith(fresh);
      }
    }
  }

  // After a refusal the rows show the device's values again: nothing the device did not confirm stays.
  dropPending() {
    this.pending.clear();
    this.refusedHere.clear();
    this.onChange(0);
  }

  showResult(name, result) {
    this.results.set(name, result);
    for (const row of this.rows.get(name) || []) this.showResultIn(row, result);
  }

  showResultIn(row, result) {
    // The outcome, what the device (or the data set) holds now, and why; a refusal says whose it was.
    const held = typeof result.held === 'string' && result.held ? ` (${result.held})` : '';
    row.result.className = 'result ' + result.outcome.replace(/ /g, '-');
    row.result.textContent = result.said
      ? result.said
      : outcomeText(result.outcome) + held + (result.detail ? ': ' + result.detail : '');
  }

  // After a write every edit is settled: the rows show what the device holds now, each with its outcome.
  settle(results) {
    for (const result of results) {
      this.pending.delete(result.name);
      this.refusedHere.delete(result.name);
      for (const row of this.rows.get(result.name) || []) row.classList.remove('changed', 'refused-here');
      this.showResult(result.name, result);
    }
    this.pending.clear();
    this.onChange(this.pending.size);
  }

  forget() {
    this.pending.clear();
    this.results.clear();
    this.refusedHere.clear();
    this.onChange(0);
  }
}

// The text a control holds for the variable's value, as control() fills it.
function controlText(variable) {
  if (variable.entries && variable.entries.length) return String(variable.raw);
  if (variable.bits && variable.bits.length) return String(Number(variable.raw) || 0);
  if (variable.type === 'date') return dateText(variable);
  if (['float', 'double', 'integer', 'unsigned', 'index'].includes(variable.type)) return numberText(variable);
  return typeof variable.raw === 'string' ? variable.raw.trimEnd() : variable.value ?? '';
}

// Where a row with a pending edit shows what the device holds now.
function deviceNote(row) {
  let note = row.querySelector('.device-value');
  if (!note) {
    note = el('span', { class: 'device-value' });
    row.querySelector('.unit').after(note);
  }
  return note;
}

function shownValue(variable, id) {
  return el('output', { id }, variable.value ?? '');
}

// The number as the engineer sees it: the display text where it is one, else what the device keeps.
function numberText(variable) {
  const shown = String(variable.value ?? '').trim();
  if (shown !== '' && Number.isFinite(Number(shown))) return shown;
  return typeof variable.raw === 'number' ? String(variable.raw) : '';
}

function dateText(variable) {
  for (const candidate of [variable.raw, variable.value]) {
    if (typeof candidate === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(candidate)) return candidate;
  }
  return '';
}

// The step a number input takes from an edit format such as "8.3f".
function step(format) {
  const decimals = /\.(\d+)[fgeFGE]/.exec(format || '');
  return decimals ? String(10 ** -Number(decimals[1])) : 'any';
}

function readControl(control) {
  if (control.tagName === 'FIELDSET') {
    let sum = 0;
    for (const box of control.querySelectorAll('input[type="checkbox"]')) if (box.checked) sum |= Number(box.value);
    return String(sum);
  }
  return control.value;
}

function writeControl(control, text) {
  if (control.tagName === 'FIELDSET') {
    for (const box of control.querySelectorAll('input[type="checkbox"]')) box.checked = (Number(text) & Number(box.value)) !== 0;
  } else {
    control.value = text;
  }
}
