import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { operations } from '../src/member-service.mjs';
import { call, control, login, start } from './helpers.mjs';

// Member record members in the interface's order, with their JSON types.
const MEMBER_RECORD = [
  ['memberlist_id', 'number'],
  ['openid', 'string'],
  ['username', 'string'],
  ['nickname', 'string'],
  ['headimg', 'string'],
  ['mobile', 'string'],
  ['growthval', 'string'],
  ['bal', 'string'],
  ['integral', 'string'],
  ['gbal', 'string'],
  ['gird', 'string'],
  ['gold', 'string'],
  ['isign', 'number'],
  ['etime', 'string'],
  ['ip', 'string'],
  ['login_time', 'number'],
  ['create_time', 'number'],
  ['membervips_id', 'number'],
  ['real_name', 'string'],
  ['sfnum', 'string'],
  ['qq', 'string'],
  ['name', 'string'],
  ['qdhd', 'string'],
  ['vips_name', 'string'],
  ['mark', 'string'],
  ['edu', 'string'],
  ['vips', 'string'],
  ['czed', 'string'],
  ['distuser_id', 'string'],
  ['pts', 'object'],
  ['mycardcount', 'string'],
  ['sjsxccz', 'string'],
  ['xjname', 'string'],
  ['dqbfjd', 'string'],
  ['daylq', 'object'],
  ['yqbdzt', 'string'],
  ['bqd', 'string'],
];

function typeOf(v) {
  return v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v;
}

function hasMembers(value, members, where) {
  assert.equal(typeOf(value), 'object', `${where} is an object`);
  for (const name of members) assert.ok(name in value, `${where} has ${name}`);
}

function listOf(value, members, where) {
  assert.equal(typeOf(value), 'array', `${where} is a list`);
  assert.ok(value.length > 0, `${where} is not empty`);
  value.forEach((v, i) => hasMembers(v, members, `${where}[${i}]`));
}

const GAME = [
  'gamelist_id',
  'name',
  'yxms',
  'gameclass_id',
  'thumbnail',
  'isad',
  'hot',
  'showtime',
  'otime',
  'show_r_tag',
  'tag_r_img',
  'cdkey',
  'bs',
  'content',
  'downs',
  'down',
  'web',
  'payChan',
  'h1name',
  'htype',
  'h2name',
  'zftype',
  'gamezftype',
];
const TOOL = ['tool_id', 'title', 'img', 'time', 'viewcount', 'downcount', 'details', 'down'];

describe('answer forms of the 31 operations', () => {
  let svc;
  let token;
  before(async () => {
    svc = await start();
    token = await login(svc);
  });
  after(() => svc.close());

  // name, method, path, sends the member token, body, check of the answer
  const cases = [
    [
      'get_box_config',
      'GET',
      '/api/Box/Setup/index',
      false,
      null,
      (j) => {
        hasMembers(j.data, ['logo', 'qrcode', 'help', 'wish_notice', 'dist'], 'config');
        hasMembers(j.data.dist, ['type', 'open', 'num'], 'dist');
        assert.equal(j.data.dist.open, '1');
        assert.match(j.data.logo, /^\/uploads\//);
      },
    ],
    [
      'get_carousel_list',
      'GET',
      '/api/Box/Carousel/getCarousel',
      false,
      null,
      (j) => listOf(j.data, ['gamelist_id', 'name', 'yxms', 'gameclass_id', 'img'], 'carousel'),
    ],
    ['get_notice_list', 'GET', '/api/Box/Notice/list', false, null, (j) => listOf(j.data, ['id', 'title', 'time'], 'notices')],
    ['get_notice_detail', 'GET', '/api/Box/Notice/getDetail?id=1', false, null, (j) => hasMembers(j.data, ['id', 'title', 'content', 'time'], 'notice')],
    [
      'get_login_qrcode',
      'GET',
      '/index/Api/getUniaccQrcode?pid=',
      false,
      null,
      (j) => {
        assert.match(j.data.url, /^http:\/\/127\.0\.0\.1:\d+\/uploads\/qr-login-[0-9a-f]+\.svg$/);
        assert.equal(typeof j.data.token, 'string');
      },
    ],
    ['get_login_status', 'POST', '/index/Index/checkAuth', false, { token: 'no-such-ticket' }, null],
    [
      'get_user_info',
      'GET',
      '/api/Member/Api/getUserInfo',
      true,
      null,
      (j) => {
        assert.deepEqual(
          Object.keys(j.data),
          MEMBER_RECORD.map(([k]) => k),
        );
        for (const [k, t] of MEMBER_RECORD) assert.equal(typeOf(j.data[k]), t, k);
        assert.ok(j.data.memberlist_id > 0);
        // The expiry comes as the date text a member is shown, not as Unix seconds.
        assert.match(j.data.etime, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
      },
    ],
    [
      'get_game_list',
      'GET',
      '/index/Index/getGameList',
      false,
      null,
      (j) => {
        listOf(j.data, GAME, 'games');
        const g = j.data;
        assert.ok(g.some((x) => x.isad === 1) && g.some((x) => x.isad !== 1), 'listed and unlisted games');
        assert.ok(g.some((x) => x.hot === 1) && g.some((x) => x.hot === '1') && g.some((x) => x.hot === 0), 'recommended as number and text');
        const now = Date.now() / 1000;
        assert.ok(g.some((x) => x.otime > now) && g.some((x) => x.otime > 0 && x.otime < now), 'opening times past and future');
        assert.ok(g.some((x) => x.cdkey.trim() !== '') && g.some((x) => x.cdkey === ''), 'with and without gift codes');
        assert.ok(
          g.some((x) => x.show_r_tag === 1 && x.tag_r_img === ''),
          'a corner tag without picture',
        );
        assert.ok(
          g.some((x) => x.gameclass_id === ''),
          'a game without tags',
        );
        for (const x of g) assert.match(x.downs, /^http:\/\/127\.0\.0\.1:\d+\/downloads\/games\/.+\.exe$/);
      },
    ],
    ['get_game_gift', 'POST', '/api/Member/Api/getGameGift', true, { gid: '101' }, (j) => hasMembers(j.data, ['cdkey', 'bs'], 'gift')],
    ['ex_game_gift', 'POST', '/api/Member/Api/gameGift', true, { gid: '101', account: 'acct01' }, (j) => hasMembers(j.data, ['cdkey'], 'gift')],
    [
      'ex_game_recharge',
      'POST',
      '/api/Member/Api/gameExchangeHandle',
      true,
      { gid: '101', payChan: '10101', hbtype: '1', type: '1', account: 'yx8888', h1amount: '10', h2amount: '0', h1zs: '0', typeName: '' },
      () => {},
    ],
    [
      'get_game_detail',
      'POST',
      '/index/Index/getGameinfo',
      false,
      { id: '101' },
      (j) => {
        hasMembers(j.data, [...GAME, 'imgs'], 'detail');
        listOf(j.data.imgs, ['url', 'name'], 'imgs');
        listOf(j.data.payChan, ['id', 'name'], 'payChan');
        listOf(j.data.gamezftype, ['type', 'name'], 'gamezftype');
        assert.equal(j.data.htype, 2);
      },
    ],
    [
      'get_verify_code',
      'POST',
      '/api/Member/Memberlist/sendSms',
      false,
      { mobile: '13900001111' },
      (j) => {
        assert.equal(typeof j.key, 'string');
        assert.ok(j.key.length > 0);
        assert.ok(!('data' in j));
      },
    ],
    [
      'bind_mobile',
      'POST',
      '/api/Member/Memberlist/update',
      false,
      { infostatus: '1', memberlist_id: '10086', mobile: '13900001111', verify: '000000', verify_id: 'x' },
      null,
    ],
    [
      'real_name_auth',
      'POST',
      '/api/Member/Memberlist/updates',
      false,
      { memberlist_id: '10086', real_name: '张三', sfnum: '330106199001011234', qq: '12345678' },
      () => {},
    ],
    ['bind_invite_code', 'POST', '/api/Member/Api/submitDindInv', true, { code: 'TV8888' }, () => {}],
    [
      'get_sign_info',
      'GET',
      '/api/Member/Api/getSigngiftinfo',
      true,
      null,
      (j) => {
        listOf(j.data, ['is_complete', 'is_today', 'continuous_days', 'type', 'num'], 'sign entries');
        assert.equal(j.data.length, 12);
      },
    ],
    ['ex_sign', 'GET', '/api/Member/Api/signin', true, null, () => {}],
    ['ex_daily_gift', 'GET', '/api/Member/Api/memberDailyCollection', true, null, () => {}],
    ['get_user_data', 'GET', '/api/Member/Api/getUserData?type=balance', true, null, (j) => listOf(j.data, ['info', 'hblx', 'type', 'num', 'time'], 'balance')],
    [
      'get_recharge_list',
      'GET',
      '/api/Member/Api/rechargeGiftListAndMemberList',
      true,
      null,
      (j) => {
        assert.ok(!('data' in j));
        listOf(j.vips, ['membervips_id', 'name', 'img', 'mark', 'bg', 'price', 'youxiaoqi', 'zsye', 'lqye', 'gold', 'qdccz', 'czed', 'dc', 'buy'], 'vips');
        listOf(j.czzs, ['membercz_id', 'num', 'sum', 'zs', 'zsye'], 'czzs');
        assert.deepEqual(
          j.vips.map((v) => v.buy.status),
          [2, 1, 1],
        );
      },
    ],
    [
      'create_order',
      'POST',
      '/api/Pays/CreatePayment',
      false,
      {
        memberlist_id: '10086',
        membervips_id: '0',
        sum: '30',
        bg: '',
        name: '',
        mark: '',
        type: '4',
        paytype: '1',
        qq: '12345678',
        typename: '支付宝',
        zsye: '15',
        sj: '300',
      },
      (j) => {
        hasMembers(j.data, ['outTradeNo', 'payAmount', 'QrCode'], 'order');
        assert.equal(j.data.payAmount, '30');
        assert.match(j.data.QrCode, /^http:\/\/127\.0\.0\.1:\d+\/uploads\/qr-pay-/);
      },
    ],
    ['check_order_status', 'POST', '/api/Pays/PaymentState', false, { outTradeNo: 'nonexistent' }, null],
    ['get_transfer_reward', 'POST', '/api/Member/Api/giftGameRse', true, { id: '501' }, () => {}],
    ['get_user_favorites', 'GET', '/api/Member/Api/getCollect', true, null, (j) => listOf(j.data, GAME, 'favourites')],
    ['submit_wish', 'POST', '/api/Member/Api/gameWish', true, { type: '1', name: '仙剑奇侠传', req: '' }, () => {}],
    [
      'submit_suggest',
      'POST',
      '/api/Member/Api/submitGameSuggest',
      true,
      { qq: '12345678', content: '希望增加收藏按钮', ip: '127.0.0.1(浙江-杭州)' },
      () => {},
    ],
    ['get_game_tools', 'GET', '/api/Member/Api/getGameToolList', false, null, (j) => listOf(j.data, TOOL, 'tools')],
    ['download_game_tool', 'POST', '/api/Member/Api/toolDown', false, { id: '1' }, () => {}],
    ['get_game_tool_detail', 'POST', '/api/Member/Api/toolView', false, { id: '1' }, (j) => hasMembers(j.data, TOOL, 'tool')],
    ['submit_gift_code', 'POST', '/api/Member/Api/submitExchangeCode', true, { code: 'LUDORA2026' }, () => {}],
  ];

  test('the cases cover the operation table, method and path', () => {
    const covered = cases.map(([, method, path]) => `${method} ${path.split('?')[0]}`).sort();
    assert.deepEqual(covered, operations.map(([method, path]) => `${method} ${path}`).sort());
  });

  for (const [name, method, path, needsToken, body, check] of cases) {
    test(name, async () => {
      const r = await call(svc, method, path, { token: needsToken ? token : undefined, body });
      assert.equal(r.http, 200);
      assert.equal(typeof r.json.msg, 'string');
      assert.ok(r.json.msg.length > 0);
      if (check === null) {
        // a refusal: any status but 200, with no payload
        assert.notEqual(r.json.status, 200);
        assert.ok(r.json.data === null || !('data' in r.json));
        return;
      }
      assert.equal(r.json.status, 200, r.json.msg);
      check(r.json);
    });
  }

  test('the login status answer carries token and auth at the top level', async () => {
    const qr = await call(svc, 'GET', '/index/Api/getUniaccQrcode?pid=');
    const waiting = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: qr.json.data.token } });
    assert.deepEqual(Object.keys(waiting.json).sort(), ['auth', 'msg', 'status', 'token']);
    assert.notEqual(waiting.json.status, 200);
  });

  test('every token operation refuses a missing, wrong or scheme-prefixed token', async () => {
    for (const [name, method, path, needsToken, body] of cases.filter((c) => c[3])) {
      for (const bad of [undefined, '', 'not-a-token', `Bearer ${token}`]) {
        const r = await call(svc, method, path, { token: bad, body });
        assert.equal(r.json.status, 401, `${name} with ${bad}`);
        assert.equal(r.json.data, null);
      }
    }
  });

  test('a POST body must be an object of texts', async () => {
    for (const body of ['{"id":101}', '{"id":{"a":"1"}}', '[]', 'not json', '{"id":"101"} trailing']) {
      const r = await call(svc, 'POST', '/index/Index/getGameinfo', { body });
      assert.equal(r.json.status, 400, body);
    }
  });

  test('a wrong method or an unknown path is refused in envelope form', async () => {
    assert.equal((await call(svc, 'POST', '/index/Index/getGameList', { body: {} })).json.status, 405);
    assert.equal((await call(svc, 'GET', '/index/Index/getGameinfo')).json.status, 405);
    const unknown = await call(svc, 'GET', '/api/Nothing/here');
    assert.equal(unknown.json.status, 404);
    assert.equal(unknown.json.data, null);
  });

  test('an unknown record kind or game is refused', async () => {
    assert.equal((await call(svc, 'GET', '/api/Member/Api/getUserData?type=everything', { token })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: '999' } })).json.status, 404);
    assert.equal((await call(svc, 'GET', '/api/Box/Notice/getDetail?id=42')).json.status, 404);
  });

  test('every record kind answers a list', async () => {
    for (const kind of ['accountRecharge', 'balance', 'growth', 'gameRecharge', 'gameRes', 'wish', 'suggest']) {
      const r = await call(svc, 'GET', `/api/Member/Api/getUserData?type=${kind}`, { token });
      assert.equal(r.json.status, 200, kind);
      assert.equal(typeOf(r.json.data), 'array', kind);
    }
  });

  test('the long-standing member has 25 records of every kind, numbered newest first; the newcomer has none', async () => {
    const veteran = await login(svc, 10088);
    const newcomer = await login(svc, 10087);
    for (const kind of ['accountRecharge', 'balance', 'growth', 'gameRecharge', 'gameRes', 'wish', 'suggest']) {
      const list = (await call(svc, 'GET', `/api/Member/Api/getUserData?type=${kind}`, { token: veteran })).json.data;
      assert.equal(list.length, 25, kind);
      const times = list.map((r) => r.time ?? r.addTime);
      assert.deepEqual(
        times,
        [...times].sort((a, b) => b - a),
        `${kind} newest first`,
      );
      assert.deepEqual((await call(svc, 'GET', `/api/Member/Api/getUserData?type=${kind}`, { token: newcomer })).json.data, [], kind);
    }
  });
});

describe('what the answers name is served', () => {
  let svc;
  let token;
  before(async () => {
    svc = await start();
    token = await login(svc);
  });
  after(() => svc.close());

  function picturePaths(value, found = new Set()) {
    if (typeof value === 'string') {
      for (const m of value.matchAll(/\/uploads\/[A-Za-z0-9-]+\.svg/g)) found.add(m[0]);
    } else if (value && typeof value === 'object') {
      for (const v of Object.values(value)) picturePaths(v, found);
    }
    return found;
  }

  test('every picture path in the answers is a picture of this service', async () => {
    const answers = await Promise.all([
      call(svc, 'GET', '/api/Box/Setup/index'),
      call(svc, 'GET', '/api/Box/Carousel/getCarousel'),
      call(svc, 'GET', '/index/Index/getGameList'),
      call(svc, 'POST', '/index/Index/getGameinfo', { body: { id: '101' } }),
      call(svc, 'GET', '/api/Member/Api/getGameToolList'),
      call(svc, 'GET', '/api/Member/Api/getUserInfo', { token }),
      call(svc, 'GET', '/api/Member/Api/rechargeGiftListAndMemberList', { token }),
      call(svc, 'GET', '/index/Api/getUniaccQrcode?pid='),
    ]);
    const paths = picturePaths(answers.map((a) => a.json));
    assert.ok(paths.size > 20, `found ${paths.size} pictures`);
    for (const path of paths) {
      const res = await fetch(`${svc.urls.member}${path}`);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers.get('content-type'), 'image/svg+xml', path);
      assert.match(await res.text(), /^<svg [^>]*xmlns="http:\/\/www\.w3\.org\/2000\/svg"/, path);
    }
  });

  test('covers and tool pictures carry the name of their game or tool', async () => {
    const game = (await call(svc, 'GET', '/index/Index/getGameList')).json.data[0];
    const tool = (await call(svc, 'GET', '/api/Member/Api/getGameToolList')).json.data[0];
    assert.match(await (await fetch(`${svc.urls.member}${game.thumbnail}`)).text(), new RegExp(game.name));
    assert.match(await (await fetch(`${svc.urls.member}${tool.img}`)).text(), new RegExp(tool.title));
  });

  test('download addresses of games and tools give files of their declared length', async () => {
    const games = (await call(svc, 'GET', '/index/Index/getGameList')).json.data;
    const tools = (await call(svc, 'GET', '/api/Member/Api/getGameToolList')).json.data;
    for (const url of [...games.map((g) => g.downs), ...tools.map((t) => t.down)]) {
      const res = await fetch(url);
      assert.equal(res.status, 200, url);
      const bytes = Buffer.from(await res.arrayBuffer());
      assert.equal(Number(res.headers.get('content-length')), bytes.length);
      assert.ok(bytes.length >= 1024, url);
      assert.equal(bytes.subarray(0, 10).toString(), '#!/bin/sh\n');
    }
    // The file name is the game's name, so an installed game matches its record.
    const last = decodeURIComponent(games[0].downs.split('/').pop());
    assert.equal(last, `${games[0].name}.exe`);
  });

  test('guide and site pages of the games are served', async () => {
    const game = (await call(svc, 'GET', '/index/Index/getGameList')).json.data[0];
    for (const url of [game.down, game.web]) {
      const res = await fetch(url);
      assert.equal(res.status, 200, url);
      assert.match(await res.text(), new RegExp(game.name));
    }
  });

  test('unknown pictures and files are not found', async () => {
    for (const path of ['/uploads/../main.mjs', '/downloads/games/%E6%B2%A1%E6%9C%89.exe', '/downloads/games/%E0%A4%A.exe', '/pages/guide-999.html']) {
      const res = await fetch(`${svc.urls.member}${path}`);
      assert.equal(res.status, 404, path);
      await res.arrayBuffer();
    }
  });
});

describe('control endpoint', () => {
  let svc;
  before(async () => {
    svc = await start();
  });
  after(() => svc.close());

  test('answers ready with the ports', async () => {
    const r = await control(svc, 'GET', 'ready');
    assert.deepEqual(r.json, { ready: true, ports: svc.ports });
  });

  test('unknown control requests and bad bodies are refused', async () => {
    assert.equal((await control(svc, 'GET', 'nothing')).http, 404);
    const res = await fetch(`${svc.urls.member}/__control/faults`, { method: 'POST', body: 'nope' });
    assert.equal(res.status, 400);
    assert.equal((await control(svc, 'POST', 'faults', { mode: 'explode' })).http, 400);
    assert.equal((await control(svc, 'POST', 'login/authorize', { ticket: 'missing' })).http, 400);
  });
});
