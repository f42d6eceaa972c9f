import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { MemberState } from '../src/member-state.mjs';
import { call, control, login, member, start } from './helpers.mjs';

describe('QR login', () => {
  test('a ticket authorises itself once the delay has passed', () => {
    let now = 1_800_000_000_000;
    const state = new MemberState({ loginDelayMs: 3000, clock: () => now });
    const ticket = state.newTicket('http://h').data.token;
    assert.equal(state.loginStatus(ticket).status, 400);
    now += 2999;
    assert.equal(state.loginStatus(ticket).status, 400);
    now += 1;
    const done = state.loginStatus(ticket);
    assert.equal(done.status, 200);
    assert.equal(done.auth, 1);
    assert.equal(state.memberByToken(done.token).memberlist_id, 10086);
    assert.equal(state.loginStatus(ticket).token, done.token, 'later polls hand out the same token');
  });

  test('with delay -1 a ticket waits for the control request', () => {
    let now = 0;
    const state = new MemberState({ loginDelayMs: -1, clock: () => now });
    const ticket = state.newTicket('http://h').data.token;
    now += 3_600_000;
    assert.equal(state.loginStatus(ticket).status, 400);
    assert.deepEqual(state.authorize({}), [ticket]);
    assert.equal(state.loginStatus(ticket).status, 200);
  });

  describe('over HTTP', () => {
    let svc;
    before(async () => {
      svc = await start({ loginDelayMs: -1 });
    });
    after(() => svc.close());

    test('the control request authorises a ticket at once and its token opens the member', async () => {
      const qr = await call(svc, 'GET', '/index/Api/getUniaccQrcode?pid=');
      const ticket = qr.json.data.token;
      const before = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: ticket } });
      assert.notEqual(before.json.status, 200);
      const auth = await control(svc, 'POST', 'login/authorize', { ticket, memberId: 10087 });
      assert.deepEqual(auth.json.tickets, [ticket]);
      const after = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: ticket } });
      assert.equal(after.json.status, 200);
      assert.equal(after.json.auth, 1);
      assert.equal((await member(svc, after.json.token)).memberlist_id, 10087);
    });

    test('a disabled account answers status 200 with auth 0 and no token', async () => {
      const ticket = (await call(svc, 'GET', '/index/Api/getUniaccQrcode?pid=')).json.data.token;
      await control(svc, 'POST', 'login/authorize', { ticket, auth: 0 });
      const r = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: ticket } });
      assert.equal(r.json.status, 200);
      assert.equal(r.json.auth, 0);
      assert.equal(r.json.token, '');
    });

    test('an unknown ticket is refused', async () => {
      const r = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: 'nope' } });
      assert.equal(r.json.status, 404);
      assert.equal(r.json.auth, 0);
    });
  });
});

describe('member actions change the record', () => {
  let svc;
  let token;
  before(async () => {
    svc = await start({ orderPolls: 3 });
  });
  after(() => svc.close());
  beforeEach(async () => {
    await control(svc, 'POST', 'reset');
    token = await login(svc);
  });

  test('sign-in marks today, credits the reward and refuses a second time', async () => {
    const m0 = await member(svc, token);
    const entries0 = (await call(svc, 'GET', '/api/Member/Api/getSigngiftinfo', { token })).json.data;
    const today = entries0.findIndex((e) => e.is_today === 1);
    assert.equal(entries0[today].is_complete, 0);
    assert.equal(m0.isign, 0);

    const signed = await call(svc, 'GET', '/api/Member/Api/signin', { token });
    assert.equal(signed.json.status, 200);
    const m1 = await member(svc, token);
    assert.equal(m1.isign, 1);
    const field = { 福利金: 'gbal', 会员币: 'integral', 苍穹币: 'bal' }[entries0[today].type];
    assert.equal(Number(m1[field]), Number(m0[field]) + Number(entries0[today].num), 'reward of today credited');
    assert.ok(Number(m1.growthval) > Number(m0.growthval));
    const entries1 = (await call(svc, 'GET', '/api/Member/Api/getSigngiftinfo', { token })).json.data;
    assert.equal(entries1[today].is_complete, 1);

    assert.equal((await call(svc, 'GET', '/api/Member/Api/signin', { token })).json.status, 400);
    const balance = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=balance', { token })).json.data;
    assert.equal(balance[0].info, '每日签到奖励');
  });

  test('the daily gift is claimed once by a member and never by a non-member', async () => {
    const m0 = await member(svc, token);
    assert.equal(m0.daylq.status, 0);
    assert.equal((await call(svc, 'GET', '/api/Member/Api/memberDailyCollection', { token })).json.status, 200);
    const m1 = await member(svc, token);
    assert.equal(m1.daylq.status, 1);
    assert.equal(m1.daylq.num, m0.daylq.num + 1);
    assert.ok(Number(m1.integral) > Number(m0.integral));
    assert.equal((await call(svc, 'GET', '/api/Member/Api/memberDailyCollection', { token })).json.status, 400);

    const newcomer = await login(svc, 10087);
    assert.equal((await call(svc, 'GET', '/api/Member/Api/memberDailyCollection', { token: newcomer })).json.status, 400);
  });

  test('a top-up order is paid after the set number of polls and credits once', async () => {
    const m0 = await member(svc, token);
    const order = (
      await call(svc, 'POST', '/api/Pays/CreatePayment', {
        body: {
          memberlist_id: String(m0.memberlist_id),
          membervips_id: '0',
          sum: '100',
          bg: '',
          name: '',
          mark: '',
          type: '3',
          paytype: '1',
          qq: '12345678',
          typename: '微信',
          zsye: '999',
          sj: '999',
        },
      })
    ).json.data;
    assert.equal(order.payAmount, '100');
    const poll = () => call(svc, 'POST', '/api/Pays/PaymentState', { body: { outTradeNo: order.outTradeNo } });
    assert.notEqual((await poll()).json.status, 200);
    assert.notEqual((await poll()).json.status, 200);
    assert.equal((await poll()).json.status, 200);
    assert.equal((await poll()).json.status, 200, 'a paid order stays paid');
    const m1 = await member(svc, token);
    // The tier's own credit counts (1000 + 80), not what the order body claims.
    assert.equal(Number(m1.bal), Number(m0.bal) + 1080);
    const records = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=accountRecharge', { token })).json.data;
    assert.equal(records[0].ordernum, order.outTradeNo);
    assert.equal(records[0].status, 1);
    assert.equal(records[0].type, 1, 'WeChat shows as type 1 in the records');
  });

  test('a membership order opens the tier for a non-member and the tiers then offer renewal', async () => {
    const newcomer = await login(svc, 10087);
    const before = await call(svc, 'GET', '/api/Member/Api/rechargeGiftListAndMemberList', { token: newcomer });
    assert.ok(before.json.vips.every((v) => !('buy' in v)));
    const order = (
      await call(svc, 'POST', '/api/Pays/CreatePayment', {
        body: {
          memberlist_id: '10087',
          membervips_id: '2',
          sum: '98',
          bg: 'gold',
          name: '黄金会员',
          mark: '/uploads/mark-vip2.svg',
          type: '4',
          paytype: '2',
          qq: 'null',
          typename: '支付宝',
          zsye: '0',
          sj: '0',
        },
      })
    ).json.data;
    assert.equal(order.payAmount, '98');
    assert.equal((await control(svc, 'POST', 'orders/pay', { outTradeNo: order.outTradeNo })).http, 200);
    const m = await member(svc, newcomer);
    assert.equal(m.membervips_id, 2);
    assert.equal(m.vips_name, '2');
    assert.ok(Date.parse(m.etime.replace(' ', 'T')) > Date.now(), m.etime);
    const tiers = (await call(svc, 'GET', '/api/Member/Api/rechargeGiftListAndMemberList', { token: newcomer })).json.vips;
    assert.deepEqual(
      tiers.map((v) => v.buy.status),
      [0, 2, 1],
    );
    assert.equal(tiers[2].buy.price, '200');
  });

  test('orders with a wrong amount, tier or member are refused', async () => {
    const base = {
      memberlist_id: '10086',
      membervips_id: '0',
      sum: '100',
      bg: '',
      name: '',
      mark: '',
      type: '4',
      paytype: '1',
      qq: '1234567',
      typename: '支付宝',
      zsye: '0',
      sj: '0',
    };
    for (const change of [{ sum: '99' }, { memberlist_id: '1' }, { type: '1' }, { paytype: '3' }, { qq: '' }, { paytype: '2', membervips_id: '9' }]) {
      const r = await call(svc, 'POST', '/api/Pays/CreatePayment', { body: { ...base, ...change } });
      assert.notEqual(r.json.status, 200, JSON.stringify(change));
    }
  });

  test('a gift code is redeemed once across all members', async () => {
    const m0 = await member(svc, token);
    const first = await call(svc, 'POST', '/api/Member/Api/submitExchangeCode', { token, body: { code: 'LUDORA2026' } });
    assert.equal(first.json.status, 200);
    assert.equal(Number((await member(svc, token)).gbal), Number(m0.gbal) + 88);
    const again = await call(svc, 'POST', '/api/Member/Api/submitExchangeCode', { token, body: { code: 'LUDORA2026' } });
    assert.equal(again.json.status, 400);
    const other = await login(svc, 10087);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/submitExchangeCode', { token: other, body: { code: 'LUDORA2026' } })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/submitExchangeCode', { token, body: { code: 'NOSUCHCODE' } })).json.status, 400);
  });

  test('binding a mobile needs the code that was sent to that number', async () => {
    const newcomer = await login(svc, 10087);
    const sent = await call(svc, 'POST', '/api/Member/Memberlist/sendSms', { body: { mobile: '+8613700001234' } });
    assert.equal(sent.json.status, 200);
    const code = (await control(svc, 'GET', 'state')).json.sms.find((s) => s.key === sent.json.key).code;
    const form = { infostatus: '0', memberlist_id: '10087', mobile: '+8613700001234', verify: code, verify_id: sent.json.key };
    const wrong = code === '000000' ? '111111' : '000000';
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/update', { body: { ...form, verify: wrong } })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/update', { body: { ...form, mobile: '13700009999' } })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/update', { body: form })).json.status, 200);
    assert.equal((await member(svc, newcomer)).mobile, '+8613700001234');
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/update', { body: form })).json.status, 400, 'a code is used once');
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/sendSms', { body: { mobile: '12000001234' } })).json.status, 400);
  });

  test('real-name authentication checks its fields and is recorded once', async () => {
    const form = { memberlist_id: '10086', real_name: '李·白', sfnum: '33010619900101123x', qq: '12345' };
    for (const bad of [{ real_name: '李' }, { real_name: 'Li Bai' }, { sfnum: '330106199013011234' }, { qq: '01234' }, { memberlist_id: '5' }]) {
      assert.notEqual((await call(svc, 'POST', '/api/Member/Memberlist/updates', { body: { ...form, ...bad } })).json.status, 200, JSON.stringify(bad));
    }
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/updates', { body: form })).json.status, 200);
    const m = await member(svc, token);
    assert.deepEqual([m.real_name, m.sfnum, m.qq], ['李·白', '33010619900101123x', '12345']);
    assert.equal((await call(svc, 'POST', '/api/Member/Memberlist/updates', { body: form })).json.status, 400);
  });

  test('an invite code is bound once and marks the record', async () => {
    assert.equal((await call(svc, 'POST', '/api/Member/Api/submitDindInv', { token, body: { code: 'WRONG' } })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/submitDindInv', { token, body: { code: 'TV8888' } })).json.status, 200);
    assert.equal((await member(svc, token)).yqbdzt, '1');
    assert.equal((await call(svc, 'POST', '/api/Member/Api/submitDindInv', { token, body: { code: 'INVITE2026' } })).json.status, 400);
  });

  test('a closed invite programme shows in the site configuration and refuses bindings until it opens again', async () => {
    const open = async () => (await call(svc, 'GET', '/api/Box/Setup/index')).json.data.dist.open;
    assert.equal(await open(), '1');
    assert.equal((await control(svc, 'POST', 'settings', { inviteOpen: false })).json.inviteOpen, false);
    assert.equal(await open(), '0');
    const refused = (await call(svc, 'POST', '/api/Member/Api/submitDindInv', { token, body: { code: 'INVITE2026' } })).json;
    assert.deepEqual([refused.status, refused.msg], [400, '邀请绑定功能暂未开启.']);
    await control(svc, 'POST', 'settings', { inviteOpen: true });
    assert.equal(await open(), '1');
  });

  test('wishes and suggestions appear first in their records', async () => {
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameWish', { token, body: { type: '2', name: '天剑奇缘', req: '新版本' } })).json.status, 200);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameWish', { token, body: { type: '3', name: 'x', req: '' } })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameWish', { token, body: { type: '1', name: 'x'.repeat(31), req: '' } })).json.status, 400);
    const wishes = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=wish', { token })).json.data;
    assert.deepEqual({ ...wishes[0], time: 0 }, { type: 2, name: '天剑奇缘', req: '新版本', time: 0 });

    assert.equal(
      (await call(svc, 'POST', '/api/Member/Api/submitGameSuggest', { token, body: { qq: '1234567', content: '加个夜间模式', ip: '' } })).json.status,
      200,
    );
    const suggestions = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=suggest', { token })).json.data;
    assert.equal(suggestions[0].content, '加个夜间模式');
    assert.equal(suggestions[0].req, '');
    assert.equal(suggestions[0].reqTime, 0);
  });

  test('a transfer rebate is claimed once; spent and expired ones are refused', async () => {
    const m0 = await member(svc, token);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/giftGameRse', { token, body: { id: '501' } })).json.status, 200);
    assert.equal(Number((await member(svc, token)).bal), Number(m0.bal) + 200);
    const rebates = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=gameRes', { token })).json.data;
    const claimed = rebates.find((r) => r.id === 501);
    assert.equal(claimed.status, 2);
    assert.ok(claimed.stime > 0);
    for (const id of ['501', '502', '503', '999']) {
      assert.notEqual((await call(svc, 'POST', '/api/Member/Api/giftGameRse', { token, body: { id } })).json.status, 200, id);
    }
  });

  test('a game recharge spends the chosen currency and is recorded', async () => {
    const m0 = await member(svc, token);
    const form = { gid: '101', payChan: '10101', hbtype: '2', type: '2', account: 'yx8888', h1amount: '100', h2amount: '0', h1zs: '0', typeName: '' };
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameExchangeHandle', { token, body: form })).json.status, 200);
    assert.equal(Number((await member(svc, token)).gbal), Number(m0.gbal) - 100);
    const log = (await call(svc, 'GET', '/api/Member/Api/getUserData?type=gameRecharge', { token })).json.data;
    assert.deepEqual([log[0].account, log[0].name, log[0].num1, log[0].type, log[0].status], ['yx8888', '龙城霸业', '100', 2, 1]);
    // account rules, currency, payment type, balance, game
    for (const bad of [
      { account: '龙城1234' },
      { account: 'abc' },
      { account: 'abcdefghijk' },
      { hbtype: '2', gid: '102', payChan: '10201' },
      { type: '4' },
      { h1amount: '0' },
      { h1amount: '100000' },
      { gid: '999' },
      { payChan: '999' },
    ]) {
      assert.notEqual(
        (await call(svc, 'POST', '/api/Member/Api/gameExchangeHandle', { token, body: { ...form, ...bad } })).json.status,
        200,
        JSON.stringify(bad),
      );
    }
  });

  test('game gifts are handed out once per game account', async () => {
    const body = { gid: '101', account: 'yx8888' };
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameGift', { token, body })).json.status, 200);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameGift', { token, body })).json.status, 400);
    assert.equal((await call(svc, 'POST', '/api/Member/Api/gameGift', { token, body: { gid: '103', account: 'yx8888' } })).json.status, 400, 'no gift code');
    assert.equal((await call(svc, 'POST', '/api/Member/Api/getGameGift', { token, body: { gid: '104' } })).json.status, 400, 'a blank code is none');
  });

  test('tool views and installs are counted', async () => {
    const t0 = (await call(svc, 'GET', '/api/Member/Api/getGameToolList')).json.data[0];
    await call(svc, 'POST', '/api/Member/Api/toolView', { body: { id: String(t0.tool_id) } });
    await call(svc, 'POST', '/api/Member/Api/toolDown', { body: { id: String(t0.tool_id) } });
    const t1 = (await call(svc, 'GET', '/api/Member/Api/getGameToolList')).json.data[0];
    assert.equal(t1.viewcount, t0.viewcount + 1);
    assert.equal(t1.downcount, t0.downcount + 1);
  });

  test('the level fields follow the growth value', async () => {
    const m0 = await member(svc, token);
    assert.equal(Number(m0.sjsxccz), 3000 - Number(m0.growthval));
    await call(svc, 'GET', '/api/Member/Api/signin', { token });
    const m1 = await member(svc, token);
    assert.equal(Number(m1.sjsxccz), 3000 - Number(m1.growthval));
    assert.equal(m1.xjname, '宗师');
  });
});
