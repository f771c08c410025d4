// Nothing written without the engineer seeing it: the download's plan and question, a range's question with
// the loop warning, whose refusal it was, why a value is greyed and what an edit makes valid before Send,
// the methods and menus offered, Print as the report, the way to the values by keyboard, charts that break
// at gaps, and a data set offline named by its device with no method offered.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callApi, readValue, showWorkbench, startWorkbench, workbenchInBrowser } from './support.mjs';

let workbench;
let server;
let browser;
let page;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'qir-review-'));
  // The device refuses the first damping write it is sent (response code 16, access restricted).
  workbench = await workbenchInBrowser({ args: ['--sim-reply', '34=16'] });
  ({ server, browser, page } = workbench);
});

after(async () => {
  await workbench?.close();
  rmSync(folder, { recursive: true, force: true });
});

const row = (name) => page.locator(`#view .menu > .row[data-name="${name}"]`);

async function openMenu(name) {
  await page.locator(`#tree button[data-menu="${name}"]`).click();
  await page.locator(`.menu[data-menu="${name}"]`).waitFor();
}

test('a refusal by the device reads as the device\'s, and the row shows the device\'s value again', async () => {
  await openMenu('flow_root_analog_output');
  const kept = (await readValue(server.origin, 'flow_damping_value')).raw;
  const wanted = kept === 4 ? 5 : 4;
  await page.locator('#value-flow_damping_value').fill(String(wanted));
  await page.locator('#send').click();
  await row('flow_damping_value').locator('.result').filter({ hasText: /^refused by the device: command 34/ }).waitFor();
  assert.ok(!(await row('flow_damping_value').evaluate((r) => r.classList.contains('changed'))));
  await page.waitForFunction((value) => Number(document.getElementById('value-flow_damping_value').value) === value, kept);
  assert.equal((await readValue(server.origin, 'flow_damping_value')).raw, kept);
});

test('a range asks once, naming the device and the loop; Cancel sends nothing, Write sends it', async () => {
  const kept = (await readValue(server.origin, 'flow_range1_value')).raw;
  const wanted = kept === 60 ? 65 : 60;
  await page.locator('#value-flow_range1_value').fill(String(wanted));
  await page.locator('#send').click();
  const question = page.locator('#confirm-question');
  await question.filter({ hasText: /^Write 1 value to the device \S+\?$/ }).waitFor();
  assert.match(await page.locator('#confirm-loop').textContent(), /^The loop current may change \(Range 1\)/);
  assert.match(await page.locator('#confirm-plan').textContent(), new RegExp(`Range 1: ${wanted}`));
  // The safe answer holds the keyboard.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'confirm-cancel');
  await page.locator('#confirm-cancel').click();
  await page.locator('#notice').filter({ hasText: 'Nothing was written' }).waitFor();
  assert.equal((await readValue(server.origin, 'flow_range1_value')).raw, kept);

  await page.locator('#send').click();
  await page.locator('#confirm-write').click();
  await row('flow_range1_value').locator('.result.confirmed').waitFor();
  assert.ok(!(await page.locator('#confirm-dialog').evaluate((d) => d.open)));
  assert.equal((await readValue(server.origin, 'flow_range1_value')).raw, wanted);
});

test('a simulated current asks first with the loop warning; Cancel leaves the output measuring', async () => {
  const simulation = page.locator('#value-analog_simulation_select');
  await simulation.selectOption({ label: '20 mA' });
  await page.locator('#send').click();
  await page.locator('#confirm-question').filter({ hasText: /^Write 1 value to the device \S+\?$/ }).waitFor();
  assert.match(await page.locator('#confirm-loop').textContent(), /^The loop current may change \(Analog Sim\)/);
  await page.locator('#confirm-cancel').click();
  await page.locator('#notice').filter({ hasText: 'Nothing was written' }).waitFor();
  assert.equal((await readValue(server.origin, 'analog_simulation_select')).raw, 0);
  await simulation.selectOption({ label: 'Off' });
  await page.waitForFunction(() => !document.querySelector('#view .row.changed'));
});

test('a greyed value says why, and an edit that makes it valid takes effect before Send', async () => {
  const range2 = row('flow_range2_value');
  await range2.locator('.validity').filter({ hasText: 'valid when Dual Range is On' }).waitFor();
  assert.ok(await page.locator('#value-flow_range2_value').isDisabled());
  await page.locator('#value-flow_range_switch').selectOption({ label: 'On' });
  await page.locator('#value-flow_range2_value:not([disabled])').waitFor();
  // Nothing was sent: the device, and the host's copy of it, still hold Dual Range Off.
  assert.equal((await readValue(server.origin, 'flow_range2_value')).valid, false);
  await page.locator('#value-flow_range_switch').selectOption({ label: 'Off' });
  await page.locator('#value-flow_range2_value[disabled]').waitFor();
  assert.ok(await page.locator('#send').isDisabled());
});

test('the page offers the methods the menus offer, the loop test and leaving a fixed current', async () => {
  const offered = await page.locator('#methods button').evaluateAll((buttons) => buttons.map((b) => b.dataset.method));
  assert.deepEqual(offered.sort(), [
    '__QIR__ResetCCFMethod', 'dac_trim', 'flow_master_reset', 'leave_fixed_current_mode', 'loop_test',
    'reset_batch_cycle_method', 'reset_totalizer_method',
  ]);
  // Every method is still listed by the API, and reachable by name.
  const { body } = await callApi(server.origin, '/api/menus');
  assert.equal(body.methods.length, 13);
  assert.equal(body.methods.find((m) => m.name === 'return_to_normal').offered, false);
});

test('the tree offers Diagnosis, Lock and Reset, and the status line links to Diagnosis', async () => {
  for (const menu of ['menu_Diagnosis', 'menu_Lock', 'menu_Reset']) {
    assert.equal(await page.locator(`#tree button[data-menu="${menu}"]`).count(), 1, menu);
  }
  await page.locator('#header-diagnosis').click();
  await page.locator('.menu[data-menu="menu_Diagnosis"]').waitFor();
});

test('Print opens the configuration report', async () => {
  const opened = browser.context.waitForEvent('page');
  await page.locator('#standard button[data-entry="print"]').click();
  const report = await opened;
  await report.waitForLoadState();
  assert.match(await report.title(), /^Configuration report /);
  assert.ok(await report.locator('text=Range 1').count());
  assert.equal(await report.locator('input, textarea, select').count(), 0);
  await report.close();
});

test('a skip link and the Tab order reach the values first', async () => {
  await showWorkbench(page, server.url);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'skip-link');
  await page.keyboard.press('Enter');
  assert.ok(await page.evaluate(() => document.getElementById('view').contains(document.activeElement)));
  // Without it the values still come before the menus: within the first few stops.
  await page.locator('#skip-link').focus();
  let stops = 0;
  while (!(await page.evaluate(() => Boolean(document.activeElement.closest('#view .row'))))) {
    assert.ok(++stops < 6, `Tab stop ${stops}: ${await page.evaluate(() => document.activeElement.outerHTML.slice(0, 80))}`);
    await page.keyboard.press('Tab');
  }
});

test('the charts break the line where samples are missing', async () => {
  const drawn = await page.evaluate(async () => {
    const { drawChart, runs } = await import('/chart.js');
    const start = Date.UTC(2027, 0, 1);
    // A sample a second, then nothing for 13 minutes, then a sample a second again.
    const points = [0, 1, 2, 3, 783, 784, 785].map((s) => [start + s * 1000, s < 100 ? 1 : 2]);
    const canvas = document.createElement('canvas');
    canvas.style.cssText = 'width:600px;height:200px';
    document.body.append(canvas);
    drawChart(canvas, [{ label: 'flow', unit: '', points }]);
    // Where the gap is, halfway along the time axis, no line is drawn.
    const g = canvas.getContext('2d');
    const ratio = window.devicePixelRatio || 1;
    const column = g.getImageData(Math.round(((70 + 590) / 2) * ratio), 0, 1, canvas.height).data;
    let inked = 0;
    for (let at = 0; at < column.length; at += 4) if (column[at + 3] > 0 && column[at + 2] > 120 && column[at] < 80) inked++;
    canvas.remove();
    return { runs: runs(points).map((run) => run.length), inked, nulls: runs([[0, 1], [1000, null], [2000, 3]]).length };
  });
  assert.deepEqual(drawn.runs, [4, 3]);
  assert.equal(drawn.inked, 0);
  assert.equal(drawn.nulls, 2);
});

test('a download shows its plan and asks, naming the device, the count and the loop; Cancel writes nothing', async () => {
  const uploaded = await callApi(server.origin, '/api/datasets/upload', { body: {} });
  const dataSet = uploaded.body;
  const kept = dataSet.values.flow_range1_value.value;
  dataSet.values.flow_range1_value.value = kept + 5;
  const file = join(folder, 'ft.json');
  writeFileSync(file, JSON.stringify(dataSet));
  await page.locator('#open-datasets').click();
  await page.locator('#dataset-file').setInputFiles(file);
  await page.locator('#compare-result').waitFor();
  await page.locator('#dataset-download').click();
  const plan = page.locator('#download-plan');
  await plan.filter({ hasText: /^plan for the device on sim: 1 command, 1 value \(nothing sent\)/ }).waitFor();
  assert.match(await plan.textContent(), new RegExp(`command 145: flow_range1_value = ${kept + 5}`));
  await page.locator('#confirm-question').filter({ hasText: /^Write 1 value to the device \S+\?$/ }).waitFor();
  assert.match(await page.locator('#confirm-loop').textContent(), /Range 1/);
  await page.keyboard.press('Escape');
  await page.locator('#download-cancelled').filter({ hasText: 'Nothing was written' }).waitFor();
  assert.equal((await readValue(server.origin, 'flow_range1_value')).raw, kept);
  assert.equal(await page.locator('#download-report').count(), 0);
  assert.deepEqual(browser.problems, []);
});

test('offline, the header names the data set\'s device and no method is offered', async () => {
  const file = join(folder, 'ft.json');
  const offline = await startWorkbench(['--offline', file]);
  const second = await browser.context.newPage();
  try {
    await showWorkbench(second, offline.url);
    assert.match(await second.locator('#device-name').textContent(), /TAVENO-71/);
    assert.match(await second.locator('#identity-line').textContent(), /universal 5/);
    assert.ok(await second.locator('#methods').isHidden());
    assert.ok(await second.locator('#method-launch').isHidden());
    assert.equal(await second.locator('#header-diagnosis').count(), 0);
  } finally {
    await second.close();
    await offline.stop();
  }
});

test('offline, a data set that holds no write protection leaves the field out of the header', async () => {
  const file = join(folder, 'new.json');
  const made = spawnSync(process.env.QIRHOST, ['offline', 'new', '-o', file], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  assert.equal(JSON.parse(readFileSync(file, 'utf8')).values.write_protect, undefined);
  const offline = await startWorkbench(['--offline', file]);
  const second = await browser.context.newPage();
  try {
    await showWorkbench(second, offline.url);
    assert.ok(await second.locator('#write-protect').isHidden());
    assert.doesNotMatch(await second.locator('#header').textContent(), /Write protection/);
  } finally {
    await second.close();
    await offline.stop();
  }
  // Online the device's own value stays in its place.
  assert.match(await page.locator('#write-protect').textContent(), /^Write protection: \S/);
});
