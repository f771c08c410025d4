// The workbench as an engineer first meets it: the header and the menu tree with the device's values,
// a value edited and sent, a value the component refuses, another language.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { callApi, keepFigure, readValue, workbenchInBrowser, showWorkbench } from './support.mjs';

let workbench;
let server;
let browser;
let page;

before(async () => {
  workbench = await workbenchInBrowser({ shown: false });
  ({ server, browser, page } = workbench);
});

after(async () => {
  await workbench?.close();
});

// A variable's row in the menu shown itself (a sub-menu's group may show it again).
const row = (name) => page.locator(`#view .menu > .row[data-name="${name}"]`);

test('the first page shows the header and the online menu with the device values', async () => {
  const started = performance.now();
  await showWorkbench(page, server.url);
  await row('flow_value').locator('output').filter({ hasText: /\d/ }).waitFor();
  const cold = Math.round(performance.now() - started);
  // Once more in the running browser: the page's own time, without a renderer starting.
  const again = performance.now();
  await page.reload();
  await page.locator('body[data-ready="true"]').waitFor();
  await row('flow_value').locator('output').filter({ hasText: /\d/ }).waitFor();
  keepFigure(
    'first page with header and menu values',
    `${cold} ms in a browser just started, ${Math.round(performance.now() - again)} ms reloaded`,
  );

  assert.match(await page.locator('#device-name').textContent(), /\S/);
  assert.match(await page.locator('#identity-line').textContent(), /Tag/);
  assert.match(await page.locator('#verdict').textContent(), /\S/);
  assert.match(await page.locator('#verdict').getAttribute('class'), /verdict (ok|check|maintenance|failure)/);
  assert.match(await page.locator('#write-protect').textContent(), /Write protection: \S/);
  assert.ok(await page.locator('#device-icon').evaluate((image) => image.complete && image.naturalWidth > 0));

  // The tree: the online root with its group menus nested; the standard entries beside it.
  const menus = await page.locator('#tree button').evaluateAll((buttons) => buttons.map((b) => b.dataset.menu));
  assert.equal(menus[0], 'root_menu');
  assert.ok(menus.includes('flow_root_config'));
  assert.ok(menus.includes('flow_root_analog_output'));
  const entries = await page.locator('#standard button').evaluateAll((buttons) => buttons.map((b) => b.dataset.entry));
  for (const entry of ['upload', 'print', 'observe', 'status', 'simulation', 'connection']) assert.ok(entries.includes(entry), entry);

  // The root menu's measured values, read only, with their unit; its sub-menus as groups.
  assert.ok(await row('flow_value').evaluate((r) => r.classList.contains('read-only')));
  assert.match(await row('flow_analog_value').locator('.unit').textContent(), /mA/);
  assert.equal(await page.locator('.group[data-menu="flow_root_hart"]').count(), 1);
  assert.deepEqual(browser.problems, []);
});

test('an edited value is marked until sent, then shows what the device took', async () => {
  await page.locator('#tree button[data-menu="flow_root_analog_output"]').click();
  const input = page.locator('#value-flow_damping_value');
  await input.waitFor();
  assert.equal(await input.getAttribute('type'), 'number');
  assert.equal(await input.getAttribute('min'), '0.01');
  assert.equal(await input.getAttribute('max'), '100');
  assert.match(await row('flow_damping_value').locator('.unit').textContent(), /^s$/);
  assert.equal(await page.locator('#value-flow_alarm_type').evaluate((e) => e.tagName), 'SELECT');
  assert.ok(await row('flow_analog_value').evaluate((r) => r.classList.contains('read-only')));

  const before = Number(await input.inputValue());
  const wanted = before === 3.5 ? 4.5 : 3.5;
  await input.fill(String(wanted));
  assert.ok(await row('flow_damping_value').evaluate((r) => r.classList.contains('changed')));
  assert.ok(await page.locator('#send').isEnabled());

  if (process.env.QIR_SCREENSHOT) {
    const here = dirname(fileURLToPath(import.meta.url));
    await page.screenshot({ path: join(here, '..', '..', 'docs', 'workbench.png') });
  }

  await page.locator('#send').click();
  await row('flow_damping_value').locator('.result').filter({ hasText: 'confirmed' }).waitFor();
  assert.ok(!(await row('flow_damping_value').evaluate((r) => r.classList.contains('changed'))));
  assert.ok(await page.locator('#send').isDisabled());
  assert.equal(Number(await page.locator('#value-flow_damping_value').inputValue()), wanted);
  const read = await readValue(server.origin, 'flow_damping_value');
  assert.equal(read.raw, wanted);
});

test('a value the component refuses says so as it is typed, in the host\'s words, and nothing is sent', async () => {
  const kept = (await readValue(server.origin, 'flow_damping_value')).raw;
  await page.locator('#value-flow_damping_value').fill('250');
  const result = row('flow_damping_value').locator('.result.not-sent');
  await result.filter({ hasText: 'not sent: flow_damping_value must be between 0.01 and 100 s' }).waitFor();
  // Refused by the host, never worded as the device's refusal; nothing refused is sent.
  assert.doesNotMatch(await result.textContent(), /refused/);
  assert.ok(await row('flow_damping_value').evaluate((r) => r.classList.contains('changed')));
  assert.ok(await page.locator('#send').isDisabled());
  assert.equal((await readValue(server.origin, 'flow_damping_value')).raw, kept);
  // A fitting value clears the refusal.
  await page.locator('#value-flow_damping_value').fill('3');
  await result.waitFor({ state: 'detached' });
  await page.locator('#send:not([disabled])').waitFor();
  await page.locator('#value-flow_damping_value').fill(String(kept));
  // The same refusal as a script meets it.
  const direct = await callApi(server.origin, '/api/write', { body: { values: { flow_damping_value: '250' } } });
  assert.equal(direct.status, 422);
  assert.equal(direct.body.name, 'flow_damping_value');
});

test('another language changes the page words and the device texts', async () => {
  await page.locator('#language').selectOption('de');
  await page.locator('#send').filter({ hasText: 'Senden' }).waitFor();
  await page.locator('#tree button[data-menu="flow_root_analog_output"]').filter({ hasText: 'Stromausgang' }).waitFor();
  await page.locator('.menu h2').filter({ hasText: 'Stromausgang' }).waitFor();
  await page.locator('#write-protect').filter({ hasText: 'Schreibschutz' }).waitFor();
  // What the device took, in the page's language.
  await page.locator('#value-flow_damping_value').fill('2');
  await page.locator('#send').click();
  await row('flow_damping_value').locator('.result.confirmed').filter({ hasText: 'bestätigt' }).waitFor();
  await page.locator('#language').selectOption('kt');
  await page.locator('#tree button[data-menu="root_menu"]').filter({ hasText: 'onnrainn' }).waitFor();
  await page.locator('#language').selectOption('en');
  await page.locator('#tree button[data-menu="root_menu"]').filter({ hasText: 'Online' }).waitFor();
  await page.locator('#send').filter({ hasText: 'Send' }).waitFor();
});

test('the keyboard alone reaches the tree and opens a menu', async () => {
  await page.locator('#tree button[data-menu="root_menu"]').focus();
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.dataset.menu);
  assert.equal(focused, 'flow_root_config');
  await page.keyboard.press('Enter');
  await page.locator('.menu[data-menu="flow_root_config"]').waitFor();
});
