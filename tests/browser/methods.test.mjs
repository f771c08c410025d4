// The loop test through its dialog: the warning acknowledged, a fixed current chosen, then aborted with
// the Abort button and once with Escape; afterwards the loop current is back to normal, and the status
// display and the audit trail show what happened.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { callApi, workbenchInBrowser, showWorkbench } from './support.mjs';

let workbench;
let server;
let browser;
let page;

before(async () => {
  workbench = await workbenchInBrowser();
  ({ server, browser, page } = workbench);
});

after(async () => {
  await workbench?.close();
});

const dialog = () => page.locator('#method-dialog');
const prompt = () => page.locator('#method-prompt');

async function startLoopTest() {
  await page.locator('#method-name').fill('loop_test');
  await page.locator('#method-name').press('Enter');
  await dialog().waitFor({ state: 'visible' });
}

// The device's status bytes as the status display reads them: device_status 0x08 is a fixed loop current.
async function loopCurrentFixed() {
  const { status, body } = await callApi(server.origin, '/api/status?lang=en');
  assert.equal(status, 200, JSON.stringify(body));
  const deviceStatus = body.status.find((byte) => byte.variable === 'device_status');
  return (deviceStatus.value & 0x08) !== 0;
}

test('the loop test fixes the current and its abort returns the loop to normal', async () => {
  assert.equal(await loopCurrentFixed(), false);
  await startLoopTest();
  await prompt().filter({ hasText: /Loop should be removed from automatic control/i }).waitFor();
  await prompt().getByRole('button', { name: 'OK' }).click();

  const options = prompt().locator('button.answer');
  await options.first().waitFor();
  assert.deepEqual(await options.allTextContents(), ['4mA', '20mA', 'Other', 'End']);
  await options.first().click();

  await prompt().filter({ hasText: /fixed at 4[.,]?0* mA/ }).waitFor();
  // While the run holds the device, a script is told so at once.
  assert.equal((await callApi(server.origin, '/api/read', { body: { names: ['flow_damping_value'] } })).status, 409);
  await prompt().getByRole('button', { name: 'OK' }).click();
  await options.first().waitFor();

  await page.locator('#method-abort').click();
  await dialog().waitFor({ state: 'hidden' });
  await page.locator('#notice').filter({ hasText: /aborted/ }).waitFor();
  assert.equal(await loopCurrentFixed(), false);
  assert.equal((await callApi(server.origin, '/api/methods/current')).body.run, null);
});

test('a current typed in is checked: a refused answer is shown, a fitting one fixes the loop', async () => {
  await startLoopTest();
  await prompt().getByRole('button', { name: 'OK' }).click();
  await prompt().locator('button.answer', { hasText: 'Other' }).click();
  const value = page.locator('#method-value');
  await value.waitFor();
  assert.match(await prompt().textContent(), /mA/);
  await value.fill('abc');
  await value.press('Enter');
  await prompt().locator('.refusal').waitFor();
  await page.locator('#method-value').fill('12');
  await page.locator('#method-value').press('Enter');
  await prompt().filter({ hasText: /fixed at 12[.,]?0* mA/ }).waitFor();
  await page.locator('#method-abort').click();
  await dialog().waitFor({ state: 'hidden' });
  assert.equal(await loopCurrentFixed(), false);
});

// The commands the run sends, as the page's own event stream tells them.
async function watchSends() {
  await page.evaluate(() => {
    window.sentByRun = [];
    window.sendWatch?.close();
    window.sendWatch = new EventSource('/api/events');
    window.sendWatch.addEventListener('method', (message) => {
      const data = JSON.parse(message.data);
      if (data.kind === 'event' && data.event.event === 'send') window.sentByRun.push(data.event.command);
    });
  });
}

test('the current asked for shows the range the output can give, and 25 mA is refused before anything is sent', async () => {
  await watchSends();
  await startLoopTest();
  await prompt().getByRole('button', { name: 'OK' }).click();
  await prompt().locator('button.answer', { hasText: 'Other' }).click();
  const value = page.locator('#method-value');
  await value.waitFor();
  // The terminal's words for the same prompt: "AO1 [...] (a number from 3.8 to 20.5 mA; ...)".
  assert.equal(await prompt().locator('#method-value-hint').textContent(), 'a number from 3.8 to 20.5 mA');
  assert.equal(await value.getAttribute('aria-describedby'), 'method-value-hint');
  await value.fill('25');
  await value.press('Enter');
  await prompt().locator('.refusal').filter({ hasText: '25 is out of range: 3.8 to 20.5 mA' }).waitFor();
  // Asked again, and the device has been sent nothing; the current that fits is the first thing sent.
  assert.deepEqual(await page.evaluate(() => window.sentByRun), []);
  await page.locator('#method-value').fill('12');
  await page.locator('#method-value').press('Enter');
  await prompt().filter({ hasText: /fixed at 12[.,]?0* mA/ }).waitFor();
  assert.deepEqual(await page.evaluate(() => window.sentByRun), [40]);
  await page.evaluate(() => window.sendWatch.close());
  await page.locator('#method-abort').click();
  await dialog().waitFor({ state: 'hidden' });
  assert.equal(await loopCurrentFixed(), false);
});

test('the status panel shows the verdict and the audit trail the runs', async () => {
  await page.locator('#open-status').click();
  await page.locator('#status-panel .verdict').filter({ hasText: /\S/ }).waitFor();
  assert.ok(await page.locator('#status-panel td').filter({ hasText: 'device_status' }).count());
  await page.locator('#open-audit').click();
  await page.locator('#audit-panel td').filter({ hasText: 'loop_test' }).first().waitFor();
});

test('Escape in the dialog ends the run through its abort methods', async () => {
  await startLoopTest();
  await prompt().getByRole('button', { name: 'OK' }).waitFor();
  await page.keyboard.press('Escape');
  await dialog().waitFor({ state: 'hidden' });
  await page.locator('#notice').filter({ hasText: /aborted/ }).waitFor();
  assert.equal(await loopCurrentFixed(), false);
  assert.deepEqual(browser.problems, []);
});

test('a pause shows its text and a bar filling while the server waits it out', async () => {
  await page.locator('#method-name').fill('flow_master_reset');
  await page.locator('#method-name').press('Enter');
  await prompt().filter({ hasText: /About to reset the slave device/ }).waitFor();
  await prompt().getByRole('button', { name: 'OK' }).click();
  await prompt().filter({ hasText: 'Reset in progress, please wait' }).waitFor();
  const bar = prompt().locator('progress');
  assert.equal(await bar.getAttribute('max'), '3');
  await page.waitForFunction(() => document.querySelector('#method-prompt progress')?.value > 0);
  // Nothing to answer: the run goes on by itself once the pause is over.
  await prompt().filter({ hasText: 'Master Reset OK' }).waitFor({ timeout: 10000 });
  await prompt().getByRole('button', { name: 'OK' }).click();
  await dialog().waitFor({ state: 'hidden' });
  assert.deepEqual(browser.problems, []);
});

// Last: it closes every page.
test('closing the page while the loop current is fixed returns the loop to normal', async () => {
  const second = await browser.context.newPage();
  await showWorkbench(second, server.url);
  await second.locator('#method-name').fill('loop_test');
  await second.locator('#method-name').press('Enter');
  await second.locator('#method-prompt').getByRole('button', { name: 'OK' }).click();
  await second.locator('#method-prompt button.answer').first().click();
  await second.locator('#method-prompt').filter({ hasText: /fixed at 4/ }).waitFor();
  await second.close();
  await page.close();
  const ended = Date.now() + 10000;
  while ((await callApi(server.origin, '/api/methods/current')).body.run !== null) {
    assert.ok(Date.now() < ended, 'the run did not end when its pages closed');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(await loopCurrentFixed(), false);
});
