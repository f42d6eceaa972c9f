// The title bar, the QR login, staying logged in, the kick, the login guard, the theme, the
// window buttons and the push channel's return, each from a fresh home.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { execFileSync } from 'node:child_process';
import { By } from 'selenium-webdriver';
import { journey, loginByQr, quitByButton, startService, waitFor } from '../harness.mjs';

const rgbSum = (colour) => colour.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);

async function pageLook(app) {
  return app.read(`return {
    rootClass: document.documentElement.className,
    background: getComputedStyle(document.body).backgroundColor,
    stored: localStorage.getItem("heroui-theme"),
  };`);
}

journey('after the hand-over the title bar shows the logo, navigation, theme switch and window buttons in the dark theme', async ({ service, launch }) => {
  const app = await launch();
  const box = await service.get('/api/Box/Setup/index');
  const logo = await app.find('nav.draggable img[alt="logo"]');
  await waitFor(async () => (await logo.getAttribute('src')) === service.base + box.data.logo, { what: 'the logo address' });
  await waitFor(() => app.read('return arguments[0].complete && arguments[0].naturalWidth > 0', logo), { what: 'the logo picture' });
  for (const text of ['推荐游戏', '最近游戏', '玩家中心', '会员登录']) await app.waitForText(text);
  for (const label of ['返回上一页', '刷新页面', '新手教程', '联系客服', '交流中心', 'Switch to light mode', '最小化窗口', '最大化窗口', '退出程序'])
    await app.byLabel(label);
  const look = await pageLook(app);
  assert.match(look.rootClass, /\bdark\b/);
  assert.ok(rgbSum(look.background) < 150, `a dark background, not ${look.background}`);
  // Controls sit in non-draggable boxes, the bar itself drags.
  const undraggable = await app.read(
    `return [...document.querySelectorAll('nav.draggable button')].filter((b) => !b.closest('.non-draggable')).length;`,
  );
  assert.equal(undraggable, 0);
  await app.screenshot('logged-out-dark');
  // The mode the program chose for the renderer is the one the page was told, so its styles draw
  // the flat forms of the blurs exactly when nothing composites them.
  const mode = /^rendering: (not composited|composited) /m.exec(app.log('err'));
  assert.ok(mode, 'the rendering mode in the log');
  await waitFor(async () => (await app.read('return document.documentElement.dataset.compositing ?? null')) === (mode[1] === 'composited' ? null : 'off'), {
    what: `the page marked for "${mode[1]}"`,
  });
  // The push channel says what it does on the console, and nothing went wrong there.
  await waitFor(() => app.consoleTexts().includes('WebSocket:已连接'), { what: 'the channel\'s log of its opening' });
  assert.deepEqual(app.consoleTexts().slice(0, 2), ['createSocket...', 'WebSocket:已连接']);
  app.expectNoConsoleErrors();
});

journey('the QR dialog logs the member in, greets the account and stores a protected token', async ({ service, home, launch }) => {
  const app = await launch();
  await app.clickText('会员登录');
  const picture = await app.find('img[alt="微信二维码"]');
  const qr = await picture.getAttribute('src');
  assert.match(qr, new RegExp('^' + service.base + '/uploads/qr-login-'));
  await waitFor(() => app.read('return arguments[0].complete && arguments[0].naturalWidth > 0', picture), { what: 'the QR picture' });
  await app.waitForText('点击刷新二维码');
  await app.screenshot('qr-dialog');
  // From the top: the 185 x 45 logo box 18 px above the QR box, the refresh link, and the
  // agreement line 4 px below it.
  const qrLayout = await app.measure(
    `const qr = arguments[0].parentElement, logo = qr.previousElementSibling, link = qr.nextElementSibling, line = link.nextElementSibling;
     return { logo: [box(logo).width, box(logo).height], aboveQr: box(qr).top - box(logo).bottom, qr: [box(qr).width, box(qr).height], belowLink: box(line).top - box(link).bottom };`,
    picture,
  );
  assert.deepEqual(qrLayout, { logo: [185, 45], aboveQr: 18, qr: [250, 250], belowLink: 4 });

  await app.noteTexts();
  const { tickets } = await service.authorize();
  assert.equal(tickets.length, 1, 'one ticket was issued for one opening');
  await app.waitForNoted('登录成功,欢迎回来yunxiao88');
  await app.waitForText('ID：10086');
  await app.waitForText('账号：yunxiao88');
  await app.waitForNoText('点击刷新二维码');

  const config = await waitFor(() => home.readConfig()?.user?.token && home.readConfig(), { what: 'the token in config.dat' });
  const userInfo = await service.requests({ path: '/api/Member/Api/getUserInfo' });
  const memberToken = userInfo.at(-1).headers.authorization;
  assert.ok(memberToken);
  assert.notEqual(config.user.token, memberToken);
  assert.ok(!JSON.stringify(config).includes(memberToken), 'the token is not kept in the clear');

  await app.clickText('玩家中心');
  await app.waitForText('会员储值多倍福利');
  // The icons: the first red, the second amber, the others grey, none in the text's white.
  const icons = await app.read(
    `return [...document.querySelectorAll('[role="menuitem"] .anticon')].map((i) => getComputedStyle(i).color.match(/\\d+/g).slice(0, 3).map(Number));`,
  );
  assert.equal(icons.length, 7);
  const [[r1, g1, b1], [r2, g2, b2], ...rest] = icons;
  assert.ok(r1 > 180 && g1 < 120 && b1 < 160, `a red first icon, not ${icons[0]}`);
  assert.ok(r2 > 180 && g2 > 120 && b2 < 100, `an amber second icon, not ${icons[1]}`);
  for (const colour of rest) assert.ok(Math.max(...colour) - Math.min(...colour) < 30 && Math.max(...colour) < 230, `a grey icon, not ${colour}`);
  await app.screenshot('logged-in-member-centre-menu');
  app.expectNoConsoleErrors();
  assert.ok(!app.log('err').includes(memberToken), 'the member token is not logged');
});

journey('a restarted launcher logs the member in again without the QR step and reports the member on the push channel', async ({ service, launch }) => {
  const first = await launch();
  await loginByQr(first, service);
  assert.equal(await quitByButton(first), 0);

  await service.control('DELETE', 'push');
  const qrBefore = (await service.requests({ path: '/index/Api/getUniaccQrcode' })).length;
  const again = await launch();
  await again.waitForText('ID：10086');
  await again.waitForText('账号：yunxiao88');
  assert.equal((await service.requests({ path: '/index/Api/getUniaccQrcode' })).length, qrBefore, 'no QR code was asked for');

  const push = await waitFor(
    async () => {
      const state = await service.push();
      const open = state.connections.find((c) => c.open && c.authInfo && c.updates.some((u) => Number(u?.id) === 10086));
      return open && state;
    },
    { what: 'authInfo and updateInfo of the member' },
  );
  const connection = push.connections.find((c) => c.open && c.authInfo);
  for (const member of ['os', 'id', 'ip']) assert.ok(member in connection.authInfo, `authInfo carries ${member}`);
  assert.equal(Number(connection.authInfo.id), 10086);

  // The avatar row at the top of the member's menu leads to the member centre.
  await again.clickText('账号：yunxiao88');
  const row = await waitFor(async () => (await again.driver.findElements(By.css('[role=menu] [role=menuitem]')))[0], { what: 'the avatar menu' });
  await again.settles(row);
  await again.press(row);
  await waitFor(async () => new URL(await again.driver.getCurrentUrl()).pathname === '/user/member', { what: 'the member centre' });
  await again.waitForText('每日福利签到');
  for (const app of [first, again]) app.expectNoConsoleErrors();
});

journey('a kick reloads the interface logged out within 3 s and clears the token', async ({ service, home, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await waitFor(async () => (await service.push()).connections.some((c) => c.open && c.memberId === 10086), {
    what: 'the push connection showing the member',
  });
  await app.read('window.__beforeKick = true;');
  const kickedAt = Date.now();
  await service.kick(10086);
  // The new document's clock starts when the reload begins; the loaded machine only delays its paint.
  await waitFor(async () => await app.read('return window.__beforeKick === undefined && !!document.querySelector("nav.draggable")'), {
    what: 'the reloaded interface',
  });
  const reloadedAt = await app.read('return performance.timeOrigin');
  assert.ok(reloadedAt > kickedAt && reloadedAt - kickedAt <= 3000, `the reload began ${Math.round(reloadedAt - kickedAt)} ms after the kick`);
  await app.waitForText('会员登录');
  assert.equal((await app.elements('ID：10086')).length, 0);
  await waitFor(() => home.readConfig()?.user?.token === '', { what: 'the empty token in config.dat' });
  const { frames } = await service.push();
  assert.ok(frames.some((f) => f.event === 'updateInfo' && Number(f.data?.id) === 0), 'updateInfo with id 0 was sent');
  app.expectNoConsoleErrors();
});

journey('guard, context menu, theme and window buttons', async ({ launch }) => {
  const app = await launch();
  // The customer-service dialog closes by its own close button.
  await app.clickLabel('联系客服');
  await app.find('img[alt="QR Code"]');
  const service = await app.find('section[role=dialog]');
  await app.settles(service);
  await app.press(await service.findElement(By.css('button[aria-label=关闭]')));
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog]").length')) === 0, { what: 'the customer-service dialog to close' });

  // A guarded page while logged out: back home with the toast.
  await app.noteTexts();
  await app.chooseFromMenu('玩家中心', '会员中心');
  await app.waitForNoted('您还没有登录,请先完成登录后前往.');
  assert.equal(new URL(await app.driver.getCurrentUrl()).pathname, '/');

  // Light theme, kept across a restart.
  await app.clickLabel('Switch to light mode');
  await waitFor(async () => /\blight\b/.test((await pageLook(app)).rootClass), { what: 'the light theme' });
  await sleep(300);
  const light = await pageLook(app);
  assert.equal(light.stored, 'light');
  assert.ok(rgbSum(light.background) > 600, `a light background, not ${light.background}`);
  await app.byLabel('Switch to dark mode');
  await app.screenshot('light-theme');
  // A right-click opens no context menu: its default action is prevented.
  await app.read(`window.__contextMenus = [];
    window.addEventListener("contextmenu", (e) => window.__contextMenus.push(e.defaultPrevented));`);
  // A real right-click on the display: WebDriver's own leaves the right button held for the
  // page, so that its next left press is a chord with no pointerdown and no button takes it.
  execFileSync('xdotool', ['mousemove', '--window', app.windowId, '650', '400', 'click', '3']);
  await waitFor(async () => (await app.read('return window.__contextMenus.length')) === 1, { what: 'the context-menu event' });
  assert.deepEqual(await app.read('return window.__contextMenus'), [true]);

  assert.equal(await quitByButton(app), 0);

  const again = await launch();
  const look = await pageLook(again);
  assert.match(look.rootClass, /\blight\b/);
  assert.doesNotMatch(look.rootClass, /\bdark\b/);
  await again.byLabel('Switch to dark mode');

  // Minimise, back on screen, maximise and restore, then end with code 0.
  await again.minimiseAndBack();
  await again.clickLabel('最大化窗口');
  await waitFor(() => again.windowState().includes('_NET_WM_STATE_MAXIMIZED'), { what: 'the maximised window' });
  await again.clickLabel('还原窗口');
  await waitFor(() => !again.windowState().includes('_NET_WM_STATE_MAXIMIZED'), { what: 'the restored window' });
  assert.equal(await quitByButton(again), 0);
  for (const started of [app, again]) started.expectNoConsoleErrors();
});

journey('the push channel is open again within 2 s of the endpoint coming back, and answers "connect"', async ({ service, launch }) => {
  const app = await launch();
  await waitFor(async () => (await service.push()).connections.some((c) => c.open && c.authInfo), { what: 'the first connection' });
  await service.stop();
  await sleep(1500);
  const back = await startService();
  const returned = Date.now();
  try {
    const state = await waitFor(
      async () => {
        const push = await back.push();
        return push.connections.some((c) => c.open && c.authInfo) && push;
      },
      { timeout: 2000, step: 25, what: 'authInfo on a new connection' },
    );
    assert.ok(Date.now() - returned <= 2000);
    assert.ok(state.frames.some((f) => f.event === 'authInfo'), 'the greeting was answered with authInfo');
    assert.ok(app.child.exitCode === null);
    // On the console: the loss, the reconnect it scheduled, and the new connection.
    const texts = app.consoleTexts();
    const closed = texts.indexOf('WebSocket:已关闭');
    assert.ok(closed > 0, `the loss was logged: ${texts}`);
    const after = texts.slice(closed);
    for (const text of ['lockReconnect:false', 'createSocket...', 'WebSocket:已连接']) assert.ok(after.includes(text), `"${text}" after the loss: ${after}`);
    // The refused connections while the endpoint was away are the web view's own errors.
    app.expectNoConsoleErrors({ allow: [/^WebSocket connection to 'ws:\/\/127\.0\.0\.1:64999\/?' failed/] });
  } finally {
    await back.stop();
  }
});
