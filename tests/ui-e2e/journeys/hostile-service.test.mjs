// A service that breaks its own types (objects, lists, numbers, null and huge texts where texts
// belong, and elements that are no records among its lists): the launcher still draws its pages
// and keeps the title bar and the window buttons in use.
import assert from 'node:assert/strict';
import { journey, loginByQr, quitByButton, waitFor } from '../harness.mjs';
import { openPage } from './member-pages.mjs';

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const failureNotice = '内容显示出错了，请重试。';

journey('with a service answering wrong-typed lists the home page, the help and the wish form are drawn and the title bar stays in use', async ({ service, launch }) => {
  const games = (await service.get('/index/Index/getGameList')).data;
  const listed = games.filter((game) => isRecord(game) && game.isad === 1).map((game) => String(game.gamelist_id));
  assert.ok(listed.length > 0 && games.length > listed.length, 'the service answers a hostile list');

  const app = await launch();
  const cards = () => app.read('return [...document.querySelectorAll("[data-game-card]")].map((card) => card.dataset.gameCard)');
  await waitFor(async () => (await cards()).length === listed.length, { what: 'a card for every listed game' });
  assert.deepEqual(await cards(), listed);
  await app.find('[data-testid=slideshow]');
  assert.equal((await app.elements(failureNotice)).length, 0, 'the pages read the answers, no part failed');
  await app.screenshot('hostile-home');

  // The title bar's navigation and buttons still work.
  await app.clickText('最近游戏');
  await waitFor(async () => new URL(await app.driver.getCurrentUrl()).pathname === '/game/lately', { what: 'the recent games page' });
  await app.clickText('推荐游戏');
  await waitFor(async () => (await cards()).length === listed.length, { what: 'the home page again' });
  await openPage(app, '新手教程');
  await app.waitForText('帮助中心');

  // The wish form draws its notice, a number here, after a login.
  await loginByQr(app, service);
  await openPage(app, '交流中心');
  await app.waitForText('许愿须知:');
  assert.equal((await app.elements(failureNotice)).length, 0);
  await app.screenshot('hostile-wish');

  // Missing pictures are the only complaints the console may carry.
  app.expectNoConsoleErrors({ allow: [/Failed to load resource/] });
  assert.equal(await quitByButton(app), 0);
}, { serviceArgs: ['--login-delay-ms=-1', '--hostile'], timeout: 240000 });
