import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { promisify } from 'node:util';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { call, control, start } from './helpers.mjs';

describe('update server', () => {
  let svc;
  let dir;
  before(async () => {
    dir = await mkdtemp(join(tmpdir(), 'dev-service-test-'));
    // Stands in for the signing tool with its calling convention: KEY INPUT OUTPUT PRODUCT VERSION.
    const signer = join(dir, 'sign.mjs');
    await writeFile(
      signer,
      `#!/usr/bin/env node
import { readFileSync, writeFileSync } from 'node:fs';
const [key, input, output, product, version] = process.argv.slice(2);
if (readFileSync(key, 'utf8') !== 'PRIVATE') { console.error('bad key'); process.exit(3); }
writeFileSync(output, Buffer.concat([readFileSync(input), Buffer.from('|signed ' + product + ' ' + version)]));
`,
    );
    await chmod(signer, 0o755);
    await writeFile(join(dir, 'key.pem'), 'PRIVATE');
    await writeFile(join(dir, 'wrong.pem'), 'OTHER');
    await writeFile(join(dir, 'new.exe'), 'new executable');
    svc = await start({ signer, signingKey: join(dir, 'key.pem') });
  });
  after(async () => {
    await svc.close();
    await rm(dir, { recursive: true, force: true });
  });
  beforeEach(() => control(svc, 'POST', 'reset'));

  const manifest = async () => (await fetch(svc.urls.update)).json();

  test('the manifest names the current version by default', async () => {
    const m = await manifest();
    assert.deepEqual(Object.keys(m), ['ludora']);
    assert.equal(m.ludora.TevrinLudora.version, '2.2.0');
    assert.match(m.ludora.TevrinLudora.url, /^http:\/\/127\.0\.0\.1:\d+\//);
  });

  test('a staged release is signed and served at the manifest url until withdrawn', async () => {
    const staged = await control(svc, 'POST', 'release', { version: '2.3.0', file: join(dir, 'new.exe') });
    assert.equal(staged.http, 200, JSON.stringify(staged.json));
    const entry = (await manifest()).ludora.TevrinLudora;
    assert.equal(entry.version, '2.3.0');
    assert.ok(entry.url.endsWith('/TevrinLudora2.3.0.exe'));
    const res = await fetch(entry.url);
    assert.equal(res.status, 200);
    assert.equal(await res.text(), 'new executable|signed TevrinLudora 2.3.0');

    await control(svc, 'DELETE', 'release');
    assert.equal((await manifest()).ludora.TevrinLudora.version, '2.2.0');
    assert.equal((await fetch(entry.url)).status, 404);
  });

  test('a release can be signed as another version or product than announced', async () => {
    const staged = await control(svc, 'POST', 'release', { version: '2.3.0', file: join(dir, 'new.exe'), signedVersion: '2.1.0' });
    assert.equal(staged.http, 200, JSON.stringify(staged.json));
    assert.equal(staged.json.signedVersion, '2.1.0');
    const entry = (await manifest()).ludora.TevrinLudora;
    assert.equal(entry.version, '2.3.0');
    assert.equal(await (await fetch(entry.url)).text(), 'new executable|signed TevrinLudora 2.1.0');

    await control(svc, 'POST', 'release', { version: '2.4.0', file: join(dir, 'new.exe'), signedProduct: 'OtherGame' });
    assert.equal(await (await fetch((await manifest()).ludora.TevrinLudora.url)).text(), 'new executable|signed OtherGame 2.4.0');
    const empty = await control(svc, 'POST', 'release', { version: '2.5.0', file: join(dir, 'new.exe'), signedVersion: '' });
    assert.equal(empty.http, 400);
    assert.match(empty.json.error, /signedVersion/);
  });

  test('a release can be served unsigned, and signing failures are reported', async () => {
    await control(svc, 'POST', 'release', { version: '2.4.0', file: join(dir, 'new.exe'), sign: false });
    assert.equal(await (await fetch((await manifest()).ludora.TevrinLudora.url)).text(), 'new executable');

    const missing = await control(svc, 'POST', 'release', { version: '2.5.0', file: join(dir, 'absent.exe') });
    assert.equal(missing.http, 400);
    const badKey = await start({ signer: join(dir, 'sign.mjs'), signingKey: join(dir, 'wrong.pem') });
    const noSigner = await start();
    try {
      const r1 = await control(badKey, 'POST', 'release', { version: '2.5.0', file: join(dir, 'new.exe') });
      assert.equal(r1.http, 400);
      assert.match(r1.json.error, /bad key/);
      const r2 = await control(noSigner, 'POST', 'release', { version: '2.5.0', file: join(dir, 'new.exe') });
      assert.match(r2.json.error, /no signing tool/);
      assert.equal((await (await fetch(badKey.urls.update)).json()).ludora.TevrinLudora.version, '2.2.0');
    } finally {
      await badKey.close();
      await noSigner.close();
    }
  });

  const realSigner = process.env.DEV_SERVICE_SIGNER;
  const realKey = process.env.DEV_SERVICE_SIGNING_KEY;
  const haveRealSigner = Boolean(realSigner && realKey && existsSync(realSigner) && existsSync(realKey));
  test("a release signed by the build's signing tool is served as the tool wrote it", { skip: !haveRealSigner && 'no signing tool built' }, async () => {
    const real = await start({ signer: realSigner, signingKey: realKey });
    try {
      const staged = await control(real, 'POST', 'release', { version: '2.3.0', file: join(dir, 'new.exe') });
      assert.equal(staged.http, 200, JSON.stringify(staged.json));
      const served = Buffer.from(await (await fetch((await (await fetch(real.urls.update)).json()).ludora.TevrinLudora.url)).arrayBuffer());
      // Ed25519 signatures are deterministic: signing again gives the same bytes.
      const again = join(dir, 'again.exe');
      await promisify(execFile)(realSigner, [realKey, join(dir, 'new.exe'), again, 'TevrinLudora', '2.3.0']);
      assert.deepEqual(served, await readFile(again));
      assert.ok(served.length > 'new executable'.length);
      // The trailer names what the release was signed as.
      assert.ok(served.includes(Buffer.from('TevrinLudora2.3.0')));
      assert.equal(served.subarray(served.length - 8).toString(), 'LUDSIG02');
    } finally {
      await real.close();
    }
  });

  test('the manifest can be replaced by any value or text', async () => {
    await control(svc, 'POST', 'manifest', { manifest: { ludora: { TevrinLudora: { version: '2.10.0' } } } });
    assert.deepEqual(await manifest(), { ludora: { TevrinLudora: { version: '2.10.0' } } });
    await control(svc, 'POST', 'manifest', { manifest: '<html>' });
    assert.equal(await (await fetch(svc.urls.update)).text(), '<html>');
  });
});

describe('geolocation service', () => {
  let svc;
  before(async () => {
    svc = await start();
  });
  after(() => svc.close());
  beforeEach(() => control(svc, 'DELETE', 'geo'));

  const lookup = async () => (await fetch(svc.urls.geo)).text();

  test('answers the record with the requester as query', async () => {
    const r = JSON.parse(await lookup());
    assert.equal(r.status, 'success');
    assert.equal(r.regionName, '浙江');
    assert.equal(r.city, '杭州');
    assert.equal(r.query, '127.0.0.1');
    assert.ok(Object.keys(r).length > 4, 'further members beside the four read');
  });

  test('members can be changed or removed, or the body replaced', async () => {
    await control(svc, 'POST', 'geo', { status: 'fail', city: null });
    const r = JSON.parse(await lookup());
    assert.equal(r.status, 'fail');
    assert.ok(!('city' in r));
    await control(svc, 'POST', 'geo', { raw: 'not json' });
    assert.equal(await lookup(), 'not json');
    await control(svc, 'DELETE', 'geo');
    assert.equal(JSON.parse(await lookup()).status, 'success');
  });
});

describe('recording and fault switches', () => {
  let svc;
  before(async () => {
    svc = await start();
  });
  after(() => svc.close());
  beforeEach(() => control(svc, 'POST', 'reset'));

  test('every request is recorded with method, path, query, headers and body', async () => {
    await call(svc, 'POST', '/api/Member/Api/gameWish', { token: 'tok-1', body: { type: '1', name: 'n', req: '' } });
    await call(svc, 'GET', '/api/Member/Api/getUserData?type=balance', { token: 'tok-2' });
    await fetch(svc.urls.update);
    await fetch(svc.urls.geo);
    const all = (await control(svc, 'GET', 'requests')).json;
    assert.deepEqual(
      all.map((e) => `${e.server} ${e.method} ${e.path}`),
      ['member POST /api/Member/Api/gameWish', 'member GET /api/Member/Api/getUserData', 'update GET /ludora/v2/latest.json', 'geo GET /json/'],
    );
    assert.equal(all[0].headers.authorization, 'tok-1');
    assert.deepEqual(JSON.parse(all[0].body), { type: '1', name: 'n', req: '' });
    assert.deepEqual(all[1].query, { type: 'balance' });
    assert.deepEqual(all[3].query, { lang: 'zh-CN' });

    const filtered = (await control(svc, 'GET', 'requests?server=member&method=get')).json;
    assert.deepEqual(
      filtered.map((e) => e.path),
      ['/api/Member/Api/getUserData'],
    );
    assert.deepEqual(
      (await control(svc, 'GET', `requests?since=${all[2].seq}`)).json.map((e) => e.server),
      ['geo'],
    );
    await control(svc, 'DELETE', 'requests');
    assert.deepEqual((await control(svc, 'GET', 'requests')).json, [], 'control requests are not recorded');
  });

  test('refuse closes the connection, malformed answers broken JSON, http-status keeps the body', async () => {
    await control(svc, 'POST', 'faults', { server: 'member', path: '/index/Index/getGameList', mode: 'refuse', times: 1 });
    await assert.rejects(fetch(`${svc.urls.member}/index/Index/getGameList`));
    assert.equal((await call(svc, 'GET', '/index/Index/getGameList')).json.status, 200, 'times 1 is used up');

    await control(svc, 'POST', 'faults', { server: 'member', path: '*', mode: 'malformed' });
    const res = await fetch(`${svc.urls.member}/api/Box/Setup/index`);
    await assert.rejects(res.json());
    await control(svc, 'DELETE', 'faults');

    await control(svc, 'POST', 'faults', { server: 'geo', mode: 'http-status', httpStatus: 503 });
    const geo = await fetch(svc.urls.geo);
    assert.equal(geo.status, 503);
    assert.equal((await geo.json()).status, 'success');
    assert.equal((await call(svc, 'GET', '/index/Index/getGameList')).http, 200, 'other servers are untouched');
  });

  test('trickle sends a download in pieces, whole in the end', async () => {
    const game = (await call(svc, 'GET', '/index/Index/getGameList')).json.data[0];
    const whole = Buffer.from(await (await fetch(game.downs)).arrayBuffer());
    await control(svc, 'POST', 'faults', { path: new URL(game.downs).pathname, mode: 'trickle', chunkBytes: 8192, delayMs: 20 });
    const res = await fetch(game.downs);
    assert.equal(Number(res.headers.get('content-length')), whole.length);
    const pieces = [];
    for await (const piece of res.body) pieces.push(Buffer.from(piece));
    assert.ok(pieces.length >= Math.floor(whole.length / 8192) / 2, `${pieces.length} pieces`);
    assert.deepEqual(Buffer.concat(pieces), whole);
  });

  test('slow holds one answer while others are served', async () => {
    await control(svc, 'POST', 'faults', { server: 'update', mode: 'slow', delayMs: 1500 });
    let slowDone = false;
    const slow = fetch(svc.urls.update).then(async (r) => {
      slowDone = true;
      return r.json();
    });
    const fast = await call(svc, 'GET', '/api/Box/Setup/index');
    assert.equal(fast.json.status, 200);
    assert.equal(slowDone, false);
    assert.equal((await slow).ludora.TevrinLudora.version, '2.2.0');
  });
});

describe('the program', () => {
  const main = fileURLToPath(new URL('../src/main.mjs', import.meta.url));

  function run(args) {
    const child = spawn(process.execPath, [main, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
    });
    child.stderr.on('data', (d) => {
      err += d;
    });
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve({ code, out, err })));
    const ready = new Promise((resolve, reject) => {
      child.stdout.on('data', () => {
        const m = /^ready (\{.*\})$/m.exec(out);
        if (m) resolve(JSON.parse(m[1]));
      });
      exited.then((r) => reject(new Error(`exited ${r.code}: ${r.err}`)));
    });
    ready.catch(() => {});
    return { child, ready, exited };
  }

  test('prints the ready line with its ports, serves, and ends with 0 on SIGTERM', async () => {
    const p = run(['--member-port', '0', '--push-port', '0', '--update-port', '0', '--geo-port', '0', '--login-delay-ms=-1']);
    const ports = await p.ready;
    for (const name of ['member', 'push', 'update', 'geo']) assert.ok(ports[name] > 0, name);
    const ready = await (await fetch(`http://127.0.0.1:${ports.member}/__control/ready`)).json();
    assert.deepEqual(ready, { ready: true, ports });
    const games = await (await fetch(`http://127.0.0.1:${ports.member}/index/Index/getGameList`)).json();
    assert.equal(games.status, 200);
    p.child.kill('SIGTERM');
    assert.equal((await p.exited).code, 0);
  });

  test('refuses bad options', async () => {
    for (const args of [['--push-key', 'short'], ['--member-port', '70000'], ['--order-polls', 'x'], ['--nonsense']]) {
      // later options win, so the bad one comes last
      const r = await run(['--member-port', '0', '--push-port', '0', '--update-port', '0', '--geo-port', '0', ...args]).exited;
      assert.notEqual(r.code, 0, args.join(' '));
      assert.ok(r.err.length > 0);
    }
  });
});
