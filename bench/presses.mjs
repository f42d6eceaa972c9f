// From a press to the new content painted, in the real launcher driven through WebDriver as the
// journeys drive it: every route of the route table reached by the control a person uses, every
// dialog opened by its own control, the title bar's menu, and a press on plain text beside them.
//
// The page times itself: a probe armed before each press takes the press's event time (its
// pointerdown), watches the document until the new content with its data is there (each row's
// `shows`), then waits two animation frames: the frame with the content has been painted. The
// WebDriver round trips before and after the press are not part of the figure.
//
// Each round is a fresh launcher in a fresh home, logged in by QR code, so that every round pays
// for a page's first visit (its chunk, its first data request) as a person's first visit does.
//
//   BUILD=build tests/e2e/in_session.sh node bench/presses.mjs      (inside `unshare -n`)
// BUILD is a build folder configured with -DLUDORA_AUTOMATION=ON; PRESS_ROUNDS (5) the rounds;
// PRESS_LAUNCHERS a comma-separated list of launchers to compare in alternating rounds;
// PRESS_LATENCY_MS a wait before every answer of the member service after the login.
import { harness, pages } from './journeys.mjs';

const { freshHome, launch, loginByQr, settings, startService, waitFor } = harness;
const { openPage } = pages;

const ROUNDS = Number(process.env.PRESS_ROUNDS) || 5;
// Passes over the presses in each launcher: the second and later find the routes' chunks loaded
// and their components built once, which bounds what loading them ahead can give.
const PASSES = Number(process.env.PRESS_PASSES) || 1;
// For finding where the time goes: a style sheet added to the page after the launch (for
// example "*{backdrop-filter:none!important}").
const STYLE = process.env.PRESS_STYLE;
// For the same: each press's native calls (command, start and end from the press, ms) and the
// scripts and styles it loaded, printed beside its time.
const TRACE = !!process.env.PRESS_TRACE;
// A service as far away as a real one: every answer of the member service after the login
// waits this long (the loopback service answers in a millisecond or two).
const LATENCY = Number(process.env.PRESS_LATENCY_MS) || 0;

const tracer = `
  const handler = window.webkit?.messageHandlers?.ludora;
  if (handler && !window.__pressTrace) {
    window.__pressTrace = [];
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => {
      const entry = { cmd: message?.cmd, start: performance.now() };
      window.__pressTrace.push(entry);
      const answer = post(message);
      Promise.resolve(answer).finally(() => (entry.end = performance.now()));
      return answer;
    };
  }`;

// --- what the page checks: JavaScript expressions over the helpers of the probe ---

const literal = (text) => (text.includes("'") ? `"${text}"` : `'${text}'`);
/** An element showing exactly `text` (the innermost one) is laid out. */
const text = (t) => `xp(${JSON.stringify(`//body//*[normalize-space(.)=${literal(t)}][not(*[normalize-space(.)=${literal(t)}])]`)})`;
const css = (selector) => `css(${JSON.stringify(selector)})`;
const at = (path) => `location.pathname === ${JSON.stringify(path)}`;
/** A picture that has arrived and been decoded. */
const picture = (selector) => `loaded(${JSON.stringify(selector)})`;
const all = (...checks) => checks.map((c) => `(${c})`).join(' && ');
const dialog = (...checks) => all(css('section[role=dialog]'), ...checks);

const probe = (check) => `
  const visible = (e) => !!e && e.getClientRects().length > 0;
  const xp = (expr) => {
    const found = document.evaluate(expr, document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    for (let i = 0; i < found.snapshotLength; i++) if (visible(found.snapshotItem(i))) return true;
    return false;
  };
  const css = (selector) => [...document.querySelectorAll(selector)].some(visible);
  const loaded = (selector) => [...document.querySelectorAll(selector)].some((img) => visible(img) && img.complete && img.naturalWidth > 0);
  const check = () => { try { return !!(${check}); } catch { return false; } };
  window.__pressProbe?.stop();
  const probe = { press: undefined, found: undefined, painted: undefined, shownBefore: check() };
  const look = () => {
    if (probe.press === undefined || probe.found !== undefined || !check()) return;
    probe.found = performance.now();
    stop();
    requestAnimationFrame(() => requestAnimationFrame(() => { probe.painted = performance.now(); }));
  };
  const observer = new MutationObserver(look);
  // A picture's arrival changes no node: its load event counts as a change.
  const pressed = (event) => {
    if (probe.press !== undefined) return;
    probe.dispatched = performance.now();
    probe.press = Math.min(event.timeStamp, probe.dispatched);
    look();
  };
  const stop = () => {
    observer.disconnect();
    removeEventListener('pointerdown', pressed, true);
    removeEventListener('mousedown', pressed, true);
    document.removeEventListener('load', look, true);
  };
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  addEventListener('pointerdown', pressed, true);
  addEventListener('mousedown', pressed, true);
  document.addEventListener('load', look, true);
  window.__pressProbe = { probe, stop };
  return probe.shownBefore;`;

/** Arms the probe for `check`, makes the press `act`, and returns press to painted in ms. */
async function timed(app, what, check, act) {
  if ((await app.read(probe(check))) && check !== 'true') throw new Error(`${what}: its content shows before the press`);
  await act();
  const result = await waitFor(() => app.read('const p = window.__pressProbe?.probe; return p && p.painted !== undefined && p;'), {
    timeout: 30000,
    step: 20,
    what: `${what} painted`,
  }).catch(async (error) => {
    const state = await app.read('return { path: location.pathname, probe: window.__pressProbe?.probe };');
    error.message += ` (${JSON.stringify(state)})`;
    throw error;
  });
  if (process.env.PRESS_VERBOSE) console.error(what, Math.round(result.painted - result.press), Math.round(result.dispatched - result.press), Math.round(result.found - result.dispatched));
  if (TRACE) {
    const { calls, loads } = await app.read(
      `const from = arguments[0], to = arguments[1];
       const at = (t) => Math.round(t - from);
       return {
         calls: (window.__pressTrace ?? []).filter((e) => e.start >= from && e.start <= to).map((e) => \`\${e.cmd} \${at(e.start)}–\${e.end === undefined ? '?' : at(e.end)}\`),
         loads: performance.getEntriesByType('resource').filter((e) => e.startTime >= from && e.startTime <= to && /\\.(js|css)$/.test(e.name))
           .map((e) => \`\${e.name.split('/').pop()} \${at(e.startTime)}–\${at(e.responseEnd)}\`),
       };`,
      result.press,
      result.found,
    );
    console.error(`  found ${Math.round(result.found - result.press)}, painted ${Math.round(result.painted - result.press)}; calls: ${calls.join(', ')}; loads: ${loads.join(', ')}`);
  }
  return result.painted - result.press;
}

const escape = async (app) => {
  await app.driver.actions().sendKeys('\uE00C').perform();
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog], [role=menu]").length')) === 0, { what: 'the dialog to close' });
};

/** The title bar's member-centre menu opened and still, as chooseFromMenu leaves it before the item's press. */
async function menuOpen(app) {
  await app.clickText('玩家中心');
  await app.waitForText('会员中心');
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=menuitem]").length')) > 0, { what: 'the menu' });
  const items = await app.driver.findElements({ css: '[role=menu]' });
  await app.stopsMoving(items[0]);
}

async function menuItem(app, item) {
  for (const element of await app.driver.findElements({ css: '[role=menuitem]' }))
    if ((await element.getAttribute('textContent')).trim().startsWith(item) && (await element.isDisplayed())) return element;
  throw new Error(`no menu item ${item}`);
}

const memberCentre = all(at('/user/member'), text('每日福利签到'), 'document.querySelectorAll("[data-day-tile]").length === 7');

// The routes, each by the control a person uses, with what shows once it is there with its data;
// `before` brings the launcher to where the control is (not timed).
const viaMenu = (item, path, shows) => ({
  name: `${path} (玩家中心 › ${item})`,
  kind: 'route',
  before: menuOpen,
  press: async (app) => (await menuItem(app, item)).click(),
  shows: all(at(path), shows),
});
const viaMemberCentre = (link, path, shows) => ({
  name: `${path} (会员中心 › ${link})`,
  kind: 'route',
  before: async (app) => {
    await openPage(app, '会员中心');
    await app.waitForText('每日福利签到');
  },
  press: (app) => (link === '等级特权' ? app.find('img[alt="特权"]').then((img) => app.press(img)) : app.clickText(link)),
  shows: all(at(path), shows),
});

const toHome = async (app) => {
  if (new URL(await app.driver.getCurrentUrl()).pathname !== '/') await app.clickText('推荐游戏');
  await waitFor(() => app.read('return !!document.querySelector("[data-cards] [data-game-card]")'), { what: 'the home grid' });
};

const presses = [
  { name: 'plain text (每日福利签到)', kind: 'plain', before: (app) => openPage(app, '会员中心'), press: (app) => app.clickText('每日福利签到'), shows: 'true' },
  { name: '玩家中心 menu', kind: 'menu', before: async () => {}, press: (app) => app.clickText('玩家中心'), shows: css('[role=menuitem]') },
  { name: '/game/lately (最近游戏)', kind: 'route', before: toHome, press: (app) => app.clickText('最近游戏'), shows: all(at('/game/lately'), css('input[aria-label="搜索游戏"]'), '!document.querySelector("[aria-label=game-tabs]")') },
  { name: '/ (推荐游戏)', kind: 'route', before: async () => {}, press: (app) => app.clickText('推荐游戏'), shows: all(at('/'), css('[data-cards] [data-game-card]')) },
  { name: '/help (新手教程)', kind: 'route', before: async () => {}, press: (app) => app.clickLabel('新手教程'), shows: all(at('/help'), text('新手指引')) },
  { name: '/user/wish (交流中心)', kind: 'route', before: async () => {}, press: (app) => app.clickLabel('交流中心'), shows: all(at('/user/wish'), text('许愿须知:')) },
  viaMenu('会员中心', '/user/member', memberCentre),
  viaMenu('会员储值', '/user/stored', all(text('¥ 30元'), css('[data-tier-card] button'))),
  viaMenu('福利兑换', '/user/cdKey', css('#cdkey-form')),
  viaMenu('兑换记录', '/user/exchangeLog', text('天剑奇缘')),
  viaMenu('转区领取', '/user/gameRes', text('霸刀无双')),
  viaMenu('我的收藏', '/user/collect', text('我收藏的游戏')),
  viaMenu('游戏工具', '/user/tools', css('[data-tool-card]')),
  viaMemberCentre('储值记录', '/user/accountRecharge', text('TV20261201102233001')),
  viaMemberCentre('货币记录', '/user/balance', text('每日签到奖励')),
  viaMemberCentre('成长值', '/user/growth', text('账户储值 100 元')),
  viaMemberCentre('等级特权', '/user/introduce', text('施工中...')),
  { name: 'avatar menu (账号)', kind: 'menu', before: toHome, press: (app) => app.clickText('账号：yunxiao88'), shows: css('[role=menuitem]') },
  {
    name: '/user/member (avatar menu › 账号)',
    kind: 'route',
    before: async (app) => app.stopsMoving(await app.find('[role=menu]')),
    press: async (app) => app.press(await menuItem(app, 'ID：')),
    shows: memberCentre,
  },
  // Dialogs.
  { name: 'customer service (联系客服)', kind: 'dialog', before: async () => {}, press: (app) => app.clickLabel('联系客服'), shows: dialog(picture('img[alt="QR Code"]')), after: escape },
  {
    name: 'game drawer (card › 详情介绍)',
    kind: 'dialog',
    before: toHome,
    press: (app) => app.find('[data-game-card="101"]').then((card) => app.pressOnHover(card, '详情介绍')),
    shows: dialog(text('双线1区')),
  },
  {
    name: '/game/details/101 (drawer › 前往详情页)',
    kind: 'route',
    before: async (app) => app.stopsMoving(await app.find('section[role=dialog]')),
    press: (app) => app.clickText('前往详情页'),
    shows: all(at('/game/details/101'), text('游戏详情')),
  },
  {
    name: 'exchange (card › 兑换充值)',
    kind: 'dialog',
    before: toHome,
    press: (app) => app.find('[data-game-card="102"]').then((card) => app.pressOnHover(card, '兑换充值')),
    shows: dialog(text('充值兑换'), text('仙玉')),
    after: escape,
  },
  {
    name: 'tool drawer (游戏工具 › 多开助手)',
    kind: 'dialog',
    before: async (app) => {
      await openPage(app, '游戏工具');
      await app.waitForText('多开助手');
    },
    press: (app) => app.clickText('多开助手'),
    shows: dialog(text('浏览次数')),
    after: escape,
  },
  ...[
    ['换绑', dialog(text('更改手机号'), 'document.querySelector("section[role=dialog] input")')],
    ['绑定邀请码', dialog(text('绑定邀请码 赠送 10 福利金'))],
    ['游戏兑换', dialog(text('充值兑换'), 'document.querySelector("section[role=dialog] button")')],
    ['实名认证', dialog(text('实名提示'))],
  ].map(([control, shows]) => ({
    name: `${control} (会员中心)`,
    kind: 'dialog',
    before: async (app) => {
      if (new URL(await app.driver.getCurrentUrl()).pathname !== '/user/member') await openPage(app, '会员中心');
      await waitFor(() => app.read('return document.querySelectorAll("[data-day-tile]").length === 7'), { what: 'the member centre' });
    },
    press: (app) => app.clickText(control),
    shows,
    after: control === '实名认证' ? undefined : escape,
  })),
  {
    name: '防沉迷认证 (实名提示 › 去认证)',
    kind: 'dialog',
    before: async (app) => app.stopsMoving(await app.find('section[role=dialog]')),
    press: (app) => app.clickText('去认证'),
    shows: dialog(text('防沉迷认证')),
    after: escape,
  },
  {
    name: 'membership (会员储值 › tier)',
    kind: 'dialog',
    before: async (app) => {
      await openPage(app, '会员储值');
      await app.waitForText('¥ 30元');
    },
    press: async (app) => app.press(await app.find('[data-tier-card] button')),
    shows: dialog(text('开通会员'), text('确定支付')),
  },
  {
    name: 'payment (开通会员 › 确定支付)',
    kind: 'dialog',
    before: async (app) => app.stopsMoving(await app.find('section[role=dialog]')),
    press: (app) => app.clickText('确定支付'),
    shows: dialog(text('支付界面'), picture('img[alt=支付二维码]')),
    after: escape,
  },
  {
    name: 'payment (会员储值 › 立即充值)',
    kind: 'dialog',
    before: async (app) => {
      await app.clickText('¥ 30元');
      await app.clickText('微信');
      const qq = await app.find('input[placeholder="请输入联系QQ"]');
      await app.press(qq);
      await qq.sendKeys('28374651');
    },
    press: (app) => app.clickText('立即充值'),
    shows: dialog(text('支付界面'), picture('img[alt=支付二维码]')),
    after: escape,
  },
  { name: 'plain text (会员权益)', kind: 'plain', before: async () => {}, press: (app) => app.clickText('会员权益'), shows: 'true' },
];

// --- rounds ---

const rank = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
};

async function round(times) {
  // Orders stay unpaid while a payment dialog is open.
  const service = await startService(['--login-delay-ms=-1']);
  await service.control('POST', 'settings', { orderPolls: 100000 });
  const home = freshHome();
  let app;
  try {
    app = await launch(home);
    const mode = /^rendering: (.*)$/m.exec(app.log('err'))?.[1] ?? 'unknown';
    await waitFor(() => app.read('return !!document.querySelector("[data-cards] [data-game-card]")'), { what: 'the home grid' });
    // The QR dialog, before the login it leads to.
    times.get('login (会员登录)').push(await timed(app, 'login', dialog(picture('img[alt="微信二维码"]')), () => app.clickText('会员登录')));
    await escape(app);
    await loginByQr(app, service);
    if (TRACE) await app.read(tracer);
    if (LATENCY) await service.control('POST', 'faults', { server: 'member', path: '*', mode: 'slow', delayMs: LATENCY });
    if (STYLE) await app.read('const s = document.createElement("style"); s.textContent = arguments[0]; document.head.append(s);', STYLE);
    for (let pass = 0; pass < PASSES; pass++) {
      for (const p of presses) {
        await p.before(app);
        times.get(named(p.name, pass)).push(await timed(app, p.name, p.shows, () => p.press(app)));
        if (p.after) await p.after(app);
        else if (p.kind === 'menu' && !p.name.startsWith('avatar')) await escape(app);
      }
      // Back where the first pass began.
      await toHome(app);
    }
    app.expectNoConsoleErrors();
    return mode;
  } finally {
    if (app) await app.stop();
    await service.stop();
    await home.remove();
  }
}

const named = (name, pass) => (pass === 0 ? name : `${name}, pass ${pass + 1}`);
const kinds = new Map([['login (会员登录)', 'dialog'], ...Array.from({ length: PASSES }, (_, pass) => presses.map((p) => [named(p.name, pass), p.kind])).flat()]);
// PRESS_LAUNCHERS="a.exe,b.exe" compares builds: each round runs each of them in turn (the order
// rotating), so that the load of a shared machine falls on all of them alike.
const launchers = process.env.PRESS_LAUNCHERS?.split(',') ?? [settings.launcher];
const results = launchers.map(() => new Map([...kinds.keys()].map((name) => [name, []])));
const modes = new Set();
for (let r = 0; r < ROUNDS; r++) {
  for (let k = 0; k < launchers.length; k++) {
    const which = (r + k) % launchers.length;
    settings.launcher = launchers[which];
    modes.add(await round(results[which]));
  }
}

const ms = (v) => Math.round(v);
console.log(`rendering: ${[...modes].join('; ')}; ${ROUNDS} rounds, a fresh launcher each${LATENCY ? `, every service answer ${LATENCY} ms late` : ''}; press to the content painted, ms`);
launchers.forEach((launcher, which) => {
  const times = results[which];
  if (launchers.length > 1) console.log(launcher);
  console.table(
    [...times].map(([name, values]) => ({ press: name, kind: kinds.get(name), p50: ms(rank(values, 0.5)), p95: ms(rank(values, 0.95)), all: values.map(ms).join(' ') })),
  );
  for (let pass = 0; pass < PASSES; pass++) {
    for (const kind of ['plain', 'menu', 'route', 'dialog']) {
      const values = [...times].filter(([name]) => kinds.get(name) === kind && (pass === 0 ? !name.includes(', pass ') : name.endsWith(`, pass ${pass + 1}`))).flatMap(([, v]) => v);
      console.log(`${PASSES > 1 ? `pass ${pass + 1}, ` : ''}${kind}: p50 ${ms(rank(values, 0.5))} ms, p95 ${ms(rank(values, 0.95))} ms (${values.length} presses)`);
    }
  }
});
