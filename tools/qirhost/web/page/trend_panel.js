// The trend: started on the device session, drawn live as samples arrive, with the history kept of
// earlier samples. Each drawing records how long after the sample's time it was drawn
// (window.qirTrendLatency: milliseconds, newest last).
import * as api from './api.js';
import { drawChart } from './chart.js';
import { el, table, timeMs, timeText } from './dom.js';
import { t } from './texts.js';

const KEPT = 600;
window.qirTrendLatency = [];

export class TrendPanel {
  constructor(notice) {
    this.notice = notice;
    this.state = null;
    this.points = new Map(); // name -> [[timeMs, value]]
    this.element = null;
  }

  async render() {
    this.state = await api.get('/api/trend', { lang: false });
    this.points.clear();
    for (const sample of this.state.samples || []) this.add(sample);
    const interval = el('input', { id: 'trend-interval', type: 'number', min: '0.1', step: 'any', value: String(this.state.interval || 1) });
    this.canvas = el('canvas', { class: 'chart', id: 'trend-chart', role: 'img', 'aria-label': t('trend') });
    this.legend = el('div', { class: 'legend' });
    this.running = el('span', { id: 'trend-state' });
    this.history = el('section', { id: 'history' });
    this.element = el(
      'section',
      { class: 'panel', id: 'trend-panel' },
      el('h2', {}, t('trend')),
      el(
        'div',
        { class: 'toolbar' },
        el('label', { for: 'trend-interval' }, t('interval')),
        interval,
        el('button', { type: 'button', id: 'trend-start', onclick: () => this.start(Number(interval.value)) }, t('start')),
        el('button', { type: 'button', id: 'trend-stop', onclick: () => this.stop() }, t('stop')),
        this.running,
      ),
      this.legend,
      this.canvas,
      this.historyForm(),
      this.history,
    );
    this.showState();
    requestAnimationFrame(() => this.draw());
    return this.element;
  }

  async start(interval) {
    try {
      const body = Number.isFinite(interval) && interval > 0 ? { interval } : {};
      // The answer may carry only what changed (running); the variables stay as they were.
      this.state = { ...this.state, ...(await api.post('/api/trend/start', body)) };
      this.showState();
    } catch (error) {
      this.notice(error.message, true);
    }
  }

  async stop() {
    try {
      this.state = { ...this.state, ...(await api.post('/api/trend/stop', {})) };
      this.showState();
    } catch (error) {
      this.notice(error.message, true);
    }
  }

  showState() {
    if (!this.element) return;
    this.running.textContent = this.state.running ? t('running') : t('stopped');
    this.draw();
  }

  add(sample) {
    const time = timeMs(sample.time);
    for (const [name, value] of Object.entries(sample.values || {})) {
      if (!this.points.has(name)) this.points.set(name, []);
      const points = this.points.get(name);
      points.push([time, value]);
      if (points.length > KEPT) points.shift();
    }
    return time;
  }

  sample(sample) {
    const time = this.add(sample);
    if (!this.element || !this.element.isConnected) return;
    this.draw();
    window.qirTrendLatency.push(performance.timeOrigin + performance.now() - time);
    if (window.qirTrendLatency.length > KEPT) window.qirTrendLatency.shift();
  }

  series() {
    const variables = this.state?.variables?.length
      ? this.state.variables
      : [...this.points.keys()].map((name) => ({ name, label: name, unit: '' }));
    return variables.map((variable) => ({ ...variable, points: this.points.get(variable.name) || [] }));
  }

  draw() {
    if (!this.element) return;
    const series = this.series();
    drawChart(this.canvas, series);
    this.legend.replaceChildren(
      ...series.map((one, index) => {
        const last = one.points.at(-1);
        return el(
          'span',
          { 'data-variable': one.name },
          el('span', { class: `swatch swatch-${index % 4}` }),
          `${one.label}${one.unit ? ' [' + one.unit + ']' : ''}: `,
          el('output', {}, last ? shortNumber(last[1]) : '–'),
        );
      }),
    );
  }

  historyForm() {
    const hour = 3600 * 1000;
    const since = el('input', { id: 'history-since', type: 'datetime-local', step: '1', value: local(Date.now() - hour) });
    const until = el('input', { id: 'history-until', type: 'datetime-local', step: '1', value: local(Date.now() + 60000) });
    return el(
      'form',
      {
        class: 'toolbar',
        onsubmit: (event) => {
          event.preventDefault();
          this.showHistory(since.value, until.value);
        },
      },
      el('h3', {}, t('history')),
      el('label', { for: 'history-since' }, t('since')),
      since,
      el('label', { for: 'history-until' }, t('until')),
      until,
      el('button', { type: 'submit', id: 'history-show' }, t('show')),
    );
  }

  async showHistory(since, until) {
    const names = this.series().map((one) => one.name);
    const query = new URLSearchParams({ vars: names.join(','), since: utc(since), until: utc(until) });
    try {
      const answer = await api.get('/api/history?' + query.toString(), { lang: false });
      const variables = answer.variables || names;
      const units = answer.units || [];
      const canvas = el('canvas', { class: 'chart', id: 'history-chart', role: 'img', 'aria-label': t('history') });
      const rows = answer.rows || [];
      const labels = new Map((this.state?.variables || []).map((variable) => [variable.name, variable.label]));
      const series = variables.map((name, index) => ({
        name,
        label: labels.get(name) || name,
        unit: units[index] || '',
        points: rows.filter((row) => row.values[index] !== null).map((row) => [timeMs(row.time), row.values[index]]),
      }));
      const headings = [t('time'), ...variables.map((name, index) => (units[index] ? `${name} [${units[index]}]` : name))];
      const lines = rows.slice(-200).map((row) => [timeText(timeMs(row.time)), ...row.values.map((value) => (value === null ? '' : String(value)))]);
      this.history.replaceChildren(canvas, el('p', {}, `${rows.length} × ${variables.length}`), table(headings, lines));
      drawChart(canvas, series);
    } catch (error) {
      this.history.replaceChildren(el('p', { class: 'error' }, error.message));
    }
  }
}

// datetime-local works in the browser's own time; the history asks for UTC.
function local(ms) {
  const date = new Date(ms - new Date(ms).getTimezoneOffset() * 60000);
  return date.toISOString().slice(0, 19);
}

function utc(localText) {
  const ms = Date.parse(localText);
  return Number.isNaN(ms) ? '' : new Date(ms).toISOString().slice(0, 19) + 'Z';
}

// A sample as the legend shows it: six significant digits are more than the device's own resolution.
function shortNumber(value) {
  return typeof value === 'number' ? String(Number(value.toPrecision(6))) : String(value);
}
