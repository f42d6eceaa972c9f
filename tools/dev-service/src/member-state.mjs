// The member service's state and the rules of its operations. Every
// operation answers an envelope {status, data, msg}; three answer their
// payload at the top level instead (QR login state, SMS code, tiers).
import { randomBytes } from 'node:crypto';
import * as sample from './sample-data.mjs';

const DAY = 24 * 3600;

const ok = (data, msg = '操作成功') => ({ status: 200, data, msg });
const refuse = (msg, status = 400) => ({ status, data: null, msg });

const LEVELS = [
  { name: '新人', from: 0 },
  { name: '侠客', from: 1000 },
  { name: '宗师', from: 3000 },
  { name: '传说', from: 6000 },
  { name: '至尊', from: 10000 },
];

const CURRENCY_BY_TYPE = { 1: 'bal', 2: 'gbal', 3: 'integral', 4: 'gird', 5: 'gold' };
const CURRENCY_NAMES = { bal: '苍穹币', gbal: '福利金', integral: '会员币', gird: '福利币', gold: '包区点' };
const FIELD_BY_NAME = Object.fromEntries(Object.entries(CURRENCY_NAMES).map(([k, v]) => [v, k]));

const MOBILE = /^(?:(?:\+|00)86)?1[3-9]\d{9}$/;
const REAL_NAME = /^(?:[\u4e00-\u9fa5·]{2,16})$/;
const ID_NUMBER = /^[1-9]\d{5}(?:18|19|20)\d{2}(?:0[1-9]|10|11|12)(?:0[1-9]|[1-2]\d|30|31)\d{3}[\dXx]$/;
const QQ = /^[1-9][0-9]{4,10}$/;
const CJK = /[\u4e00-\u9fa5]/;

const RECORD_KINDS = ['accountRecharge', 'balance', 'growth', 'gameRecharge', 'gameRes', 'wish', 'suggest'];

function decimal(text) {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

function token(bytes = 16) {
  return randomBytes(bytes).toString('hex');
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

// The member record as the service answers it: the expiry, kept in Unix seconds, as the date
// text a member is shown (0 while there is none).
export function memberAnswer(m) {
  const answer = structuredClone(m);
  if (m.etime > 0) {
    const d = new Date(m.etime * 1000);
    answer.etime = `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
  }
  return answer;
}

export class MemberState {
  // options: loginDelayMs (-1: tickets wait for the control request),
  // orderPolls (status polls before an order counts as paid), gameCount
  // (length of the game list, at least the sample games), hostile (the
  // lists answer with wrong-typed fields), clock
  // (milliseconds, for tests).
  constructor({ loginDelayMs = 3000, orderPolls = 3, gameCount = sample.sampleGameCount, hostile = false, clock = Date.now } = {}) {
    this.loginDelayMs = loginDelayMs;
    this.gameCount = gameCount;
    // The game list, carousel, notice list and site configuration answer with wrong-typed fields.
    this.hostile = hostile;
    this.orderPolls = orderPolls;
    this.clock = clock;
    this.reset();
  }

  now() {
    return Math.floor(this.clock() / 1000);
  }

  reset() {
    const now = this.now();
    this.members = new Map(sample.members(now).map((m) => [m.memberlist_id, m]));
    const kept = { 10086: sample.records(now), 10088: sample.longRecords(now) };
    this.records = new Map([...this.members.keys()].map((id) => [id, Object.fromEntries(RECORD_KINDS.map((k) => [k, kept[id]?.[k].slice() ?? []]))]));
    this.signedBefore = new Map([[10086, 2]]);
    this.streak = new Map([[10086, 9]]);
    this.tickets = new Map();
    this.tokens = new Map();
    this.sms = [];
    this.inviteOpen = true;
    this.orders = new Map();
    this.orderSeq = 0;
    this.usedGiftCodes = new Map();
    this.claimedGameGifts = new Set();
    this.favourites = new Map([[10086, [101, 103]]]);
    this.tools = null;
    this.defaultMemberId = 10086;
    for (const m of this.members.values()) this.applyLevel(m);
  }

  // --- members and tokens ---

  memberByToken(value) {
    if (typeof value !== 'string' || value === '') return null;
    const id = this.tokens.get(value);
    return id === undefined ? null : (this.members.get(id) ?? null);
  }

  memberById(value) {
    const id = Number(value);
    return Number.isInteger(id) ? (this.members.get(id) ?? null) : null;
  }

  issueToken(memberId) {
    const value = token(24);
    this.tokens.set(value, memberId);
    return value;
  }

  applyLevel(m) {
    const growth = decimal(m.growthval);
    let i = 0;
    while (i + 1 < LEVELS.length && growth >= LEVELS[i + 1].from) i++;
    m.name = LEVELS[i].name;
    if (i + 1 < LEVELS.length) {
      const next = LEVELS[i + 1];
      m.xjname = next.name;
      m.sjsxccz = String(next.from - growth);
      m.dqbfjd = String(Math.floor(((growth - LEVELS[i].from) * 100) / (next.from - LEVELS[i].from)));
    } else {
      m.xjname = LEVELS[i].name;
      m.sjsxccz = '0';
      m.dqbfjd = '100';
    }
  }

  credit(m, field, amount, info) {
    m[field] = String(decimal(m[field]) + amount);
    if (field === 'gold') m.bqd = m.gold;
    this.records.get(m.memberlist_id).balance.unshift({
      info,
      hblx: CURRENCY_NAMES[field],
      type: amount >= 0 ? 1 : 2,
      num: String(Math.abs(amount)),
      time: this.now(),
    });
  }

  grow(m, amount, info) {
    m.growthval = String(decimal(m.growthval) + amount);
    this.applyLevel(m);
    this.records.get(m.memberlist_id).growth.unshift({ info, num: String(amount), time: this.now() });
  }

  tier(m) {
    return sample.vipTiers.find((t) => t.membervips_id === m.membervips_id) ?? null;
  }

  // --- site and games ---

  boxConfig(base) {
    return ok((this.hostile ? sample.hostileBoxConfig : sample.boxConfig)(base, this.inviteOpen), '获取成功');
  }

  carousel() {
    return ok(this.hostile ? sample.hostileCarousel() : sample.carousel(), '获取成功');
  }

  notices() {
    if (this.hostile) return ok(sample.hostileNotices(this.now()), '获取成功');
    return ok(
      sample.notices(this.now()).map(({ content, ...rest }) => rest),
      '获取成功',
    );
  }

  noticeDetail(id) {
    const notice = sample.notices(this.now()).find((n) => String(n.id) === id);
    return notice ? ok(notice, '获取成功') : refuse('公告不存在', 404);
  }

  games(base) {
    return sample.gameList(base, this.now(), this.gameCount);
  }

  gameList(base) {
    if (this.hostile) return ok(sample.hostileGameList(base, this.now(), this.gameCount), '获取成功');
    return ok(this.games(base), '获取成功');
  }

  game(base, id) {
    return this.games(base).find((g) => String(g.gamelist_id) === String(id)) ?? null;
  }

  gameDetail(base, id) {
    const game = this.game(base, id);
    return game ? ok(sample.gameDetail(game), '获取成功') : refuse('游戏不存在', 404);
  }

  gameGift(base, m, gid) {
    const game = this.game(base, gid);
    if (!game) return refuse('游戏不存在', 404);
    if (game.cdkey.trim() === '') return refuse('该游戏暂无礼包');
    return ok({ gid: game.gamelist_id, cdkey: game.cdkey, bs: game.bs }, '获取成功');
  }

  claimGameGift(base, m, gid, account) {
    const game = this.game(base, gid);
    if (!game) return refuse('游戏不存在', 404);
    if (game.cdkey.trim() === '') return refuse('该游戏暂无礼包');
    if (typeof account !== 'string' || account.trim() === '') return refuse('请输入游戏账号');
    const key = `${m.memberlist_id}/${game.gamelist_id}/${account}`;
    if (this.claimedGameGifts.has(key)) return refuse('该账号已领取过此礼包');
    this.claimedGameGifts.add(key);
    return ok({ cdkey: game.cdkey, bs: game.bs }, `礼包已发放至游戏账号 ${account}`);
  }

  toolList(base) {
    if (!this.tools) this.tools = sample.toolList(base, this.now());
    return this.tools;
  }

  toolsAnswer(base) {
    return ok(this.toolList(base), '获取成功');
  }

  toolDetail(base, id) {
    const tool = this.toolList(base).find((t) => String(t.tool_id) === String(id));
    if (!tool) return refuse('工具不存在', 404);
    tool.viewcount += 1;
    return ok(tool, '获取成功');
  }

  toolDown(base, id) {
    const tool = this.toolList(base).find((t) => String(t.tool_id) === String(id));
    if (!tool) return refuse('工具不存在', 404);
    tool.downcount += 1;
    return ok({ down: tool.down }, '获取成功');
  }

  favouritesAnswer(base, m) {
    const ids = this.favourites.get(m.memberlist_id) ?? [];
    return ok(ids.map((id) => this.game(base, id)).filter(Boolean), '获取成功');
  }

  // --- QR login ---

  newTicket(base) {
    const ticket = token(16);
    this.tickets.set(ticket, { created: this.clock(), memberId: null, auth: 1, token: null });
    return ok({ url: `${base}/uploads/qr-login-${ticket}.svg`, token: ticket }, '获取成功');
  }

  // Authorises one ticket, or every waiting one when none is named. auth 0
  // makes the answer say the account may not log in.
  authorize({ ticket, memberId = this.defaultMemberId, auth = 1 } = {}) {
    if (!this.members.has(Number(memberId))) throw new Error(`no member ${memberId}`);
    const chosen =
      ticket === undefined ? [...this.tickets.entries()].filter(([, t]) => t.memberId === null) : [[ticket, this.tickets.get(ticket)]].filter(([, t]) => t);
    if (ticket !== undefined && chosen.length === 0) throw new Error(`no ticket ${ticket}`);
    for (const [, t] of chosen) {
      t.memberId = Number(memberId);
      t.auth = auth === 0 ? 0 : 1;
    }
    return chosen.map(([value]) => value);
  }

  loginStatus(ticket) {
    const t = typeof ticket === 'string' ? this.tickets.get(ticket) : undefined;
    if (!t) return { status: 404, msg: '二维码已失效,请刷新二维码', token: '', auth: 0 };
    if (t.memberId === null && this.loginDelayMs >= 0 && this.clock() - t.created >= this.loginDelayMs) {
      t.memberId = this.defaultMemberId;
    }
    if (t.memberId === null) return { status: 400, msg: '等待扫码确认', token: '', auth: 0 };
    if (t.auth !== 1) return { status: 200, msg: '当前账号已被禁用', token: '', auth: 0 };
    if (!t.token) t.token = this.issueToken(t.memberId);
    return { status: 200, msg: '登录成功', token: t.token, auth: 1 };
  }

  userInfo(m) {
    return ok(memberAnswer(m), '获取成功');
  }

  // --- sign-in and daily gift ---

  signInfo(m) {
    const before = this.signedBefore.get(m.memberlist_id) ?? 0;
    const signed = m.isign !== 0;
    const streak = this.streak.get(m.memberlist_id) ?? 0;
    const entries = sample.signRewards.map(([type, num], i) => {
      if (i < 7) {
        return {
          continuous_days: i + 1,
          is_complete: i < before || (i === before && signed) ? 1 : 0,
          is_today: i === before ? 1 : 0,
          type,
          num,
        };
      }
      const days = sample.streakDays[i - 7];
      return { continuous_days: days, is_complete: streak >= days ? 1 : 0, is_today: 0, type, num };
    });
    return ok(entries, '获取成功');
  }

  sign(m) {
    if (m.isign !== 0) return refuse('今日已签到,请明天再来');
    const before = this.signedBefore.get(m.memberlist_id) ?? 0;
    const [type, num] = sample.signRewards[Math.min(before, 6)];
    m.isign = 1;
    this.streak.set(m.memberlist_id, (this.streak.get(m.memberlist_id) ?? 0) + 1);
    this.credit(m, FIELD_BY_NAME[type], decimal(num), '每日签到奖励');
    const extra = decimal(this.tier(m)?.qdccz);
    this.grow(m, 5 + extra, '每日签到');
    return ok(null, `签到成功,获得 ${type} +${num}`);
  }

  dailyGift(m) {
    const tier = this.tier(m);
    if (!tier) return refuse('开通会员后才能领取每日福利');
    if (decimal(m.daylq?.status) !== 0) return refuse('今日已领取,请明天再来');
    const amount = decimal(tier.lqye);
    this.credit(m, 'integral', amount, `${tier.name}每日福利`);
    m.daylq = { status: 1, num: decimal(m.daylq?.num) + 1 };
    return ok(null, `领取成功,获得 会员币 +${amount}`);
  }

  // --- bindings and forms ---

  sendSms(mobile) {
    if (typeof mobile !== 'string' || !MOBILE.test(mobile)) return { status: 400, msg: '手机号格式错误', key: '' };
    const entry = { mobile, key: token(8), code: String(randomBytes(3).readUIntBE(0, 3) % 1000000).padStart(6, '0'), time: this.now() };
    this.sms.push(entry);
    return { status: 200, msg: '验证码已发送', key: entry.key };
  }

  bindMobile(body) {
    const m = this.memberById(body.memberlist_id);
    if (!m) return refuse('会员不存在', 404);
    const entry = this.sms.find((s) => s.key === body.verify_id);
    if (!entry || entry.mobile !== body.mobile || entry.code !== body.verify) return refuse('验证码错误或已失效');
    const changing = body.infostatus === '1';
    if (!changing && m.mobile !== '') return refuse('已绑定手机号,请使用换绑');
    if (changing && m.mobile === '') return refuse('尚未绑定手机号');
    if ([...this.members.values()].some((o) => o !== m && o.mobile === body.mobile)) return refuse('该手机号已被绑定');
    m.mobile = body.mobile;
    this.sms = this.sms.filter((s) => s !== entry);
    return ok(null, changing ? '手机号更换成功' : '手机号绑定成功');
  }

  realName(body) {
    const m = this.memberById(body.memberlist_id);
    if (!m) return refuse('会员不存在', 404);
    if (m.sfnum !== '') return refuse('已完成实名认证,无需重复提交');
    if (!REAL_NAME.test(body.real_name ?? '')) return refuse('真实姓名必须为汉字且不少于2位');
    if (!ID_NUMBER.test(body.sfnum ?? '')) return refuse('身份证输入错误,请输入18位正确身份证号码');
    if (!QQ.test(body.qq ?? '')) return refuse('QQ号输入错误,请输入正确QQ号');
    m.real_name = body.real_name;
    m.sfnum = body.sfnum;
    m.qq = body.qq;
    return ok(null, '实名认证成功');
  }

  bindInvite(m, body) {
    const dist = sample.inviteProgramme(this.inviteOpen);
    if (dist.open !== '1') return refuse('邀请绑定功能暂未开启.');
    if (m.yqbdzt === '1') return refuse('您已绑定过邀请码');
    if (!sample.inviteCodes.includes(body.code)) return refuse('邀请码不存在');
    m.yqbdzt = '1';
    m.distuser_id = '10010';
    this.credit(m, FIELD_BY_NAME[dist.type], decimal(dist.num), '绑定邀请码奖励');
    return ok(null, `绑定成功,获得 ${dist.type} ${dist.num}`);
  }

  giftCode(m, body) {
    const code = typeof body.code === 'string' ? body.code.trim() : '';
    const gift = sample.giftCodes.find((g) => g.code === code);
    if (!gift) return refuse('兑换码不存在');
    if (this.usedGiftCodes.has(code)) return refuse('兑换码已被使用');
    this.usedGiftCodes.set(code, m.memberlist_id);
    this.credit(m, gift.currency, gift.amount, `兑换码 ${code}`);
    return ok(null, `兑换成功,获得 ${gift.name} +${gift.amount}`);
  }

  wish(m, body) {
    if (body.type !== '1' && body.type !== '2') return refuse('请选择许愿类型');
    const name = body.name ?? '';
    const req = body.req ?? '';
    if (name === '' || name.length > 30) return refuse('游戏名称不能为空且不能大于30个字');
    if (req.length > 150) return refuse('其他要求不能大于150个字');
    this.records.get(m.memberlist_id).wish.unshift({ type: Number(body.type), name, req, time: this.now() });
    return ok(null, '许愿提交成功,感谢您的支持');
  }

  suggest(m, body) {
    const qq = body.qq ?? '';
    const content = body.content ?? '';
    if (qq === '' || qq.length > 13) return refuse('联系QQ不能为空且不能大于13个字');
    if (content === '' || content.length > 300) return refuse('建议内容不能为空且不能大于300个字');
    this.records.get(m.memberlist_id).suggest.unshift({ content, addTime: this.now(), req: '', reqTime: 0, qq, ip: body.ip ?? '' });
    return ok(null, '建议提交成功,感谢您的反馈');
  }

  userData(m, kind) {
    if (!RECORD_KINDS.includes(kind)) return refuse('未知的记录类型');
    return ok(structuredClone(this.records.get(m.memberlist_id)[kind]), '获取成功');
  }

  transferReward(m, body) {
    const record = this.records.get(m.memberlist_id).gameRes.find((r) => String(r.id) === body.id);
    if (!record) return refuse('返利记录不存在', 404);
    if (record.status !== 1) return refuse(record.status === 2 ? '该返利已领取' : '该返利已失效');
    record.status = 2;
    record.stime = this.now();
    this.credit(m, CURRENCY_BY_TYPE[record.type] ?? 'bal', decimal(record.num), `转区返利 ${record.srname}`);
    return ok(null, `领取成功,获得 ${CURRENCY_NAMES[CURRENCY_BY_TYPE[record.type] ?? 'bal']} +${record.num}`);
  }

  gameRecharge(base, m, body) {
    const game = this.game(base, body.gid);
    if (!game) return refuse('请选择充值游戏', 404);
    if (!game.payChan.some((c) => c.id === body.payChan)) return refuse('请选择游戏充值通道');
    if (body.hbtype !== '1' && !(body.hbtype === '2' && game.htype === 2)) return refuse('请选择充值货币,充值货币不能为空.');
    const account = body.account ?? '';
    if (CJK.test(account)) return refuse('账号不能包含汉字');
    if (account.length < 4) return refuse('账号长度不能小于4位');
    if (account.length > 10) return refuse('账号长度不能超过10位');
    const amount = Number(body.h1amount);
    if (!Number.isInteger(amount) || amount <= 0) return refuse('请输入正确的充值金额');
    const field = CURRENCY_BY_TYPE[body.type];
    if (!field || !game.zftype.split(',').includes(body.type)) return refuse('请选择使用支付的货币.');
    if (decimal(m[field]) < amount) return refuse(`${CURRENCY_NAMES[field]}余额不足`);
    const bonus = Math.floor((amount * decimal(this.tier(m)?.czed)) / 100);
    const currency = body.hbtype === '2' ? game.h2name : game.h1name;
    this.credit(m, field, -amount, `兑换游戏 ${game.name}`);
    this.records.get(m.memberlist_id).gameRecharge.unshift({
      account,
      name: game.name,
      num1: String(amount),
      num2: '0',
      num3: String(bonus),
      type: Number(body.type),
      status: 1,
      time: this.now(),
    });
    return ok(null, `充值成功,${amount + bonus} ${currency}已发放至游戏账号 ${account}`);
  }

  // --- tiers and orders ---

  rechargeList(m) {
    const current = this.tier(m);
    const vips = sample.vipTiers.map((t) => {
      const entry = { ...t };
      if (current) {
        if (t.membervips_id === current.membervips_id) entry.buy = { status: 2, price: t.price };
        else if (t.membervips_id > current.membervips_id) entry.buy = { status: 1, price: String(decimal(t.price) - decimal(current.price)) };
        else entry.buy = { status: 0, price: '0' };
      }
      return entry;
    });
    return { status: 200, msg: '获取成功', vips, czzs: sample.topUpTiers.map((t) => ({ ...t })) };
  }

  createOrder(base, body) {
    const m = this.memberById(body.memberlist_id);
    if (!m) return refuse('会员信息获取失败,请重新登录', 404);
    if (body.type !== '3' && body.type !== '4') return refuse('请选择支付方式');
    let payAmount;
    let order;
    if (body.paytype === '1') {
      const tier = sample.topUpTiers.find((t) => t.num === body.sum);
      if (!tier) return refuse('充值金额不正确');
      if (!body.qq) return refuse('请填写联系QQ');
      payAmount = tier.num;
      order = { kind: 'topup', tier };
    } else if (body.paytype === '2') {
      const tier = sample.vipTiers.find((t) => String(t.membervips_id) === body.membervips_id);
      if (!tier) return refuse('会员类型不存在');
      const current = this.tier(m);
      if (current && tier.membervips_id < current.membervips_id) return refuse('不能开通低于当前等级的会员');
      payAmount = current && tier.membervips_id > current.membervips_id ? String(decimal(tier.price) - decimal(current.price)) : tier.price;
      order = { kind: 'vip', tier };
    } else {
      return refuse('订单类型不正确');
    }
    const d = new Date(this.clock());
    const outTradeNo = `TV${d.getFullYear()}${pad2(d.getMonth() + 1)}${pad2(d.getDate())}${pad2(d.getHours())}${pad2(d.getMinutes())}${pad2(d.getSeconds())}${String(++this.orderSeq).padStart(4, '0')}`;
    const record = {
      ordernum: outTradeNo,
      sum: payAmount,
      type: body.type === '3' ? 1 : 2,
      qq: body.qq === 'null' ? '' : body.qq,
      status: 0,
      time: this.now(),
    };
    this.records.get(m.memberlist_id).accountRecharge.unshift(record);
    this.orders.set(outTradeNo, { ...order, memberId: m.memberlist_id, payAmount, polls: 0, paid: false, record });
    return ok({ outTradeNo, payAmount, QrCode: `${base}/uploads/qr-pay-${outTradeNo}.svg` }, '订单创建成功,请扫码支付');
  }

  // Marks an order paid and credits what it bought, once.
  pay(outTradeNo) {
    const order = this.orders.get(outTradeNo);
    if (!order) throw new Error(`no order ${outTradeNo}`);
    if (order.paid) return;
    order.paid = true;
    order.record.status = 1;
    const m = this.members.get(order.memberId);
    if (order.kind === 'topup') {
      this.credit(m, 'bal', decimal(order.tier.sum) + decimal(order.tier.zsye), `账户储值 ${order.payAmount} 元`);
    } else {
      const t = order.tier;
      const renew = m.membervips_id === t.membervips_id;
      m.membervips_id = t.membervips_id;
      m.vips_name = String(t.membervips_id);
      m.vips = t.name;
      m.mark = t.mark;
      m.czed = t.czed;
      m.etime = (renew ? Math.max(m.etime, this.now()) : this.now()) + decimal(t.youxiaoqi) * DAY;
      if (!m.daylq || m.daylq.status === undefined) m.daylq = { status: 0, num: 0 };
      if (decimal(t.zsye) > 0) this.credit(m, 'gbal', decimal(t.zsye), `开通${t.name}赠送`);
    }
    this.grow(m, Math.floor(decimal(order.payAmount)), `账户储值 ${order.payAmount} 元`);
  }

  orderStatus(body) {
    const order = this.orders.get(body.outTradeNo);
    if (!order) return refuse('订单不存在', 404);
    order.polls += 1;
    if (!order.paid && order.polls >= this.orderPolls) this.pay(body.outTradeNo);
    return order.paid ? ok({ outTradeNo: body.outTradeNo, status: 1 }, '支付成功,感谢您的支持') : refuse('订单未支付', 201);
  }
}
