// A trend drawn by hand on a canvas: one strip per variable, stacked over a common time axis, each with
// its own scale (its lowest and highest value), as the history's SVG chart shows them.
import { timeText } from './dom.js';

export const COLOURS = ['#0b5cad', '#c2410c', '#15803d', '#7e22ce'];

// series: [{label, unit, points: [[timeMs, value], ...]}]
export function drawChart(canvas, series) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth || 600;
  const height = canvas.clientHeight || 280;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  g.font = '11px system-ui, sans-serif';
  g.textBaseline = 'middle';

  const left = 70;
  const right = width - 10;
  const axis = 22;
  const times = series.flatMap((one) => one.points.map((point) => point[0]));
  if (!times.length || !series.length) return;
  const first = Math.min(...times);
  const last = Math.max(...times);
  const span = Math.max(last - first, 1);
  const x = (time) => left + ((time - first) / span) * (right - left);
  const strip = (height - axis) / series.length;

  series.forEach((one, index) => {
    const top = index * strip + 6;
    const bottom = (index + 1) * strip - 6;
    const values = one.points.map((point) => point[1]).filter(Number.isFinite);
    if (!values.length) return;
    let low = Math.min(...values);
    let high = Math.max(...values);
    if (low === high) {
      low -= Math.abs(low) * 0.05 || 1;
      high += Math.abs(high) * 0.05 || 1;
    }
    const y = (value) => bottom - ((value - low) / (high - low)) * (bottom - top);
    g.strokeStyle = '#d5dbe0';
    g.lineWidth = 1;
    g.strokeRect(left, top, right - left, bottom - top);
    g.fillStyle = '#69737d';
    g.textAlign = 'right';
    g.fillText(format(high), left - 4, top);
    g.fillText(format(low), left - 4, bottom);
    g.strokeStyle = COLOURS[index % COLOURS.length];
    g.lineWidth = 1.5;
    // A gap in the samples (the trend stopped, the device did not answer) is no line: each run of samples
    // is drawn on its own, a lone sample as a dot.
    for (const run of runs(one.points)) {
      g.beginPath();
      run.forEach(([time, value], at) => (at === 0 ? g.moveTo(x(time), y(value)) : g.lineTo(x(time), y(value))));
      if (run.length === 1) g.arc(x(run[0][0]), y(run[0][1]), 2, 0, 2 * Math.PI);
      g.stroke();
    }
  });

  g.fillStyle = '#69737d';
  g.textAlign = 'left';
  g.fillText(timeText(first), left, height - axis / 2);
  g.textAlign = 'right';
  g.fillText(timeText(last), right, height - axis / 2);
}

// The points split where a sample is missing: a value that is none, or a step in time well beyond the
// usual one (three times the median step, and more than a second more).
export function runs(points) {
  const steps = [];
  for (let at = 1; at < points.length; at++) steps.push(points[at][0] - points[at - 1][0]);
  const sorted = [...steps].sort((a, b) => a - b);
  const usual = sorted.length ? sorted[Math.floor(sorted.length / 2)] : 0;
  const gap = Math.max(3 * usual, usual + 1000);
  const found = [];
  let run = [];
  points.forEach(([time, value], at) => {
    if (!Number.isFinite(value)) {
      if (run.length) found.push(run);
      run = [];
      return;
    }
    if (run.length && at > 0 && time - points[at - 1][0] > gap) {
      found.push(run);
      run = [];
    }
    run.push([time, value]);
  });
  if (run.length) found.push(run);
  return found;
}

// Enough digits to tell the strip's top from its bottom, no more.
function format(value) {
  return String(Number(value.toPrecision(6)));
}
