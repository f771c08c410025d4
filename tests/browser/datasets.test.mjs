// Data sets: one uploaded through the API and changed, opened in the page, compared with the device and
// downloaded with its report; the same file opened offline, edited and saved.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callApi, openBrowser, readValue, startWorkbench, showWorkbench } from './support.mjs';

let server;
let browser;
let page;
let folder;
let file;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'qir-datasets-'));
  server = await startWorkbench();
  browser = await openBrowser();
  page = browser.page;
  const uploaded = await callApi(server.origin, '/api/datasets/upload', { body: {} });
  assert.equal(uploaded.status, 200, JSON.stringify(uploaded.body));
  const dataSet = uploaded.body;
  assert.notEqual(dataSet.values.flow_damping_value.value, 7.5);
  dataSet.values.flow_damping_value.value = 7.5;
  file = join(folder, 'ft-101.json');
  writeFileSync(file, JSON.stringify(dataSet, null, 2));
  await showWorkbench(page, server.url);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test('the page uploads the device configuration and offers it for saving', async () => {
  await page.locator('#open-datasets').click();
  const download = page.waitForEvent('download');
  await page.locator('#dataset-upload').click();
  const saved = await (await download).path();
  const dataSet = JSON.parse(readFileSync(saved, 'utf8'));
  assert.equal(dataSet.format, 'qirhost-dataset');
  assert.equal(typeof dataSet.values.flow_damping_value.value, 'number');
});

test('a data set opened is compared with the device, then downloaded with its report', async () => {
  await page.locator('#dataset-file').setInputFiles(file);
  const difference = page.locator('#compare-result tr').filter({ hasText: 'flow_damping_value' });
  await difference.waitFor();
  assert.match(await difference.textContent(), /7\.50?.*\|?/);
  assert.equal(await page.locator('#compare-result tbody tr:not(.context)').count(), 1);

  // The plan first, as the command line's dry run shows it, and a question naming the device and the count.
  await page.locator('#dataset-download').click();
  await page.locator('#download-plan').filter({ hasText: 'command 34: flow_damping_value = 7.50 s' }).waitFor();
  const question = page.locator('#confirm-dialog #confirm-question');
  await question.filter({ hasText: /^Write 1 value to the device \S+\?$/ }).waitFor();
  await page.locator('#confirm-write').click();
  const written = page.locator('#download-report tr').filter({ hasText: 'flow_damping_value' });
  await written.waitFor();
  assert.match(await written.textContent(), /written|confirmed/);
  assert.equal((await readValue(server.origin, 'flow_damping_value')).raw, 7.5);

  // Opened again, the same file now agrees with the device on every configuration value.
  await page.locator('#dataset-file').setInputFiles([]);
  await page.locator('#dataset-file').setInputFiles(file);
  await page.locator('#compare-equal, #compare-result').first().waitFor();
  assert.equal(await page.locator('#compare-result tbody tr:not(.context)').count(), 0);
  assert.deepEqual(browser.problems, []);
});

test('offline, the data set shows its own tree; edits are held and saved with it', async () => {
  const offline = await startWorkbench(['--offline', file]);
  const second = await browser.context.newPage();
  try {
    await showWorkbench(second, offline.url);
    assert.equal(await second.locator('#tree button').first().getAttribute('data-menu'), 'offline_root_menu');
    assert.match(await second.locator('#identity-line').textContent(), /ft-101\.json/);
    await second.locator('#tree button[data-menu="flow_root_analog_output"]').click();
    const input = second.locator('#value-flow_damping_value');
    assert.equal(Number(await input.inputValue()), 7.5);
    await input.fill('12.5');
    await second.locator('#send').click();
    await second.locator('.row[data-name="flow_damping_value"] .result').filter({ hasText: /\S/ }).waitFor();
    const download = second.waitForEvent('download');
    await second.locator('#save').click();
    const saved = JSON.parse(readFileSync(await (await download).path(), 'utf8'));
    assert.equal(saved.values.flow_damping_value.value, 12.5);
  } finally {
    await second.close();
    await offline.stop();
  }
});
