// What every browser test needs: its own `qirhost ui` in a child process, Debian's Chromium driven
// headless with a fresh profile, the API called as a script calls it, and the measured figures kept.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const CHROMIUM = process.env.QIR_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Starts `qirhost ui --listen 127.0.0.1:0 ARGS...` and answers once it has said where it serves.
export async function startWorkbench(args = []) {
  const program = process.env.QIRHOST;
  if (!program) throw new Error('QIRHOST must name the qirhost program to test');
  const folder = mkdtempSync(join(tmpdir(), 'qir-workbench-'));
  // Each server keeps its own audit trail and history, away from the engineer's.
  const env = { ...process.env, HOME: folder, XDG_DATA_HOME: folder, XDG_STATE_HOME: folder };
  const child = spawn(program, ['ui', '--listen', '127.0.0.1:0', ...args], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`qirhost ui said no address within 15 s:\n${errors}`)), 15000);
    child.stderr.on('data', (chunk) => {
      errors += chunk;
      const found = /https?:\/\/\S+/.exec(errors);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`qirhost ui ended with ${code}:\n${errors}`));
    });
  });
  const origin = new URL(url).origin;
  return {
    url,
    origin,
    folder,
    errors: () => errors,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      rmSync(folder, { recursive: true, force: true });
      return child.exitCode;
    },
  };
}

export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'qir-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 860 },
    acceptDownloads: true,
  });
  const page = context.pages()[0] || (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  return {
    context,
    page,
    problems,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the workbench at `url` and waits until the page says it shows the device.
export async function showWorkbench(page, url) {
  await page.goto(url);
  await page.locator('body[data-ready="true"]').waitFor();
}

// A test file's workbench: its server and a browser on it (the page shown unless `shown` is false), ended
// together by close().
export async function workbenchInBrowser({ args = [], shown = true } = {}) {
  const server = await startWorkbench(args);
  const browser = await openBrowser();
  if (shown) await showWorkbench(browser.page, server.url);
  return {
    server,
    browser,
    page: browser.page,
    async close() {
      await browser.close();
      await server.stop();
    },
  };
}

// Calls the API as a script does; answers {status, body}.
export async function callApi(origin, path, { body, headers = {}, method } = {}) {
  const response = await fetch(origin + path, {
    method: method || (body === undefined ? 'GET' : 'POST'),
    headers: body === undefined ? headers : { 'Content-Type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed = text;
  try {
    parsed = JSON.parse(text);
  } catch {
    // not JSON: the text as it came
  }
  return { status: response.status, body: parsed, headers: response.headers };
}

// Reads one variable from the device through the API.
export async function readValue(origin, name) {
  const { status, body } = await callApi(origin, '/api/read', { body: { names: [name], lang: 'en' } });
  if (status !== 200) throw new Error(`read ${name}: ${status} ${JSON.stringify(body)}`);
  return body.items[0];
}

// Keeps a measured figure (printed, never asserted) in the build folder's figures.txt.
export function keepFigure(key, text) {
  console.log(`${key}: ${text}`);
  const file = process.env.QIR_BROWSER_FIGURES;
  if (!file) return;
  let lines = [];
  try {
    lines = readFileSync(file, 'utf8').split('\n').filter((line) => line && !line.startsWith(key + ':'));
  } catch {
    // the first figure
  }
  lines.push(`${key}: ${text}`);
  writeFileSync(file, lines.sort().join('\n') + '\n');
}
