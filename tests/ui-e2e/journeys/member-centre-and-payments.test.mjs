// The member centre with its sign-in, daily gift and bindings; the recharge exchange from the
// member centre and from a game card; top-ups and memberships paid by QR code. Each journey from
// a fresh home against a fresh member service, logged in through the QR flow.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { journey, loginByQr, waitFor } from '../harness.mjs';

/** The JSON bodies the service received on a path, in order. */
const bodiesSent = async (service, path) => (await service.requests({ path })).map((r) => JSON.parse(r.body));
const memberOf = async (service, id = 10086) => (await service.control('GET', 'state')).members.find((m) => m.memberlist_id === id);
const balances = (app) => app.read('return [...document.querySelectorAll("[data-balance]")].map((b) => [b.dataset.balance, b.firstElementChild.textContent]);');
const balanceOf = async (app, field) => Object.fromEntries(await balances(app))[field];

/** Presses the innermost element within `root` whose text is `text`. */
async function clickTextIn(app, root, text) {
  const literal = JSON.stringify(text);
  const element = await waitFor(async () => (await root.findElements(By.xpath(`.//*[normalize-space(.)=${literal}][not(*[normalize-space(.)=${literal}])]`)))[0], { what: `the text ${text}` });
  await app.press(element);
}

async function openMemberCentre(app) {
  await app.chooseFromMenu('玩家中心', '会员中心');
  await app.waitForText('每日福利签到');
  await waitFor(async () => (await app.read('return document.querySelectorAll("[data-day-tile]").length;')) === 7, { what: 'the week strip' });
}

async function openStoredValue(app) {
  await app.chooseFromMenu('玩家中心', '会员储值');
  await app.waitForText('¥ 30元');
}

/**
 * How far (px) the middle of each field row of the dialog `box` lies from the dialog's middle: a
 * row is a field's label and input with the button joined to it.
 */
const fieldOffsets = (app, box) =>
  app.measure(
    `const dialog = box(arguments[0]);
     return [...arguments[0].querySelectorAll('input:not([type=radio])')].map((input) => {
       const field = input.closest('[data-slot=base]');
       const parts = [field, ...[...field.parentElement.children].filter((e) => e.tagName === 'BUTTON')].map(box);
       const left = Math.min(...parts.map((p) => p.left)), right = Math.max(...parts.map((p) => p.right));
       return Math.round((left + right) / 2 - (dialog.left + dialog.right) / 2);
     });`,
    box,
  );

/** Fails unless every field row of the dialog `box` sits in the dialog's middle (within 2 px). */
async function assertFieldsCentred(app, box, count) {
  const offsets = await fieldOffsets(app, box);
  assert.equal(offsets.length, count, 'the fields of the dialog');
  assert.ok(offsets.every((o) => Math.abs(o) <= 2), `fields off the dialog's middle by ${offsets} px`);
}

/** The dialog that shows `title`, once its opening motion has settled. */
async function dialog(app, title) {
  await app.waitForText(title);
  const box = await waitFor(async () => {
    for (const d of await app.driver.findElements(By.css('section[role=dialog]'))) {
      if ((await d.getAttribute('textContent')).includes(title) && (await d.isDisplayed())) return d;
    }
  }, { what: `the dialog ${title}` });
  await app.stopsMoving(box);
  return box;
}

async function typeInto(app, placeholder, text) {
  const input = await app.find(`input[placeholder=${JSON.stringify(placeholder)}]`);
  await app.press(input);
  const before = await input.getAttribute('value');
  for (let i = 0; i < before.length; i++) await input.sendKeys(Key.BACK_SPACE);
  await input.sendKeys(text);
  await waitFor(async () => (await input.getAttribute('value')) === text, { what: `"${text}" in ${placeholder} (it holds "${await input.getAttribute('value')}")` });
}

/** A button by its text within an element (the first one shown). */
async function buttonIn(root, text) {
  return waitFor(async () => {
    for (const b of await root.findElements(By.css('button'))) {
      if ((await b.getAttribute('textContent')).trim() === text && (await b.isDisplayed())) return b;
    }
  }, { what: `the button ${text}` });
}

/** Presses the button `text` of `root` once nothing covers it. */
async function press(app, root, text) {
  await app.press(await buttonIn(root, text));
}

/** Picks an option of a kit select: its trigger, then the option's text in the list. */
async function choose(app, trigger, option) {
  await app.press(trigger);
  const item = await waitFor(async () => {
    for (const o of await app.driver.findElements(By.css('[role=option]'))) if ((await o.getAttribute('textContent')).includes(option) && (await o.isDisplayed())) return o;
  }, { what: `the option ${option}` });
  await app.press(item);
  await waitFor(async () => (await app.driver.findElements(By.css('[role=listbox]'))).length === 0, { what: 'the list to close' });
}

/** The trigger of the kit select labelled `label`. */
const triggerOf = (app, label) =>
  waitFor(async () => {
    for (const base of await app.driver.findElements(By.css('[data-slot=base]'))) {
      const labels = await base.findElements(By.css('[data-slot=label]'));
      if (labels.length === 0 || !(await labels[0].getAttribute('textContent')).startsWith(label)) continue;
      const [trigger] = await base.findElements(By.css('button[data-slot=trigger]'));
      if (trigger && (await trigger.isDisplayed())) return trigger;
    }
  }, { what: `the select ${label}` });

/** Nothing a member typed that identifies them reached the program's logs. */
function assertNotLogged(app, secrets) {
  const logs = app.log('err') + app.log('out') + app.webviewLog();
  for (const secret of secrets) assert.ok(!logs.includes(secret), `the logs do not hold ${secret}`);
}

journey('the member centre shows the member, the level with its progress, the membership, the balances and the sign-in strip', async ({ service, launch }) => {
  const app = await launch();
  const member = await loginByQr(app, service);
  await openMemberCentre(app);
  await app.waitForText('ID' + member.memberlist_id);
  await app.waitForText('账号' + member.username);
  await app.waitForText(member.name);
  await app.waitForText(`还差 ${member.sjsxccz} 成长值可升到 ${member.xjname}`);
  assert.equal(await app.read('return document.querySelector("[aria-label=成长值进度条]").getAttribute("aria-valuenow");'), member.dqbfjd);
  await app.waitForText('会员权益');
  await app.waitForText(String(member.etime));
  assert.ok((await app.read('return document.querySelector("img[alt=会员标识]").src;')).endsWith(member.mark));
  assert.deepEqual(await balances(app), [['bal', member.bal], ['gbal', member.gbal], ['integral', member.integral], ['gold', member.gold]]);
  await app.waitForText('138****5678');
  await app.waitForText('实名认证');
  const signInfo = (await service.requests({ path: '/api/Member/Api/getSigngiftinfo' })).length;
  assert.equal(signInfo, 1, 'the sign-in entries are asked for once');
  // Days 1 and 2 signed, day 3 today and still to sign.
  assert.deepEqual(await app.read('return [...document.querySelectorAll("[data-day-tile]")].map((t) => t.dataset.dayTile);'), ['signed', 'signed', 'toSign', 'toSign', 'toSign', 'toSign', 'toSign']);
  await app.clickLabel('点击展开查看更多');
  await waitFor(async () => (await app.read('return document.querySelectorAll("[data-streak-card]").length;')) === 5, { what: 'the five streak cards' });
  await app.screenshot('member-centre');
});

journey('signing in and the daily gift show their toasts, their new button states and the balances the service now answers', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await openMemberCentre(app);
  await app.clickText('立即签到');
  await app.waitForText('签到成功,获得 会员币 +5');
  await app.waitForText('今日已签到');
  let member = await memberOf(service);
  await waitFor(async () => (await balanceOf(app, 'integral')) === member.integral, { what: 'the balance after signing in' });
  assert.equal(member.integral, '365');
  await waitFor(async () => (await app.read('return document.querySelectorAll("[data-day-tile=signed]").length;')) === 3, { what: 'today signed' });

  await app.clickText('会员每日领取');
  await app.waitForText('领取成功,获得 会员币 +5');
  await app.waitForText('今日已领取');
  member = await memberOf(service);
  await waitFor(async () => (await balanceOf(app, 'integral')) === member.integral, { what: 'the balance after the gift' });
  assert.equal(member.integral, '370');
  assert.equal(await app.read('return document.querySelector("[data-testid=daily-gift-count]").textContent;'), '13');
});

journey('a mobile number is bound and changed with the SMS codes the service sent; a wrong code changes nothing', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service, { memberId: 10087 });
  await openMemberCentre(app);
  const codeFor = async (mobile) => (await service.control('GET', 'state')).sms.filter((s) => s.mobile === mobile).at(-1)?.code;

  await app.clickText('绑定手机');
  let box = await dialog(app, '绑定手机号');
  await typeInto(app, '请输入手机号码.', '13912345678');
  await press(app, box, '获取验证码');
  await app.waitForText('验证码已发送');
  await app.waitForText('59秒后重发');
  const first = await waitFor(() => codeFor('13912345678'), { what: 'the SMS code' });
  await typeInto(app, '请输入手机验证码.', first);
  await app.screenshot('mobile-dialog');
  await assertFieldsCentred(app, box, 2);
  await press(app, box, '提交绑定');
  await app.waitForText('手机号绑定成功');
  await app.waitForText('139****5678');
  assert.equal((await memberOf(service, 10087)).mobile, '13912345678');

  await app.clickText('换绑');
  box = await dialog(app, '更改手机号');
  await typeInto(app, '请输入手机号码.', '13712345679');
  await press(app, box, '获取验证码');
  await app.waitForText('验证码已发送');
  const second = await waitFor(() => codeFor('13712345679'), { what: 'the second SMS code' });
  const wrong = second === '000000' ? '111111' : '000000';
  await typeInto(app, '请输入手机验证码.', wrong);
  await press(app, box, '提交绑定');
  await app.waitForText('验证码错误或已失效');
  assert.equal((await memberOf(service, 10087)).mobile, '13912345678');
  await typeInto(app, '请输入手机验证码.', second);
  await press(app, box, '提交绑定');
  await app.waitForText('手机号更换成功');
  await app.waitForText('137****5679');
  assert.equal((await memberOf(service, 10087)).mobile, '13712345679');
  const bound = await bodiesSent(service, '/api/Member/Memberlist/update');
  // The launcher writes body members in no set order: the record's key order is the interface's
  // own test; here the members and their values count.
  assert.deepEqual(Object.keys(bound.at(-1)).sort(), ['infostatus', 'memberlist_id', 'mobile', 'verify', 'verify_id']);
  assert.deepEqual(bound.map((b) => [b.infostatus, b.mobile]), [['0', '13912345678'], ['1', '13712345679'], ['1', '13712345679']]);
  assertNotLogged(app, ['13912345678', '13712345679', first, second]);
});

journey('an invite code binds while the programme runs and is refused once it has closed; the real-name notice leads to the form and the verified name', async ({ service, launch }) => {
  const app = await launch();
  const member = await loginByQr(app, service);
  await openMemberCentre(app);

  await service.control('POST', 'settings', { inviteOpen: false });
  await app.clickText('绑定邀请码');
  let box = await dialog(app, '绑定邀请码得好礼');
  await app.waitForText('绑定邀请码 赠送 10 福利金');
  await assertFieldsCentred(app, box, 1);
  await typeInto(app, '请输入邀请码.', 'TV8888');
  await press(app, box, '提交绑定');
  await app.waitForText('邀请绑定功能暂未开启.');
  await service.control('POST', 'settings', { inviteOpen: true });
  await press(app, box, '提交绑定');
  await app.waitForText('绑定成功,获得 福利金 10');
  await app.waitForText('已完成绑定');
  await waitFor(async () => (await balanceOf(app, 'gbal')) === String(Number(member.gbal) + 10), { what: 'the invite bonus' });

  await app.clickText('实名认证');
  box = await dialog(app, '实名提示');
  await press(app, box, '去认证');
  box = await dialog(app, '防沉迷认证');
  await typeInto(app, '请输入真实姓名.', '李白');
  await typeInto(app, '请输入身份证号.', '330106199001011234');
  await typeInto(app, '请输入联系QQ.', '0123');
  await press(app, box, '提交认证');
  await app.waitForText('QQ号输入错误,请输入正确QQ号');
  await typeInto(app, '请输入联系QQ.', '28374651');
  await app.screenshot('real-name-form');
  await assertFieldsCentred(app, box, 3);
  await press(app, box, '提交认证');
  await app.waitForText('实名认证成功');
  await app.waitForText('李白');
  await app.find('img[alt=认证]');
  await app.waitForText('283******');
  const sent = (await bodiesSent(service, '/api/Member/Memberlist/updates')).at(-1);
  assert.deepEqual(sent, { memberlist_id: '10086', real_name: '李白', sfnum: '330106199001011234', qq: '28374651' });
  assertNotLogged(app, ['330106199001011234', '28374651']);
});

const exchangeKeys = ['gid', 'payChan', 'hbtype', 'type', 'account', 'h1amount', 'h2amount', 'h1zs', 'typeName'].sort();

/** Fills the open exchange dialog: channel, account, a preset amount and a payment type; then submits. */
async function fillExchange(app, box, { account, amount, payWith }) {
  await choose(app, await triggerOf(app, '充值通道'), '官方充值通道');
  await typeInto(app, '请输入您的游戏账号', account);
  await clickTextIn(app, box, `${amount}元`);
  await clickTextIn(app, box, payWith);
  await waitFor(async () => (await app.read('return document.querySelector("[data-testid=payment-line]").textContent;')) === `${payWith}：${amount}`, { what: 'the payment line' });
}

journey('a recharge exchange from the member centre and from a game card sends the form record and lowers the balance by the amount', async ({ service, launch }) => {
  const app = await launch();
  const member = await loginByQr(app, service);
  await openMemberCentre(app);

  await app.clickText('游戏兑换');
  let box = await dialog(app, '充值兑换');
  assert.equal(await (await buttonIn(box, '立即充值')).isEnabled(), false, 'no game chosen: nothing can be sent');
  assert.equal((await service.requests({ path: '/api/Member/Api/gameExchangeHandle' })).length, 0);
  await choose(app, await triggerOf(app, '充值游戏'), '龙城霸业');
  await app.waitForText('绑定元宝');
  await fillExchange(app, box, { account: 'yx8888', amount: 100, payWith: '苍穹币' });
  await app.screenshot('exchange-dialog');
  // The option cards' label and description sit in the card's middle.
  const optionOffsets = await app.measure(
    `return [...arguments[0].querySelectorAll('label[data-selected]')].map((card) => {
       const text = document.createRange();
       text.selectNodeContents(card.children[1]);
       const t = text.getBoundingClientRect(), c = box(card);
       return [Math.round((t.left + t.right) / 2 - (c.left + c.right) / 2), Math.round((t.top + t.bottom) / 2 - (c.top + c.bottom) / 2)];
     });`,
    box,
  );
  assert.ok(optionOffsets.length > 0 && optionOffsets.flat().every((o) => Math.abs(o) <= 2), `option contents off their cards' middle: ${JSON.stringify(optionOffsets)}`);
  await press(app, box, '立即充值');
  await app.waitForText('充值成功', { exact: false });
  let sent = (await bodiesSent(service, '/api/Member/Api/gameExchangeHandle')).at(-1);
  assert.deepEqual(Object.keys(sent).sort(), exchangeKeys);
  assert.deepEqual(sent, { gid: '101', payChan: '10101', hbtype: '1', type: '1', account: 'yx8888', h1amount: '100', h2amount: '0', h1zs: '0', typeName: '' });
  const afterFirst = String(Number(member.bal) - 100);
  await waitFor(async () => (await balanceOf(app, 'bal')) === afterFirst, { what: 'the balance after the exchange' });

  await app.clickText('推荐游戏');
  await app.pressOnHover(await app.find('[data-game-card="102"]'), '兑换充值');
  box = await dialog(app, '充值兑换');
  await app.waitForText('仙玉');
  await fillExchange(app, box, { account: 'tj2026', amount: 50, payWith: '苍穹币' });
  await press(app, box, '立即充值');
  await app.waitForText('充值成功', { exact: false });
  sent = (await bodiesSent(service, '/api/Member/Api/gameExchangeHandle')).at(-1);
  assert.deepEqual(Object.keys(sent).sort(), exchangeKeys);
  assert.equal(sent.gid, '102');
  assert.equal((await memberOf(service)).bal, String(Number(member.bal) - 150));
  await openMemberCentre(app);
  assert.equal(await balanceOf(app, 'bal'), String(Number(member.bal) - 150));
});

/** Waits for the payment dialog of a new order and returns its order number. */
async function paymentDialog(app, service, amount) {
  const box = await dialog(app, '支付界面');
  await app.find('img[alt=支付二维码]');
  assert.equal(await app.read('return document.querySelector("[data-testid=pay-amount]").textContent;'), String(amount));
  const orders = (await service.control('GET', 'state')).orders;
  return { box, outTradeNo: orders.at(-1).outTradeNo };
}

async function payAndWait(app, service, outTradeNo) {
  await service.control('POST', 'orders/pay', { outTradeNo });
  // The dialog asks once a second: the confirmation shows within 2 s of the payment.
  await app.waitForText('支付成功,感谢您的支持', { timeout: 2000 });
  await app.waitForNoText('支付界面');
}

journey('a top-up and a membership are paid by QR code: the service confirms, the dialog closes and the new balance and membership show; a closed dialog asks no more', async ({ service, launch }) => {
  await service.control('POST', 'settings', { orderPolls: 100000 });
  const app = await launch();
  const member = await loginByQr(app, service);
  await openStoredValue(app);
  await app.screenshot('stored-value');
  // Each tier's badge 240 x 160, above the heading "会员权益" below the banner.
  const badges = await app.measure(
    `return [...document.querySelectorAll('[data-tier-card]')].map((card) => {
       const badge = box(card.querySelector('[data-testid=tier-badge]')), heading = box(card.children[1]);
       return [badge.width, badge.height, badge.bottom <= heading.top];
     });`,
  );
  assert.ok(badges.length > 0);
  assert.deepEqual(badges, badges.map(() => [240, 160, true]));

  await app.clickText('¥ 30元');
  await app.clickText('微信');
  await waitFor(async () => (await app.read('return document.querySelector("[data-testid=credited-total]").textContent;')) === '315', { what: 'the credited total' });
  // The two chosen cards carry the 18 x 18 tick in their very corner.
  const ticks = await app.measure(
    `return [...document.querySelectorAll('[data-testid=corner-tick]')].map((tick) => {
       const t = box(tick), card = box(tick.closest('label'));
       return [t.width, t.height, card.right - t.right, card.bottom - t.bottom];
     });`,
  );
  assert.deepEqual(ticks, [[18, 18, 0, 0], [18, 18, 0, 0]]);
  await typeInto(app, '请输入联系QQ', '28374651');
  await app.clickText('立即充值');
  await app.waitForText('订单创建成功,请扫码支付');
  let { outTradeNo } = await paymentDialog(app, service, 30);
  const created = (await bodiesSent(service, '/api/Pays/CreatePayment')).at(-1);
  assert.deepEqual(created, { memberlist_id: '10086', membervips_id: '0', sum: '30', bg: '', name: '', mark: '', type: '3', paytype: '1', qq: '28374651', typename: '微信', zsye: '15', sj: '300' });
  await app.screenshot('payment-dialog');
  await payAndWait(app, service, outTradeNo);
  assert.equal((await memberOf(service)).bal, String(Number(member.bal) + 315));

  // Membership: an upgrade from the silver tier to the gold one.
  await app.waitForText('升级会员（补差价 68 元）');
  await app.clickText('升级会员（补差价 68 元）');
  let box = await dialog(app, '开通会员');
  await app.screenshot('membership-dialog');
  assert.deepEqual(await app.measure(`const b = box(arguments[0].querySelector('[data-testid=tier-badge]')); return [b.width, b.height];`, box), [160, 110]);
  await press(app, box, '确定支付');
  ({ outTradeNo } = await paymentDialog(app, service, 68));
  const vip = (await bodiesSent(service, '/api/Pays/CreatePayment')).at(-1);
  assert.deepEqual([vip.membervips_id, vip.sum, vip.paytype, vip.qq, vip.zsye, vip.sj, vip.type, vip.typename], ['2', '68', '2', 'null', '0', '0', '4', '支付宝']);
  await payAndWait(app, service, outTradeNo);
  assert.equal((await memberOf(service)).membervips_id, 2);
  await waitFor(async () => (await app.read('return document.querySelector("[data-tier-card=\\"2\\"]")?.textContent ?? "";')).includes('续费会员'), { what: 'the renewal button of the new tier' });

  // A dialog closed before payment asks nothing more.
  await app.clickText('¥ 100元');
  await typeInto(app, '请输入联系QQ', '28374651');
  await app.clickText('立即充值');
  ({ box } = await paymentDialog(app, service, 100));
  await sleep(1500);
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await app.waitForNoText('支付界面');
  const { seq } = (await service.requests({ path: '/api/Pays/PaymentState' })).at(-1) ?? { seq: 0 };
  await sleep(3000);
  assert.deepEqual(await service.requests({ path: '/api/Pays/PaymentState', since: seq }), []);
  await openMemberCentre(app);
  assert.equal(await balanceOf(app, 'bal'), String(Number(member.bal) + 315));
});

journey('logging out on 会员储值 leaves it at once; a top-up after another member logged in is that member\'s', async ({ service, launch }) => {
  await service.control('POST', 'settings', { orderPolls: 100000 });
  const app = await launch();
  await loginByQr(app, service);
  await openStoredValue(app);
  await app.noteTexts();
  await app.chooseFromMenu('ID：10086', '退出登录');
  await waitFor(async () => new URL(await app.driver.getCurrentUrl()).pathname === '/', { what: 'the home page after the logout' });
  await app.waitForNoted('您还没有登录,请先完成登录后前往.');
  await app.waitForNoText('¥ 30元');

  await loginByQr(app, service, { memberId: 10087 });
  await openStoredValue(app);
  await app.clickText('¥ 30元');
  await typeInto(app, '请输入联系QQ', '28374651');
  await app.clickText('立即充值');
  await app.waitForText('订单创建成功,请扫码支付');
  await paymentDialog(app, service, 30);
  const created = (await bodiesSent(service, '/api/Pays/CreatePayment')).at(-1);
  assert.equal(created.memberlist_id, '10087');
});
