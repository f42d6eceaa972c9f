// Every dialog and drawer, opened by the presses a person makes, pictured in the dark and the
// light theme (dialog-NAME-dark.png, dialog-NAME-light.png). The theme is switched with the
// title bar's switch while no dialog covers it.
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { journey, loginByQr, waitFor } from '../harness.mjs';
import { openPage } from './member-pages.mjs';

const openDialogs = (app) => app.read('return [...document.querySelectorAll("section[role=dialog]")].filter((d) => d.isConnected).length');

/** The shown dialog or drawer whose text holds `text`, once it has stopped moving. */
async function shownDialog(app, text) {
  const find = () =>
    waitFor(async () => {
      for (const d of await app.driver.findElements(By.css('section[role=dialog]'))) {
        if ((await d.getAttribute('textContent')).includes(text) && (await d.isDisplayed())) return d;
      }
    }, { what: `the dialog showing ${text}` });
  // The kit may put a new element in place of the one found while it opens.
  let box = await find();
  await app.stopsMoving(box).catch(async () => app.stopsMoving((box = await find())));
  // Pictures inside it have loaded.
  await waitFor(() => app.read('return [...arguments[0].querySelectorAll("img")].every((i) => i.complete)', box), { what: `the pictures of ${text}` });
  // The window's document never scrolls, so an opening locks none: a lock restyles the whole page.
  assert.equal(await app.read('return document.documentElement.style.overflow'), '', `the dialog showing ${text} locks the document's scroll`);
  return box;
}

async function escape(app) {
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await openDialogs(app)) === 0, { what: 'the dialog to close' });
}

async function inBothThemes(app, name, { open, shows, close = escape, check }) {
  for (const theme of ['dark', 'light']) {
    if (theme === 'light') {
      await app.clickLabel('Switch to light mode');
      await app.byLabel('Switch to dark mode');
    }
    await open(app, theme);
    const box = await shownDialog(app, shows);
    await app.screenshot(`dialog-${name}-${theme}`);
    if (check) await check(app, box);
    await close(app);
  }
  await app.clickLabel('Switch to dark mode');
  await app.byLabel('Switch to light mode');
}

/** The exchange form's fields and option rows all start on one line, right of one label column. */
async function fieldsInOneColumn(app, box) {
  const lefts = await app.measure(
    `return [...arguments[0].querySelectorAll('#exchange-form [data-slot=trigger], #exchange-form [data-slot=input-wrapper], #exchange-form [role=radiogroup] [data-slot=wrapper]')]
       .map((control) => box(control).left);`,
    box,
  );
  assert.ok(lefts.length >= 4, `the form's fields: ${lefts}`);
  assert.deepEqual(lefts, lefts.map(() => lefts[0]), 'the fields start on one line');
}

/** The dialog's picture stands in the middle of its width. */
async function pictureCentred(app, box) {
  const [picture, dialog] = await app.measure(`return [box(arguments[0].querySelector('img[alt="实名提示"]')), box(arguments[0])];`, box);
  const middle = (b) => b.left + b.width / 2;
  assert.ok(Math.abs(middle(picture) - middle(dialog)) <= 1, `the picture's middle ${middle(picture)}, the dialog's ${middle(dialog)}`);
}

const card = async (app, id, label) => app.pressOnHover(await app.find(`[data-game-card="${id}"]`), label);

journey('every dialog and drawer in the dark and the light theme', async ({ service, launch }) => {
  const app = await launch();
  await app.byLabel('最大化窗口');

  // Before logging in: the QR login and the customer service.
  await inBothThemes(app, 'qr-login', {
    open: (a) => a.clickText('会员登录'),
    shows: '点击刷新二维码',
    close: async (a) => {
      await a.clickLabel('关闭');
      await waitFor(async () => (await openDialogs(a)) === 0, { what: 'the QR dialog to close' });
    },
  });
  await inBothThemes(app, 'customer-service', {
    open: (a) => a.clickLabel('联系客服'),
    shows: '即可联系在线客服',
    close: async (a) => {
      await a.clickLabel('关闭');
      await waitFor(async () => (await openDialogs(a)) === 0, { what: 'the service dialog to close' });
    },
  });

  await loginByQr(app, service, { memberId: 10087 });

  // The home page's cards: the quick view, the recharge exchange, the download.
  await inBothThemes(app, 'game-drawer', { open: (a) => card(a, 101, '详情介绍'), shows: '前往详情页' });
  await inBothThemes(app, 'exchange', { open: (a) => card(a, 102, '兑换充值'), shows: '充值账号', check: fieldsInOneColumn });
  // A game not yet in place for each theme: one in place would be started at once.
  const games = (await service.get('/index/Index/getGameList')).data;
  await inBothThemes(app, 'download', {
    open: async (a, theme) => {
      const id = theme === 'dark' ? 102 : 103;
      const game = games.find((g) => g.gamelist_id === id);
      await service.control('POST', 'faults', { path: new URL(game.downs).pathname, mode: 'trickle', chunkBytes: 16384, delayMs: 500, times: 1 });
      await card(a, id, '启动游戏');
      await a.waitForText('正在加载数据', { exact: false });
    },
    shows: '正在加载数据',
    // It closes itself once the file is in place.
    close: (a) => waitFor(async () => (await openDialogs(a)) === 0, { timeout: 60000, what: 'the download to finish' }),
  });

  // The member centre's dialogs.
  await openPage(app, '会员中心');
  await app.waitForText('每日福利签到');
  await inBothThemes(app, 'mobile', { open: (a) => a.clickText('绑定手机'), shows: '绑定手机号' });
  await inBothThemes(app, 'invite', { open: (a) => a.clickText('绑定邀请码'), shows: '绑定邀请码得好礼' });
  await inBothThemes(app, 'real-name-notice', { open: (a) => a.clickText('实名认证'), shows: '去认证', check: pictureCentred });
  await inBothThemes(app, 'real-name', {
    open: async (a) => {
      await a.clickText('实名认证');
      await shownDialog(a, '去认证');
      await a.clickText('去认证');
    },
    shows: '防沉迷认证',
  });
  await inBothThemes(app, 'member-exchange', { open: (a) => a.clickText('游戏兑换'), shows: '充值账号', check: fieldsInOneColumn });

  // The stored-value page: a top-up's payment and a membership.
  await openPage(app, '会员储值');
  await app.waitForText('¥ 30元');
  await inBothThemes(app, 'payment', {
    open: async (a) => {
      await a.clickText('¥ 30元');
      await a.clickText('微信');
      const qq = await a.find('input[placeholder="请输入联系QQ"]');
      if (!(await qq.getAttribute('value'))) {
        await a.press(qq);
        await qq.sendKeys('28374651');
        await waitFor(async () => (await qq.getAttribute('value')) === '28374651', { what: 'the QQ number typed' });
      }
      await a.clickText('立即充值');
      await a.waitForText('订单创建成功,请扫码支付');
    },
    shows: '微信',
  });
  await inBothThemes(app, 'membership', {
    open: async (a) => {
      const buttons = await a.driver.findElements(By.css('[data-tier-card] button'));
      await a.press(buttons[0]);
    },
    shows: '开通会员',
  });

  // The tools' drawer and a suggestion's details.
  await openPage(app, '游戏工具');
  await inBothThemes(app, 'tool-drawer', { open: (a) => a.clickText('多开助手'), shows: '多开助手' });
  // A suggestion of one's own, then its details (the one dialog of the communication centre).
  await openPage(app, '交流中心');
  await app.clickText('游戏建议');
  await (await app.find('input[name=qq]')).sendKeys('28374651');
  await (await app.find('textarea[name=content]')).sendKeys('希望增加下载限速设置');
  await app.clickText('提交建议');
  await app.waitForText('建议提交成功,感谢您的反馈', { timeout: 10000 });
  await app.clickText('我的建议');
  await app.waitForText('希望增加下载限速设置', { timeout: 10000 });
  await inBothThemes(app, 'suggestion', {
    open: async (a) => a.press((await a.driver.findElements(By.css('[role=grid] button')))[0]),
    shows: '建议详情',
  });
  app.expectNoConsoleErrors();
}, { timeout: 600000 });
