// A method run in a modal dialog: each prompt of the run's events, answered here or on another page,
// an Abort button (and Escape) that ends the run through its abort methods, and the outcome when it ends.
import * as api from './api.js';
import { el } from './dom.js';
import { t } from './texts.js';

export class MethodDialog {
  constructor({ onEnd }) {
    this.onEnd = onEnd;
    this.dialog = document.getElementById('method-dialog');
    this.title = document.getElementById('method-title');
    this.log = document.getElementById('method-log');
    this.form = document.getElementById('method-prompt');
    this.run = null;
    this.starting = false; // from the start's request to its answer: the device is the run's, or about to be
    this.early = []; // events that arrived before the start's answer named the run
    this.timer = null;
    document.getElementById('method-abort').addEventListener('click', () => this.abort());
    // Escape ends the run safely instead of leaving it behind a closed dialog.
    this.dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      this.abort();
    });
  }

  async start(method) {
    this.title.textContent = method.label;
    this.log.replaceChildren();
    this.form.replaceChildren();
    this.run = null;
    this.starting = true;
    try {
      const { run } = await api.post('/api/methods/start', {
        name: method.name, lang: api.currentLanguage(), reason: api.currentReason(),
      });
      this.run = run;
    } finally {
      this.starting = false;
    }
    this.dialog.showModal();
    document.getElementById('method-abort').focus();
    const early = this.early.filter((event) => event.run === this.run);
    this.early = [];
    for (const event of early) this.show(event);
  }

  // A run of this page holds the device: what needs it waits for the run's end.
  get holdsDevice() {
    return this.starting || this.run !== null;
  }

  event(data) {
    if (this.run === null) {
      this.early.push(data);
      if (this.early.length > 50) this.early.shift();
      return;
    }
    if (data.run === this.run) this.show(data);
  }

  show(event) {
    switch (event.kind) {
      case 'message':
        this.log.append(el('p', {}, event.text));
        break;
      case 'answered':
        if (this.prompt === event.prompt) this.clearPrompt();
        break;
      case 'end':
        this.end(event);
        break;
      case 'acknowledge':
      case 'delay':
      case 'select':
      case 'value':
        this.ask(event);
        break;
      default:
        break;
    }
  }

  ask(event) {
    this.clearPrompt();
    this.prompt = event.prompt;
    const text = el('p', { class: 'prompt-text' }, event.text || '');
    const answer = (value) => this.answer(event.prompt, value);
    if (event.kind === 'acknowledge') {
      const ok = el('button', { type: 'button', class: 'answer', onclick: () => answer(true) }, t('ok'));
      this.form.append(text, el('div', { class: 'options' }, ok));
      ok.focus();
    } else if (event.kind === 'delay') {
      // The server waits the time itself; the bar only shows it passing.
      const seconds = Number(event.seconds) || 0;
      const bar = el('progress', { max: seconds || 1, value: 0 });
      this.form.append(text, bar);
      const started = performance.now();
      this.timer = setInterval(() => {
        const done = (performance.now() - started) / 1000;
        bar.value = Math.min(done, seconds);
        if (done >= seconds) this.stopTimer();
      }, 100);
    } else if (event.kind === 'select') {
      const options = (event.options || []).map((option, index) =>
        el('button', { type: 'button', class: 'answer', 'data-index': String(index), onclick: () => answer(index) }, option),
      );
      this.form.append(text, el('div', { class: 'options', role: 'group' }, options));
      if (event.refused) this.form.append(el('p', { class: 'refusal', role: 'alert' }, event.refused));
      options[0]?.focus();
    } else if (event.kind === 'value') {
      this.form.append(text, this.valueEntry(event, answer));
    }
  }

  valueEntry(event, answer) {
    const range = event.range || {};
    const input = el('input', {
      id: 'method-value',
      type: range.min != null || range.max != null ? 'number' : 'text',
      step: 'any',
      min: range.min ?? null,
      max: range.max ?? null,
      value: event.current ?? '',
    });
    const limits =
      range.min != null || range.max != null ? `${t('range')}: ${range.min ?? '…'} … ${range.max ?? '…'} ${event.unit || ''}` : '';
    const entry = el(
      'div',
      { class: 'value-entry' },
      el('label', { for: 'method-value' }, event.label || event.variable || t('value')),
      el('div', { class: 'options' }, input, el('span', { class: 'unit' }, event.unit || '')),
      limits ? el('p', {}, limits) : null,
      event.current != null ? el('p', {}, `${t('current')}: ${event.current} ${event.unit || ''}`) : null,
      event.refused ? el('p', { class: 'refusal', role: 'alert' }, event.refused) : null,
      el('button', { type: 'submit', class: 'answer' }, t('answer')),
    );
    this.form.onsubmit = (submitted) => {
      submitted.preventDefault();
      answer(input.value).catch((error) => entry.append(el('p', { class: 'refusal' }, error.message)));
    };
    setTimeout(() => input.focus(), 0);
    return entry;
  }

  answer(prompt, value) {
    this.clearPrompt();
    return api.post('/api/methods/answer', { run: this.run, prompt, answer: value });
  }

  abort() {
    if (this.run === null) return;
    this.clearPrompt();
    api.post('/api/methods/abort', { run: this.run }).catch(() => {});
  }

  clearPrompt() {
    this.stopTimer();
    this.prompt = null;
    this.form.onsubmit = null;
    this.form.replaceChildren();
  }

  stopTimer() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  end(event) {
    this.clearPrompt();
    this.run = null;
    this.dialog.close();
    this.onEnd(event);
  }
}
