// The member's record pages with their pagers and empty states, a rebate claimed, a gift code
// redeemed twice, a wish and a suggestion sent and read back, and the help page with the
// service's formatting and none of its scripts. Each journey from a fresh home.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { journey, loginByQr, waitFor } from '../harness.mjs';
import { openPage, tableRows } from './member-pages.mjs';

// Each record page, the member's sample record that shows there, and a text only that page shows.
const recordPages = [
  { page: '储值记录', title: '订单号', sample: 'TV20261201102233001', kind: 'accountRecharge' },
  { page: '货币记录', title: '记录信息', sample: '每日签到奖励', kind: 'balance' },
  { page: '成长值', title: '成长值记录', sample: '账户储值 100 元', kind: 'growth' },
  { page: '兑换记录', title: '游戏兑换记录', sample: '天剑奇缘', kind: 'gameRecharge' },
  { page: '转区领取', title: '游戏转区领取', sample: '霸刀无双', kind: 'gameRes' },
];

/** The service's answer to a member's request, as the member's own client would get it. */
const memberAnswer = async (service, token, path) => (await fetch(service.base + path, { headers: { Authorization: token } })).json();

// The pager's page buttons by number; the current one carries " active" in its label.
const pagerItems = (app) =>
  app.read('return [...document.querySelectorAll("[aria-label^=\'第 \'][aria-label*=\' 页\']")].map((b) => b.getAttribute("aria-label").replace(/ active$/, ""));');

journey('each record page shows the sample member\'s records as the service keeps them', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  const token = (await service.requests({ path: '/api/Member/Api/getUserInfo' })).at(-1).headers.authorization;
  for (const { page, title, sample, kind } of recordPages) {
    await openPage(app, page);
    await app.waitForText(title);
    await app.waitForText(sample, { timeout: 10000 });
    const kept = (await memberAnswer(service, token, `/api/Member/Api/getUserData?type=${kind}`)).data;
    assert.equal((await tableRows(app)).length, kept.length, `${title}: one row a record`);
    await app.screenshot(`records-${kind}`);
  }
  // The top-up records' cells as the page renders them.
  await openPage(app, '储值记录');
  await app.waitForText('TV20261201102233001');
  const [paid, unpaid] = await tableRows(app);
  assert.deepEqual(paid.slice(0, 5), ['TV20261201102233001', '100', '微信', '28374651', '已支付']);
  assert.deepEqual(unpaid.slice(2, 5), ['支付宝', '28374651', '未支付']);
  // The exchange records' cells as the page renders them.
  await openPage(app, '兑换记录');
  await app.waitForText('天剑奇缘', { timeout: 10000 });
  const [first, second] = await tableRows(app);
  assert.deepEqual(first.slice(0, 6), ['yx8888', '龙城霸业', '100', '5', '苍穹币', '充值成功']);
  assert.match(first[6], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  assert.deepEqual(second.slice(1, 6), ['天剑奇缘', '60', '0', '福利金', '充值失败']);
  app.expectNoConsoleErrors();
});

journey('25 records take three pages, the third holding the last five, on every record page', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service, { memberId: 10088 });
  for (const { page, title, kind } of recordPages) {
    await openPage(app, page);
    await app.waitForText(title);
    await waitFor(async () => (await tableRows(app)).length === 10, { timeout: 10000, what: `${title}: the first ten rows` });
    assert.deepEqual(await pagerItems(app), ['第 1 页', '第 2 页', '第 3 页'], `${title}: three pages`);
    await app.clickLabel('第 3 页');
    await waitFor(async () => (await tableRows(app)).length === 5, { what: `${title}: five rows on the third page` });
    const shown = (await tableRows(app)).map((cells) => cells.join(' '));
    const numbers = shown.map((text) => Number((/第(\d+)/.exec(text) ?? /LONG0*(\d+)/.exec(text) ?? /lw0*(\d+)/.exec(text) ?? [])[1]));
    assert.deepEqual(numbers, [21, 22, 23, 24, 25], `${title}: the last five`);
    await app.screenshot(`records-${kind}-page-3`);
  }
  app.expectNoConsoleErrors();
});

journey('a member without records sees the empty state and no pager on every record page', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service, { memberId: 10087 });
  for (const { page, title, kind } of recordPages) {
    await openPage(app, page);
    await app.waitForText(title);
    await app.waitForText('暂无数据', { timeout: 10000 });
    assert.deepEqual(await pagerItems(app), [], `${title}: no pager`);
    await app.screenshot(`records-${kind}-empty`);
  }
  app.expectNoConsoleErrors();
});

journey('a rebate claimed: the success toast, and the row in the state the service now answers', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await openPage(app, '转区领取');
  await app.waitForText('如需领取转区返利,请点击表格最右侧的 领取 按钮已领取转区返利.');
  await app.waitForText('霸刀无双', { timeout: 10000 });
  const before = await tableRows(app);
  const row = before.findIndex((cells) => cells.includes('霸刀无双'));
  assert.deepEqual(before[row].slice(5, 6), ['未领取']);
  assert.equal(before.filter((cells) => cells.at(-1) === '领取').length, 1, 'only the unclaimed rebate has a button');
  const rowHeights = await app.measure(`return [...document.querySelectorAll('[role=grid][aria-label=table] tbody tr')].map((row) => box(row).height);`);
  // Rows fall on fractional pixels, so their rounded heights may differ by one.
  assert.ok(Math.max(...rowHeights) - Math.min(...rowHeights) <= 1, `the row with the button is as high as the others: ${rowHeights}`);

  await app.clickText('领取');
  await app.waitForText('领取成功,获得 苍穹币 +200', { timeout: 10000 });
  const claims = await service.requests({ path: '/api/Member/Api/giftGameRse' });
  assert.equal(claims.length, 1);
  assert.deepEqual(JSON.parse(claims[0].body), { id: '501' });
  const kept = (await memberAnswer(service, claims[0].headers.authorization, '/api/Member/Api/getUserData?type=gameRes')).data.find((r) => r.id === 501);
  assert.equal(kept.status, 2, 'the service counts the rebate as claimed');
  await waitFor(async () => (await tableRows(app)).find((cells) => cells.includes('霸刀无双'))?.[5] === '已领取', { what: 'the claimed row' });
  const after = (await tableRows(app)).find((cells) => cells.includes('霸刀无双'));
  assert.notEqual(after[7], '', 'the claim time shows');
  assert.equal(after[8], '', 'no button any more');
  await app.screenshot('records-gameRes-claimed');
  app.expectNoConsoleErrors();
});

journey('the gift code LUDORA2026 is redeemed once, and refused the second time with the service\'s message', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await openPage(app, '福利兑换');
  // The page's content is built anew after each redemption, the field with it.
  const field = () => app.find('#cdkey-form input');
  for (const expected of ['兑换成功,获得 福利金 +88', '兑换码已被使用']) {
    await (await field()).sendKeys('LUDORA2026');
    if (expected.startsWith('兑换成功')) await app.screenshot('gift-code');
    await app.clickText('立即兑换');
    await app.waitForText(expected, { timeout: 10000 });
    await waitFor(async () => (await (await field()).getAttribute('value')) === '', { what: 'the emptied field' });
    await app.waitForNoText(expected, { timeout: 6000 });
  }
  const sent = await service.requests({ path: '/api/Member/Api/submitExchangeCode' });
  assert.deepEqual(sent.map((r) => JSON.parse(r.body)), [{ code: 'LUDORA2026' }, { code: 'LUDORA2026' }]);
  app.expectNoConsoleErrors();
});

journey('a wish and a suggestion sent: each shows in its list, and the suggestion in its detail dialog', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await openPage(app, '交流中心');
  await app.waitForText('许愿须知:');
  for (const line of ['许愿的游戏会在审核后尽快上架', '每位会员每天最多提交五条许愿', '请填写准确的游戏名称']) await app.waitForText(line);
  await app.screenshot('communication-wish-form');

  // The type chosen after the texts keeps them; the long requirements are cut in the list.
  const requirements = '希望开放新区' + '并且增加更多活动'.repeat(15);
  await (await app.find('input[name=name]')).sendKeys('仙剑奇侠传');
  await (await app.find('textarea[name=req]')).sendKeys(requirements);
  await app.clickText('更新版本');
  await app.clickText('提交许愿');
  await app.waitForText('许愿提交成功,感谢您的支持', { timeout: 10000 });
  const [wish] = await service.requests({ path: '/api/Member/Api/gameWish' });
  assert.deepEqual(JSON.parse(wish.body), { type: '2', name: '仙剑奇侠传', req: requirements });
  await app.clickText('我的许愿');
  await app.waitForText('仙剑奇侠传', { timeout: 10000 });
  const [newest] = await tableRows(app);
  assert.deepEqual(newest.slice(0, 3), ['更新版本', '仙剑奇侠传', requirements]);
  const fit = await app.read(`const table = document.querySelector('[role=grid][aria-label=table]'), box = table.parentElement;
    const cell = [...table.querySelectorAll('tbody td')].find((td) => td.textContent.trim().startsWith('希望开放新区')).querySelector('span');
    const last = [...table.querySelectorAll('thead th')].at(-1).getBoundingClientRect();
    return { overflow: box.scrollWidth - box.clientWidth, lastInside: last.right <= box.getBoundingClientRect().right + 1,
             cut: cell.scrollWidth > cell.clientWidth, ellipsis: getComputedStyle(cell).textOverflow };`);
  assert.deepEqual(fit, { overflow: 0, lastInside: true, cut: true, ellipsis: 'ellipsis' });
  await app.screenshot('communication-wishes');

  await app.clickText('游戏建议');
  await (await app.find('input[name=qq]')).sendKeys('28374651');
  await (await app.find('textarea[name=content]')).sendKeys('希望增加下载限速设置');
  await app.screenshot('communication-suggestion-form');
  await app.clickText('提交建议');
  await app.waitForText('建议提交成功,感谢您的反馈', { timeout: 10000 });
  const [suggestion] = await service.requests({ path: '/api/Member/Api/submitGameSuggest' });
  const { qq, content, ip } = JSON.parse(suggestion.body);
  assert.deepEqual([qq, content], ['28374651', '希望增加下载限速设置']);
  assert.match(ip, /^127\.0\.0\.1\(浙江-杭州\)$/);

  await app.clickText('我的建议');
  await app.waitForText('希望增加下载限速设置', { timeout: 10000 });
  await app.screenshot('communication-suggestions');
  const details = await app.driver.findElements({ css: '[role=grid] button' });
  await details[0].click();
  const dialog = await app.find('[role=dialog]');
  await waitFor(async () => (await dialog.getText()).includes('希望增加下载限速设置'), { what: 'the suggestion in the dialog' });
  assert.match(await dialog.getText(), /建议详情[\s\S]*我的建议[\s\S]*希望增加下载限速设置[\s\S]*官方回复[\s\S]*暂无数据/);
  await app.stopsMoving(dialog);
  await app.screenshot('communication-suggestion-detail');
  await app.driver.actions().sendKeys('\uE00C').perform();
  await app.waitForNoText('建议详情');
  app.expectNoConsoleErrors();
});

journey('the help page shows the service\'s help with its formatting, and none of the scripts placed in it runs', async ({ service, launch }) => {
  const app = await launch();
  await openPage(app, '新手教程');
  await app.waitForText('帮助中心');
  await app.waitForText('新手指引');
  const look = await app.read(`const box = document.querySelector('.service-html');
    const size = (css) => parseFloat(getComputedStyle(box.querySelector(css)).fontSize);
    return { strong: box.querySelector('strong')?.textContent, items: box.querySelectorAll('li').length,
             headingLarger: size('h2') > size('p'), bold: getComputedStyle(box.querySelector('strong')).fontWeight >= 600,
             scripts: box.querySelectorAll('script, iframe, form, [onerror], [onload], [ontoggle]').length };`);
  await sleep(1500); // time for anything that would run to report
  const reports = (await service.requests()).filter((r) => r.path.startsWith('/xss/'));
  assert.deepEqual(reports.map((r) => r.path), []);
  assert.equal(look.scripts, 0);
  assert.equal(look.strong, '微信扫码');
  assert.ok(look.headingLarger && look.bold, 'the heading and the strong text keep their formatting');
  assert.equal(look.items, 2);
  await app.screenshot('help');
  app.expectNoConsoleErrors();
});
