// The page live and honest: the header's values change as the server reads them, No Refresh stops that and
// says so, a fixed loop current is "Check function" at once, a device that goes away is said ("link lost
// since"), greyed and found again when it is back on the same port, a read again that fails is an error, and
// an editable row follows the device in place unless an edit is pending there.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { after, test } from 'node:test';
import { callApi, keepFigure, openBrowser, showWorkbench, startWorkbench, workbenchInBrowser } from './support.mjs';

const ended = [];
after(async () => {
  for (const end of ended.reverse()) await end().catch(() => {});
});

const liveValue = (page, name) => page.locator(`#live-values [data-name="${name}"]`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// `qirhost serve` on `port` (0: a free one); answers {url, port, stop()}.
async function serveDevice(port = 0) {
  const child = spawn(process.env.QIRHOST, ['serve', '--hart-ip', `127.0.0.1:${port}`, '--duration', '60'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let said = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`qirhost serve said nothing within 10 s: ${said}`)), 10000);
    const listen = (chunk) => {
      said += chunk;
      const found = /hart-ip:\/\/\S+/.exec(said);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`qirhost serve ended with ${code}: ${said}`));
    });
  });
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const gone = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGKILL');
    await gone;
  };
  return { url, port: Number(new URL(url.replace('hart-ip', 'http')).port), stop };
}

test('the header shows the header menu and live values that change as they are read', async () => {
  const workbench = await workbenchInBrowser({ args: ['--refresh', '0.3'], shown: false });
  ended.push(() => workbench.close());
  const { page } = workbench;
  // The first values in a browser already running, counted by the page from its opening.
  await page.goto('about:blank');
  await showWorkbench(page, workbench.server.url);
  const first = await page.evaluate(() => window.qirFirstValues);

  assert.deepEqual(
    await page.locator('#live-values > div').evaluateAll((items) => items.map((item) => item.dataset.name)),
    ['flow_value', 'flow_analog_value', 'flow_percent_range', 'flow_totalisator'],
  );
  assert.match(await liveValue(page, 'flow_analog_value').textContent(), /\d.*mA/);
  assert.match(await liveValue(page, 'flow_percent_range').textContent(), /\d.*%/);
  assert.match(await page.locator('#header-values').textContent(), /Device status/);
  assert.match(await page.locator('#refresh-state').textContent(), /every 0\.3 s/);
  assert.match(await liveValue(page, 'flow_value').getAttribute('title'), /read at \d\d:\d\d:\d\d/);
  // A menu's values say it too.
  assert.match(await page.locator('#view .row[data-name="flow_value"]').first().getAttribute('title'), /read at \d\d:\d\d:\d\d/);

  const before = await liveValue(page, 'flow_value').locator('.value').textContent();
  await page.waitForFunction(
    (shown) => document.querySelector('#live-values [data-name="flow_value"] .value').textContent !== shown,
    before,
    { timeout: 5000 },
  );
  await page.waitForFunction(() => window.qirLiveLatency.length >= 5, null, { timeout: 5000 });
  const latencies = await page.evaluate(() => [...window.qirLiveLatency]);
  keepFigure(
    'live value from its reply to the page',
    `median ${median(latencies).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms over ${latencies.length} reads`,
  );
  keepFigure('first values on the page in a running browser', `${Math.round(first)} ms from opening it`);
  assert.deepEqual(workbench.browser.problems, []);

  // No Refresh, set in the connection menu, stops the reading, and the page says so.
  await page.locator('#standard button[data-entry="connection"]').click();
  await page.locator('#value-__QIR__DynAvailTime').selectOption('0');
  await page.locator('#send').click();
  await page.locator('#refresh-state').filter({ hasText: 'No Refresh' }).waitFor();
  const stopped = await page.evaluate(() => window.qirLiveLatency.length);
  const shown = await liveValue(page, 'flow_value').locator('.value').textContent();
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.qirLiveLatency.length), stopped);
  assert.equal(await liveValue(page, 'flow_value').locator('.value').textContent(), shown);
  assert.equal((await callApi(workbench.server.origin, '/api/identity')).body.refresh.dynamic, 0);
});

test('a fixed loop current is "Check function" at once, from the method\'s own replies', async () => {
  const workbench = await workbenchInBrowser();
  ended.push(() => workbench.close());
  const { page } = workbench;
  const prompt = page.locator('#method-prompt');
  assert.equal(await page.locator('#verdict').textContent(), 'OK');
  await page.locator('#method-name').fill('loop_test');
  await page.locator('#method-name').press('Enter');
  await prompt.getByRole('button', { name: 'OK' }).click();
  await prompt.locator('button.answer', { hasText: '20mA' }).click();
  await prompt.filter({ hasText: /fixed at 20/ }).waitFor();
  // While the run still holds the device and asks its next question.
  await page.locator('#verdict').filter({ hasText: 'Check function' }).waitFor({ timeout: 2000 });
  const status = await callApi(workbench.server.origin, '/api/status');
  assert.equal(status.status, 200);
  assert.equal(status.body.verdict, 'Check function');
  await page.keyboard.press('Escape');
  await page.locator('#method-dialog').waitFor({ state: 'hidden', timeout: 10000 });
  await page.locator('#verdict').filter({ hasText: 'OK' }).waitFor();
  assert.deepEqual(workbench.browser.problems, []);
});

// A served device, a workbench on it refreshing every 0.3 s and a browser showing it, ended with the file.
async function servedWorkbench() {
  const device = await serveDevice();
  ended.push(() => device.stop());
  const server = await startWorkbench(['--device', device.url, '--refresh', '0.3']);
  ended.push(() => server.stop());
  const browser = await openBrowser();
  ended.push(() => browser.close());
  await showWorkbench(browser.page, server.url);
  return { device, server, browser, page: browser.page };
}

test('a device that goes away is said, greyed and tried again until it is back', async () => {
  let { device, server, browser, page } = await servedWorkbench();
  await page.waitForFunction(() => window.qirLiveLatency.length >= 1, null, { timeout: 5000 });

  await device.stop();
  const banner = page.locator('#link-lost');
  await banner.filter({ hasText: /Link lost since \d\d:\d\d:\d\d/ }).waitFor({ timeout: 5000 });
  assert.match(await banner.textContent(), /connection refused/);
  assert.ok(await page.evaluate(() => document.body.classList.contains('link-lost')));
  // Greyed as the page's muted texts are.
  const muted = await page.locator('#identity p').evaluate((line) => getComputedStyle(line).color);
  assert.equal(await liveValue(page, 'flow_value').locator('dd').evaluate((dd) => getComputedStyle(dd).color), muted);

  // A read again is an error, never the old values as fresh: the menu stays, greyed.
  await page.locator('#read-again').click();
  await page.locator('#notice.error').filter({ hasText: /not read: .*connection refused/ }).waitFor();
  assert.equal(await page.locator('#view .menu[data-menu="root_menu"]').count(), 1);
  const again = await callApi(server.origin, '/api/menus/root_menu?fresh=1');
  assert.equal(again.status, 502);

  // The device is back on the same port: the page finds it by itself.
  device = await serveDevice(device.port);
  ended.push(() => device.stop());
  await banner.waitFor({ state: 'hidden', timeout: 5000 });
  await page.locator('#notice').filter({ hasText: /Link back at \d\d:\d\d:\d\d/ }).waitFor();
  assert.ok(!(await page.evaluate(() => document.body.classList.contains('link-lost'))));
  const count = await page.evaluate(() => window.qirLiveLatency.length);
  await page.waitForFunction((seen) => window.qirLiveLatency.length > seen, count, { timeout: 5000 });
  assert.deepEqual(browser.problems.filter((problem) => !/status of 50[24]/.test(problem)), []);
});

test('a read the device does not answer is a 504 the page says, with the link lost', async () => {
  // The simulated device never answers command 48, which the status display reads.
  const workbench = await workbenchInBrowser({ args: ['--sim-silent', '48'] });
  ended.push(() => workbench.close());
  const { page } = workbench;
  await page.locator('#open-status').click();
  await page.locator('#view .error').filter({ hasText: /not read: no answer .* command 48/ }).waitFor();
  await page.locator('#link-lost').filter({ hasText: /Link lost since/ }).waitFor();
  assert.equal((await callApi(workbench.server.origin, '/api/status')).status, 504);
});

test('an editable row follows the device in place, and keeps a pending edit with the device\'s value beside it', async () => {
  const { device, browser, page } = await servedWorkbench();
  await page.locator('#tree button[data-menu="flow_root_prozess_paras"]').click();
  const row = page.locator('#view .menu[data-menu="flow_root_prozess_paras"] .row[data-name="empty_pipe_control"]');
  const select = row.locator('select');
  // Another client on the same device, as a second engineer would.
  const write = (text) => {
    const run = spawnSync(process.env.QIRHOST, ['write', '--device', device.url, '--no-audit', `empty_pipe_control=${text}`], {
      encoding: 'utf8',
    });
    assert.equal(run.status, 0, run.stderr);
  };
  assert.equal(await select.inputValue(), '0');
  // Marked, so that a row drawn anew would show.
  await row.evaluate((element) => (element.dataset.kept = 'yes'));

  write('On');
  await page.waitForFunction(
    () => document.querySelector('#view .row[data-name="empty_pipe_control"] select')?.value === '1',
    null,
    { timeout: 5000 },
  );
  assert.equal(await row.getAttribute('data-kept'), 'yes');
  assert.equal(await row.locator('.device-value').count(), 0);

  // The engineer's edit, not sent: the device's next value goes beside it.
  await select.selectOption('3');
  write('Off');
  await row.locator('.device-value').filter({ hasText: /^device: Off/ }).waitFor({ timeout: 5000 });
  assert.equal(await select.inputValue(), '3');
  assert.ok(await row.evaluate((element) => element.classList.contains('changed')));
  assert.equal(await row.getAttribute('data-kept'), 'yes');
  // Taking the edit back: the row is the device's again.
  await select.selectOption('0');
  assert.equal(await row.locator('.device-value').count(), 0);
  assert.ok(!(await row.evaluate((element) => element.classList.contains('changed'))));
  assert.deepEqual(browser.problems, []);
});
