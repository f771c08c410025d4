// The plant's list in the browser: `qirhost ui --plant FILE` over a served plant of four devices (its plant
// file made by `qirhost plant scan`) shows every device with its verdict, a fault injected through the
// plant's control socket turns the row's verdict and adds the event at the top of the events while the page
// stays open, and the list filters and sorts by mouse and by keyboard.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callApi, openBrowser, startWorkbench } from './support.mjs';

const ended = [];
after(async () => {
  for (const end of ended.reverse()) await end().catch(() => {});
});

// `qirhost serve --devices N --control SOCK`: answers {links, control, stop()} once everything serves.
async function servePlant(folder, devices) {
  const control = join(folder, 'plant.sock');
  const args = ['serve', '--devices', String(devices), '--hart-ip', '127.0.0.1:0', '--control', control];
  const child = spawn(process.env.QIRHOST, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`qirhost serve said no control line within 10 s: ${said}`)), 10000);
    child.stdout.on('data', (chunk) => {
      said += chunk;
      if (/^control /m.test(said)) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`qirhost serve ended with ${code}: ${said}`));
    });
  });
  const links = said.split('\n').filter((line) => line.startsWith('hart-ip://')).map((line) => line.split(' ')[0]);
  return {
    links,
    control,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// One request to the plant's control interface; answers its answer.
function controlPlant(socket, request) {
  return new Promise((resolve, reject) => {
    const connection = createConnection(socket);
    let answer = '';
    connection.on('connect', () => connection.write(JSON.stringify(request) + '\n'));
    connection.on('data', (chunk) => {
      answer += chunk;
      if (answer.includes('\n')) {
        connection.end();
        const parsed = JSON.parse(answer);
        parsed.ok ? resolve(parsed) : reject(new Error(parsed.error));
      }
    });
    connection.on('error', reject);
  });
}

let plant;
let server;
let browser;
let page;

before(async () => {
  const folder = mkdtempSync(join(tmpdir(), 'qir-plant-'));
  ended.push(async () => rmSync(folder, { recursive: true, force: true }));
  plant = await servePlant(folder, 4);
  ended.push(() => plant.stop());
  const file = join(folder, 'plant.json');
  const scan = spawnSync(process.env.QIRHOST, ['plant', 'scan', ...plant.links, '--addresses', '0-0', '-o', file], {
    encoding: 'utf8',
  });
  assert.equal(scan.status, 0, scan.stderr);
  // Areas for the filter, and polls quick enough for a test.
  const scanned = JSON.parse(readFileSync(file, 'utf8'));
  scanned.poll_interval = 0.3;
  scanned.devices.forEach((device, index) => (device.area = index < 2 ? 'North' : 'South'));
  writeFileSync(file, JSON.stringify(scanned));
  server = await startWorkbench(['--plant', file]);
  ended.push(() => server.stop());
  browser = await openBrowser();
  ended.push(() => browser.close());
  page = browser.page;
  await page.goto(server.url);
  await page.locator('body[data-ready="true"]').waitFor();
});

const row = (tag) => page.locator(`#device-rows tr[data-tag="${tag}"]`);
const shownTags = () => page.locator('#device-rows tr').evaluateAll((rows) => rows.map((r) => r.dataset.tag));

test('the list shows every device of the plant file with its place and verdict', async () => {
  assert.deepEqual(await shownTags(), ['FT-0001', 'FT-0002', 'FT-0003', 'FT-0004']);
  await row('FT-0002').locator('.verdict.failure').waitFor();
  const cells = await row('FT-0003').locator('td').allTextContents();
  assert.equal(cells[1], 'South');
  assert.equal(cells[2], 'Maintenance required');
  assert.equal(cells[5], plant.links[2]);
  assert.equal(cells[6], '0');
  assert.match(await page.locator('#plant-count').textContent(), /4 devices/);
  assert.deepEqual(browser.problems, []);
});

test('a fault injected into a device turns its verdict live and its event comes first', async () => {
  await row('FT-0001').locator('.verdict.ok').waitFor();
  await controlPlant(plant.control, { op: 'set_status', device: 1, byte: 'device_status', bits: '0x80' });
  await row('FT-0001').locator('.verdict.failure').waitFor({ timeout: 5000 });
  const first = page.locator('#plant-events li').first();
  await first.locator('text=FT-0001: Failure (was OK)').waitFor({ timeout: 5000 });
  assert.equal(await first.getAttribute('data-kind'), 'verdict');
  // The store keeps it: a page opened now lists it too.
  const { status, body } = await callApi(server.origin, '/api/plant/events?limit=1');
  assert.equal(status, 200);
  assert.equal(body.events[0].message, 'FT-0001: Failure (was OK)');
  await controlPlant(plant.control, { op: 'clear_status', device: 1, byte: 'device_status', bits: '0x80' });
  await row('FT-0001').locator('.verdict.ok').waitFor({ timeout: 5000 });
});

test('the list filters by text, area and verdict, and sorts by each column', async () => {
  await page.fill('#filter-text', '0003');
  assert.deepEqual(await shownTags(), ['FT-0003']);
  assert.match(await page.locator('#plant-count').textContent(), /1 of 4 devices/);
  await page.fill('#filter-text', '');
  await page.selectOption('#filter-area', 'North');
  assert.deepEqual(await shownTags(), ['FT-0001', 'FT-0002']);
  await page.selectOption('#filter-area', '');
  await page.selectOption('#filter-verdict', 'Check function');
  assert.deepEqual(await shownTags(), ['FT-0004']);
  await page.selectOption('#filter-verdict', '');

  // By verdict: the worst first; again: the other way round.
  await page.click('[data-sort="verdict"]');
  assert.deepEqual(await shownTags(), ['FT-0002', 'FT-0003', 'FT-0004', 'FT-0001']);
  assert.equal(await page.locator('th:has([data-sort="verdict"])').getAttribute('aria-sort'), 'ascending');
  // The keyboard sorts as the mouse does: the column's button keeps the focus.
  await page.keyboard.press('Enter');
  assert.deepEqual(await shownTags(), ['FT-0001', 'FT-0004', 'FT-0003', 'FT-0002']);
  assert.equal(await page.locator('th:has([data-sort="verdict"])').getAttribute('aria-sort'), 'descending');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('th:has([data-sort="area"])').getAttribute('aria-sort'), 'ascending');
  assert.deepEqual(await shownTags(), ['FT-0001', 'FT-0002', 'FT-0003', 'FT-0004']);
  await page.click('[data-sort="tag"]');
  await page.click('[data-sort="tag"]');
  assert.deepEqual(await shownTags(), ['FT-0004', 'FT-0003', 'FT-0002', 'FT-0001']);
  assert.deepEqual(browser.problems, []);
});

test('the plant API is guarded as the rest: another site is refused', async () => {
  const foreign = await callApi(server.origin, '/api/plant/devices', { headers: { Origin: 'http://elsewhere.test' } });
  assert.equal(foreign.status, 403);
  const bad = await callApi(server.origin, '/api/plant/events?limit=lots');
  assert.equal(bad.status, 400);
  // No device's workbench behind the list yet: its API is not served here.
  assert.equal((await callApi(server.origin, '/api/identity')).status, 404);
});

test("choosing a device opens its own workbench, on its own link, and the list is one link away", async () => {
  await row('FT-0002').locator('a').click();
  await page.waitForURL(/\/devices\/1\/$/);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.locator('#verdict', { hasText: 'Failure' }).waitFor();
  assert.match(await page.locator('#header').textContent(), /FT-0002/);
  const identity = await callApi(server.origin, '/devices/1/api/identity');
  assert.equal(identity.body.link, plant.links[1]);
  assert.equal(identity.body.tag, 'FT-0002');
  // Another device's view is its own session: the one with its loop current fixed says so.
  assert.equal((await callApi(server.origin, '/devices/3/api/status')).body.verdict, 'Check function');
  assert.equal((await callApi(server.origin, '/devices/4/api/status')).status, 404);
  await page.click('#plant-link');
  await page.locator('#device-rows tr').first().waitFor();
  assert.deepEqual(browser.problems, []);
});
