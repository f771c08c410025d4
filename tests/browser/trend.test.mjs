// The trend panel draws the samples as they arrive; the history shows them again afterwards.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { callApi, keepFigure, workbenchInBrowser } from './support.mjs';

let workbench;
let server;
let browser;
let page;

before(async () => {
  workbench = await workbenchInBrowser();
  ({ server, browser, page } = workbench);
});

after(async () => {
  await callApi(server.origin, '/api/trend/stop', { body: {} }).catch(() => {});
  await workbench?.close();
});

test('the trend draws each sample live, a line per variable with its unit and last value', async () => {
  await page.locator('#standard button[data-entry="observe"]').click();
  await page.locator('#trend-panel').waitFor();
  await page.locator('#trend-interval').fill('0.2');
  await page.locator('#trend-start').click();
  await page.locator('#trend-state').filter({ hasText: 'running' }).waitFor();
  await page.waitForFunction(() => window.qirTrendLatency.length >= 5, null, { timeout: 10000 });

  const latencies = await page.evaluate(() => [...window.qirTrendLatency]);
  const sorted = [...latencies].sort((a, b) => a - b);
  keepFigure(
    'trend sample to drawing',
    `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms over ${sorted.length} samples`,
  );

  const legend = await page.locator('.legend > span').allTextContents();
  assert.equal(legend.length, 3);
  assert.match(legend[0], /\[.+\]: -?\d/);
  // Something is drawn in each variable's colour.
  const coloured = await page.locator('#trend-chart').evaluate((canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 200) seen.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
    return ['11,92,173', '194,65,12', '21,128,61'].filter((colour) => seen.has(colour)).length;
  });
  assert.equal(coloured, 3);

  await page.locator('#trend-stop').click();
  await page.locator('#trend-state').filter({ hasText: 'stopped' }).waitFor();
  assert.equal((await callApi(server.origin, '/api/trend')).body.running, false);
});

test('the history shows the samples taken', async () => {
  await page.locator('#history-show').click();
  await page.locator('#history table tbody tr').first().waitFor();
  assert.ok((await page.locator('#history table tbody tr').count()) >= 5);
  assert.deepEqual(browser.problems, []);
});
