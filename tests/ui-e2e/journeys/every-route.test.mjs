// Every page of the route table, reached as a person reaches it (the title bar's navigation and
// buttons, its member-centre menu, a game card), each showing its own content, with no error in
// the web view's console along the way.
import assert from 'node:assert/strict';
import { journey, loginByQr, waitFor } from '../harness.mjs';
import { openGameDetails, openPage } from './member-pages.mjs';

// route, how it is reached, and what only that page shows (a CSS selector or a text).
const routes = [
  { path: '/user/member', open: (app) => openPage(app, '会员中心'), shows: { text: '每日福利签到' } },
  { path: '/user/stored', open: (app) => openPage(app, '会员储值'), shows: { text: '¥ 30元' } },
  { path: '/user/accountRecharge', open: (app) => openPage(app, '储值记录'), shows: { text: '订单号' } },
  { path: '/user/balance', open: (app) => openPage(app, '货币记录'), shows: { text: '记录信息' } },
  { path: '/user/growth', open: (app) => openPage(app, '成长值'), shows: { text: '成长值信息' } },
  { path: '/user/introduce', open: (app) => openPage(app, '等级特权'), shows: { text: '施工中...' } },
  { path: '/user/cdKey', open: (app) => openPage(app, '福利兑换'), shows: { css: '#cdkey-form' } },
  { path: '/user/exchangeLog', open: (app) => openPage(app, '兑换记录'), shows: { text: '游戏兑换记录' } },
  { path: '/user/gameRes', open: (app) => openPage(app, '转区领取'), shows: { text: '游戏转区领取' } },
  { path: '/user/collect', open: (app) => openPage(app, '我的收藏'), shows: { text: '我收藏的游戏' } },
  { path: '/user/tools', open: (app) => openPage(app, '游戏工具'), shows: { css: '[data-tool-card]' } },
  { path: '/user/wish', open: (app) => openPage(app, '交流中心'), shows: { text: '许愿须知:' } },
  { path: '/help', open: (app) => openPage(app, '新手教程'), shows: { text: '帮助中心' } },
  { path: '/game/lately', open: (app) => app.clickText('最近游戏'), shows: { css: 'input[aria-label="搜索游戏"]', without: '[aria-label=game-tabs]' } },
  { path: '/', open: (app) => app.clickText('推荐游戏'), shows: { css: '[aria-label=game-tabs] [data-key=allGame]' } },
  { path: '/game/details/101', open: (app) => openGameDetails(app, 101), shows: { text: '游戏详情' } },
];

async function shows(app, { css, text, without }) {
  if (without && (await app.read(`return !!document.querySelector(${JSON.stringify(without)})`))) return false;
  if (css) return app.read(`return !!document.querySelector(${JSON.stringify(css)})`);
  return (await app.elements(text)).length > 0;
}

journey('every route opens from the title bar and the member-centre menu with its own content, in both themes, and no console error', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  for (const route of routes) {
    await route.open(app);
    await waitFor(async () => new URL(await app.driver.getCurrentUrl()).pathname === route.path, { timeout: 8000, what: `the route ${route.path}` });
    await waitFor(() => shows(app, route.shows), { timeout: 10000, what: `the content of ${route.path}` });
    // Each page in both themes: dark (the default), then light and back.
    const name = 'route' + (route.path === '/' ? '-home' : route.path.replaceAll('/', '-'));
    await app.screenshot(name);
    await app.clickLabel('Switch to light mode');
    await app.byLabel('Switch to dark mode');
    await app.screenshot(name + '-light');
    await app.clickLabel('Switch to dark mode');
    await app.byLabel('Switch to light mode');
    // The other pages' content is gone.
    for (const other of routes) {
      if (other.path !== route.path) assert.equal(await shows(app, other.shows), false, `${route.path} shows nothing of ${other.path}`);
    }
  }
  app.expectNoConsoleErrors();
}, { timeout: 240000 });
