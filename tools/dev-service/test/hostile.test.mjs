// The hostile switch: the lists answer with wrong-typed fields and stray elements, the rest of
// the service stays as it is.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { call, control, start } from './helpers.mjs';

const lists = {
  games: '/index/Index/getGameList',
  carousel: '/api/Box/Carousel/getCarousel',
  notices: '/api/Box/Notice/list',
};
const data = async (svc, path) => (await call(svc, 'GET', path)).json.data;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const wrongKind = (v) => v === null || typeof v === 'object' || typeof v === 'number' || (typeof v === 'string' && v.length >= 40000);

describe('the hostile switch', () => {
  let svc;
  let sane;
  before(async () => {
    svc = await start();
    sane = Object.fromEntries(await Promise.all(Object.entries(lists).map(async ([k, path]) => [k, await data(svc, path)])));
  });
  after(async () => {
    await svc.close();
  });

  test('off by default: every list holds records only, with texts where texts belong', () => {
    for (const list of Object.values(sane)) assert.ok(list.every(isRecord));
    assert.ok(sane.games.every((g) => typeof g.name === 'string' && g.name.length < 100));
  });

  test('on: the same records with every drawn field wrong, the stray elements after them', async () => {
    const set = await control(svc, 'POST', 'settings', { hostile: true });
    assert.equal(set.json.hostile, true);
    const checks = { games: ['name', 'yxms', 'thumbnail', 'otime', 'cdkey'], carousel: ['name', 'img'], notices: ['title', 'time'] };
    for (const [kind, fields] of Object.entries(checks)) {
      const list = await data(svc, lists[kind]);
      const records = list.filter(isRecord);
      assert.equal(records.length, sane[kind].length, kind);
      assert.ok(list.length > records.length, `${kind} carries elements that are no records`);
      for (const field of fields)
        assert.ok(
          records.every((r) => wrongKind(r[field])),
          `${kind}.${field}`,
        );
      // Each record has another wrong value in the same field, so all five kinds appear.
      if (records.length >= 5) assert.equal(new Set(records.map((r) => JSON.stringify(r[fields[0]]).slice(0, 20))).size, 5, kind);
    }
    const games = (await data(svc, lists.games)).filter(isRecord);
    assert.deepEqual(
      games.map((g) => [g.gamelist_id, g.isad]),
      sane.games.map((g) => [g.gamelist_id, g.isad]),
    );
    const config = await data(svc, '/api/Box/Setup/index');
    assert.equal(typeof config.wish_notice, 'number');
    assert.ok(isRecord(config.help));
    assert.ok(Array.isArray(config.dist));
    assert.equal(config.logo, '/uploads/logo.svg');
    // Details stay sane.
    const detail = await call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: String(games[0].gamelist_id) } });
    assert.equal(detail.json.data.name, sane.games[0].name);
  });

  test('kept over a reset, and off again by the settings', async () => {
    await control(svc, 'POST', 'settings', { hostile: true });
    await control(svc, 'POST', 'reset');
    assert.ok((await data(svc, lists.games)).some((g) => !isRecord(g)));
    await control(svc, 'POST', 'settings', { hostile: false });
    assert.deepEqual(
      (await data(svc, lists.games)).map((g) => g.gamelist_id),
      sane.games.map((g) => g.gamelist_id),
    );
  });

  test('the start option switches it on', async () => {
    const hostile = await start({ hostile: true });
    try {
      assert.ok((await data(hostile, lists.carousel)).some((e) => !isRecord(e)));
    } finally {
      await hostile.close();
    }
  });
});
