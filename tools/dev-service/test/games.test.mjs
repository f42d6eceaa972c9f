// The game list's length switch, the details that carry script payloads, the sample programs'
// evidence of a start, and a download cut midway.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { call, control, start } from './helpers.mjs';

const list = async (svc) => (await call(svc, 'GET', '/index/Index/getGameList')).json.data;

describe('the game list length', () => {
  let svc;
  before(async () => {
    svc = await start();
  });
  after(async () => {
    await svc.close();
  });

  test('the sample games alone by default, then as many as asked, the samples first', async () => {
    const samples = await list(svc);
    assert.equal(samples.length, 7);
    for (const count of [20, 2000, 7]) {
      const set = await control(svc, 'POST', 'settings', { games: count });
      assert.equal(set.json.games, count);
      const games = await list(svc);
      assert.equal(games.length, count);
      assert.deepEqual(
        games.slice(0, 7).map((g) => g.gamelist_id),
        samples.map((g) => g.gamelist_id),
      );
      assert.equal(new Set(games.map((g) => g.gamelist_id)).size, count);
      assert.equal(new Set(games.map((g) => g.thumbnail)).size, count);
      assert.ok(
        games.slice(7).every((g) => g.isad === 1),
        'generated games are listed',
      );
    }
  });

  test('a generated game has its details and its download', async () => {
    await control(svc, 'POST', 'settings', { games: 20 });
    const last = (await list(svc)).at(-1);
    const detail = await call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: String(last.gamelist_id) } });
    assert.equal(detail.json.data.name, last.name);
    const res = await fetch(last.downs);
    assert.equal(res.status, 200);
    assert.equal(
      Buffer.from(await res.arrayBuffer())
        .subarray(0, 10)
        .toString(),
      '#!/bin/sh\n',
    );
    await control(svc, 'POST', 'settings', { games: 7 });
  });

  test('a length that is not a whole number is refused', async () => {
    for (const games of [-1, 2.5, 'many']) {
      assert.equal((await control(svc, 'POST', 'settings', { games })).http, 400, String(games));
    }
    await assert.rejects(start({ gameCount: -3 }), /games must be a whole number/);
  });
});

describe('sample content for the interface', () => {
  let svc;
  let dir;
  before(async () => {
    svc = await start();
    dir = mkdtempSync(join(tmpdir(), 'dev-service-games-'));
  });
  after(async () => {
    await svc.close();
    rmSync(dir, { recursive: true, force: true });
  });

  test("the first game's details carry formatting and payloads that would report to /xss/", async () => {
    const { content } = (await call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: '101' } })).json.data;
    for (const kept of ['<strong>', '<table>', '<ol>', `<img src="${svc.urls.member}/uploads/shot-101-1.svg"`]) {
      assert.ok(content.includes(kept), kept);
    }
    const reports = [...content.matchAll(/\/xss\/([a-z-]+)/g)].map((m) => m[1]);
    assert.deepEqual(reports, ['script', 'img-onerror', 'svg-onload', 'javascript-link', 'iframe', 'style-url', 'form', 'details-ontoggle', 'mutation']);
    const other = (await call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: '102' } })).json.data.content;
    assert.ok(!other.includes('/xss/'));
  });

  test('the help text of the site configuration carries formatting and payloads that would report to /xss/help-', async () => {
    const { help } = (await call(svc, 'GET', '/api/Box/Setup/index')).json.data;
    for (const kept of ['<h2>', '<strong>', '<ul>']) assert.ok(help.includes(kept), kept);
    const reports = [...help.matchAll(/\/xss\/([a-z-]+)/g)].map((m) => m[1]);
    assert.deepEqual(
      reports,
      ['script', 'img-onerror', 'svg-onload', 'javascript-link', 'iframe', 'style-url', 'form', 'details-ontoggle', 'mutation'].map((n) => 'help-' + n),
    );
    assert.ok(help.includes(`${svc.urls.member}/xss/help-script`), 'the payloads address this service');
  });

  test('a started sample program leaves a line in started.log beside itself', async () => {
    const game = (await list(svc))[0];
    const folder = join(dir, `A${game.name}`);
    execFileSync('mkdir', ['-p', folder]);
    const program = join(folder, `${game.name}.exe`);
    writeFileSync(program, Buffer.from(await (await fetch(game.downs)).arrayBuffer()));
    chmodSync(program, 0o700);
    assert.ok(!existsSync(join(folder, 'started.log')));
    const out = execFileSync(program, { cwd: tmpdir() }).toString();
    assert.equal(out, `游戏 ${game.name} 已启动\n`);
    execFileSync(program);
    const lines = readFileSync(join(folder, 'started.log'), 'utf8').trim().split('\n');
    assert.equal(lines.length, 2);
    assert.match(lines[0], new RegExp(`^\\d+ ${program}$`));
  });

  test('a trickle with cutAfterBytes drops the connection midway, the next request is whole', async () => {
    const game = (await list(svc))[2]; // 1.5 MiB
    await control(svc, 'POST', 'faults', {
      path: new URL(game.downs).pathname,
      mode: 'trickle',
      chunkBytes: 65536,
      delayMs: 5,
      cutAfterBytes: 196608,
      times: 1,
    });
    const res = await fetch(game.downs);
    const declared = Number(res.headers.get('content-length'));
    assert.equal(declared, 1536 * 1024);
    let received = 0;
    await assert.rejects(async () => {
      for await (const chunk of res.body) received += chunk.length;
    });
    assert.equal(received, 196608);
    const whole = Buffer.from(await (await fetch(game.downs)).arrayBuffer());
    assert.equal(whole.length, declared);
  });
});
