// The workbench asked for a token: scripts without it are refused, with it answered; a foreign site's
// request is refused whatever it carries; the page opened with the token works through its cookie.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { after, before, test } from 'node:test';
import { callApi, openBrowser, startWorkbench } from './support.mjs';

let server;
let token;

before(async () => {
  server = await startWorkbench(['--token']);
  token = new URL(server.url).searchParams.get('token');
});

after(async () => {
  await server?.stop();
});

test('the address printed carries a token', () => {
  assert.match(token ?? '', /^[0-9a-f]{16,}$/i);
});

test('a request without the token is refused; with it answered', async () => {
  assert.equal((await callApi(server.origin, '/api/identity')).status, 401);
  const wrong = await callApi(server.origin, '/api/identity', { headers: { Authorization: 'Bearer 0000' } });
  assert.equal(wrong.status, 401);
  const right = await callApi(server.origin, '/api/identity', { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(right.status, 200);
  assert.equal(right.body.online, true);
});

test('a foreign origin is refused even with the token, and a change must be JSON', async () => {
  const bearer = { Authorization: `Bearer ${token}` };
  const foreign = await callApi(server.origin, '/api/write', {
    body: { values: { flow_damping_value: '3' } },
    headers: { ...bearer, Origin: 'http://evil.example' },
  });
  assert.equal(foreign.status, 403);
  const form = await callApi(server.origin, '/api/write', {
    method: 'POST',
    headers: { ...bearer, 'Content-Type': 'text/plain' },
  });
  assert.equal(form.status, 415);
});

test('a Host header naming another server is refused (DNS rebinding)', async () => {
  const address = new URL(server.origin);
  const status = await new Promise((resolve, reject) => {
    const call = request(
      { host: address.hostname, port: address.port, path: '/api/identity', headers: { Host: 'rebound.example', Authorization: `Bearer ${token}` } },
      (response) => {
        response.resume();
        resolve(response.statusCode);
      },
    );
    call.on('error', reject);
    call.end();
  });
  assert.equal(status, 403);
});

test('the page opened with the token keeps it as a cookie and drops it from the address', async () => {
  const browser = await openBrowser();
  try {
    const { page, context } = browser;
    await page.goto(server.url);
    await page.locator('body[data-ready="true"]').waitFor();
    assert.ok(!page.url().includes('token'));
    const cookies = await context.cookies(server.origin);
    assert.ok(cookies.some((cookie) => cookie.httpOnly && cookie.sameSite === 'Strict' && cookie.value === token));
    assert.match(await page.locator('.row[data-name="flow_value"] output').textContent(), /\d/);
    // Reloaded without the token in the address, the cookie still opens the API.
    await page.reload();
    await page.locator('body[data-ready="true"]').waitFor();
    assert.deepEqual(browser.problems, []);
    // The page's own files come with a policy that allows nothing foreign.
    const policy = (await callApi(server.origin, '/', { headers: { Authorization: `Bearer ${token}` } })).headers.get('content-security-policy');
    assert.match(policy ?? '', /script-src 'self'/);
    assert.doesNotMatch(policy, /unsafe-(inline|eval)/);
  } finally {
    await browser.close();
  }
});
