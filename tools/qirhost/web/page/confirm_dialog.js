// The question the page asks before anything is written to the device: what is sent (the plan the server
// made, as the command line's dry run shows it), to which device, how many values, and a warning where the
// loop current may change. Nothing goes out unless the engineer says Write; Escape or Cancel sends nothing.
import { el } from './dom.js';
import { t } from './texts.js';

let dialog = null;

function theDialog() {
  if (dialog) return dialog;
  dialog = el('dialog', { id: 'confirm-dialog', 'aria-labelledby': 'confirm-question' });
  document.body.append(dialog);
  return dialog;
}

// plan: the "plan" of a dry run (question, loop_warning, reaching, values or lines). Answers true to write.
export function askToWrite(plan) {
  const shown = theDialog();
  const write = el('button', { type: 'button', id: 'confirm-write', class: 'primary' }, t('write'));
  const cancel = el('button', { type: 'button', id: 'confirm-cancel' }, t('cancel'));
  const what = plan.lines
    ? el('pre', { id: 'confirm-plan' }, plan.lines.join('\n'))
    : el(
        'ul',
        { id: 'confirm-plan' },
        (plan.values || []).map((value) => el('li', { 'data-name': value.name }, `${value.label || value.name}: ${value.value}`)),
      );
  shown.replaceChildren(
    el('h2', { id: 'confirm-question' }, capitalised(plan.question || '')),
    plan.loop_warning ? el('p', { id: 'confirm-loop', class: 'warning', role: 'alert' }, capitalised(plan.loop_warning)) : null,
    plan.reaching ? el('p', { id: 'confirm-reaching', class: 'warning', role: 'alert' }, capitalised(plan.reaching)) : null,
    what,
    el('div', { class: 'dialog-buttons' }, cancel, write),
  );
  return new Promise((resolve) => {
    const done = (answer) => {
      shown.removeEventListener('cancel', onCancel);
      shown.close();
      resolve(answer);
    };
    const onCancel = (event) => {
      event.preventDefault();
      done(false);
    };
    shown.addEventListener('cancel', onCancel);
    write.addEventListener('click', () => done(true));
    cancel.addEventListener('click', () => done(false));
    shown.showModal();
    // The safe answer has the keyboard first.
    cancel.focus();
  });
}

// Whether a write asks first: a range, a unit or an output function, or a value that changes how the
// device is reached.
export function asksFirst(plan) {
  return Boolean(plan && ((plan.cautions && plan.cautions.length) || plan.reaching));
}

function capitalised(text) {
  return text ? text[0].toUpperCase() + text.slice(1) : text;
}
