// The home page's slideshow, tabs and search; game cards, the quick view and the details page;
// a game downloaded with its progress and started; tools, favourites and installed games. Each
// journey from a fresh home against a fresh member service.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { journey, loginByQr, patience, waitFor } from '../harness.mjs';

const cardIds = (app) => app.read('return [...document.querySelectorAll("[data-game-card]")].map((c) => Number(c.dataset.gameCard));');
const toolIds = (app) => app.read('return [...document.querySelectorAll("[data-tool-card]")].map((c) => Number(c.dataset.toolCard));');
const currentSlide = (app) => app.read('return document.querySelector("[data-testid=slideshow] [aria-current=true]")?.getAttribute("aria-label") ?? null;');
const progressText = (app) => app.read('return [...document.querySelectorAll("p")].map((p) => p.textContent).find((t) => t.startsWith("正在加载数据")) ?? null;');

async function gamePath(home) {
  const path = await waitFor(() => home.readConfig()?.gamePath?.path, { what: 'the game directory in config.dat' });
  return path.endsWith('/') ? path : path + '/';
}

/** Presses a card's action as a person does: the pointer over the card, then the button. */
const cardAction = async (app, id, label) => app.pressOnHover(await app.find(`[data-game-card="${id}"]`), label);

/** Opens a card's quick view and waits until it has slid in: a press during the slide lands where its button was. */
async function openQuickView(app, id) {
  await cardAction(app, id, '详情介绍');
  await app.stopsMoving(await app.find('section[role=dialog]'));
}

/**
 * Presses a card's action bar beside its buttons, as a person does: the pointer over the card,
 * then, once the bar has slid in, a press near its left end, where no button is.
 */
async function pressBarBeside(app, id) {
  const card = await app.find(`[data-game-card="${id}"]`);
  await app.read("arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' });", card);
  await app.driver.actions().move({ origin: card }).perform();
  const bar = await card.findElement(By.xpath('.//button/..'));
  const spot = await waitFor(
    () =>
      app.read(
        `const bar = arguments[0], box = bar.getBoundingClientRect();
         if (getComputedStyle(bar).opacity !== '1' || bar.getAnimations().length > 0) return null;
         const x = Math.round(box.left + 3), y = Math.round(box.top + box.height / 2);
         return document.elementFromPoint(x, y) === bar ? { x, y } : null;`,
        bar,
      ),
    { what: 'the action bar shown, with a spot beside its buttons' },
  );
  await app.driver.actions().move({ origin: 'viewport', x: spot.x, y: spot.y }).click().perform();
}

/** The picture the details page's carousel shows: the slide nearest the left of its viewport. */
const shownPicture = (app) =>
  app.read(`const slides = [...document.querySelectorAll('[aria-roledescription=slide]')];
    const left = slides[0].parentElement.parentElement.getBoundingClientRect().left;
    const off = slides.map((s) => Math.abs(s.getBoundingClientRect().left - left));
    return off.indexOf(Math.min(...off));`);

const clickTab = async (app, title) => (await app.find(`[role=tab][data-key="${title}"]`)).click();

const startedLines = (folder) => (existsSync(join(folder, 'started.log')) ? readFileSync(join(folder, 'started.log'), 'utf8').trim().split('\n') : []);

journey('the home page shows the featured games advancing by themselves, the tabs their lists, and the search its matches', async ({ service, launch }) => {
  const app = await launch();
  const featured = (await service.get('/api/Box/Carousel/getCarousel')).data.map((e) => e.name);
  const listed = (await service.get('/index/Index/getGameList')).data.filter((g) => g.isad === 1);
  await waitFor(async () => (await currentSlide(app)) === featured[0], { what: 'the first featured game' });
  await waitFor(async () => (await currentSlide(app)) === featured[1], { timeout: 4500, what: 'the slideshow to advance by itself' });
  await waitFor(async () => (await cardIds(app)).length === listed.length, { what: 'the game cards' });
  assert.deepEqual(await cardIds(app), listed.map((g) => g.gamelist_id));
  await app.screenshot('home');
  // The current slide's heading starts clear of the "Previous slide" button.
  const slideshow = await app.measure(
    `const previous = box(document.querySelector('[aria-label="Previous slide"]'));
     const heading = box(document.querySelector('[data-testid=slideshow] [aria-current=true] h2'));
     return heading.left - previous.right;`,
  );
  assert.ok(slideshow > 0, `the heading starts ${slideshow} px right of the previous button`);

  await clickTab(app, 'top');
  await waitFor(async () => JSON.stringify(await cardIds(app)) === JSON.stringify(listed.filter((g) => g.hot == 1).map((g) => g.gamelist_id)), { what: 'the recommended games' });
  await clickTab(app, 'new');
  await waitFor(async () => JSON.stringify(await cardIds(app)) === JSON.stringify(listed.slice(0, 4).map((g) => g.gamelist_id)), { what: 'the newest four' });
  await clickTab(app, 'allGame');

  const search = await app.find('input[aria-label="搜索游戏"]');
  await search.sendKeys('天剑');
  assert.equal((await cardIds(app)).length, listed.length, 'the list waits for the text to settle');
  await waitFor(async () => JSON.stringify(await cardIds(app)) === '[102]', { what: 'the match for 天剑' });
  await search.sendKeys('不存在的游戏');
  await app.waitForText('暂无数据');
  assert.deepEqual(await cardIds(app), []);
  app.expectNoConsoleErrors();
});

journey('logged out, a card\'s actions ask for a login and open the QR dialog', async ({ launch }) => {
  const app = await launch();
  await waitFor(async () => (await cardIds(app)).length > 0, { what: 'the game cards' });
  for (const action of ['启动游戏', '详情介绍']) {
    await app.noteTexts();
    await cardAction(app, 101, action);
    await app.waitForNoted('您还没有登录,请先登录账号');
    await app.find('img[alt="微信二维码"]');
    await app.driver.actions().sendKeys('\uE00C').perform(); // Escape closes the QR dialog
    await app.waitForNoText('点击刷新二维码');
  }
  app.expectNoConsoleErrors();
});

journey('logged in, a game downloads with rising progress into the game folder and starts; a second press starts it at once; a broken download is fetched anew', async ({ service, home, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  const root = await gamePath(home);
  const [game] = (await service.get('/index/Index/getGameList')).data.filter((g) => g.gamelist_id === 102);
  const path = new URL(game.downs).pathname;
  const folder = join(root, 'game', `A${game.name}`);
  await service.control('POST', 'faults', { path, mode: 'trickle', chunkBytes: 16384, delayMs: 300, times: 1 });

  // The toasts of the start stay 2.5 s and 1 s: noted as they come.
  await app.noteTexts();
  await cardAction(app, 102, '启动游戏');
  const first = await waitFor(() => progressText(app), { what: 'the progress dialog' }).catch(async (error) => {
    error.message += `; the service was asked for the file ${(await service.requests({ path })).length} times`;
    throw error;
  });
  assert.match(first, /^正在加载数据，剩余 [\d.]+ MB\/0\.63 MB$/);
  const remaining = (text) => Number(/剩余 ([\d.]+) MB/.exec(text)[1]);
  const later = await waitFor(async () => {
    const text = await progressText(app);
    return text && remaining(text) < remaining(first) - 0.03 && text;
  }, { what: 'the progress to rise' });
  const fill = await app.read('return document.querySelector("[data-testid=download-fill]").style.width;');
  assert.ok(parseFloat(fill) > 0 && parseFloat(fill) < 100, `fill ${fill}`);
  await app.screenshot('download-dialog');
  // The dialog as high as its 600 x 596 picture; the label 15 px below the bar.
  const downloadLayout = await app.measure(
    `const bar = document.querySelector('[role=progressbar]').parentElement;
     const dialog = box(bar.closest('section'));
     return { dialog: [dialog.width, dialog.height], belowBar: box(bar.nextElementSibling).top - box(bar).bottom };`,
  );
  assert.deepEqual(downloadLayout, { dialog: [600, 596], belowBar: 15 });
  assert.ok(remaining(later) < remaining(first));

  await waitFor(async () => (await progressText(app)) === null, { timeout: patience, what: 'the dialog to close' });
  await app.waitForNoted('数据加载完成,正在启动中,请稍等.');
  await waitFor(() => startedLines(folder).length === 1, { what: 'the started game\'s evidence' });
  assert.ok(readdirSync(folder).includes(`${game.name}.exe`));
  assert.equal(readFileSync(join(folder, `${game.name}.exe`)).length, 640 * 1024);
  await app.waitForNoted('启动成功');

  // Installed: no dialog, no request, started again.
  const fetched = (await service.requests({ path })).length;
  await sleep(1000);
  await cardAction(app, 102, '启动游戏');
  await waitFor(() => startedLines(folder).length === 2, { what: 'the second start' });
  assert.equal(await progressText(app), null);
  assert.equal((await service.requests({ path })).length, fetched);

  // Broken midway: the error toast, no finished file, and the next press downloads anew.
  const [big] = (await service.get('/index/Index/getGameList')).data.filter((g) => g.gamelist_id === 103);
  const bigPath = new URL(big.downs).pathname;
  const bigFolder = join(root, 'game', `A${big.name}`);
  await service.control('POST', 'faults', { path: bigPath, mode: 'trickle', chunkBytes: 65536, delayMs: 100, cutAfterBytes: 327680, times: 1 });
  await cardAction(app, 103, '启动游戏');
  await waitFor(() => progressText(app), { what: 'the progress dialog' });
  await app.waitForNoted('加载错误,错误信息:');
  await waitFor(async () => (await progressText(app)) === null, { what: 'the dialog to close after the failure' });
  assert.ok(!existsSync(join(bigFolder, `${big.name}.exe`)), 'no finished file');
  await cardAction(app, 103, '启动游戏');
  await waitFor(() => startedLines(bigFolder).length === 1, { what: 'the fresh download to start' });
  assert.equal(readFileSync(join(bigFolder, `${big.name}.exe`)).length, 1536 * 1024);
  assert.equal((await service.requests({ path: bigPath })).length, 2);
  app.expectNoConsoleErrors();
});

journey('the quick view, opened by a press on the card\'s bar beside its buttons, shows formatted details without running their payloads and copies the gift code to the clipboard', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await pressBarBeside(app, 101);
  await app.stopsMoving(await app.find('section[role=dialog]'));
  await app.waitForText('双线1区');
  const look = await app.read(`const body = document.querySelector('section[role=dialog]') ?? document.body;
    return { strong: body.querySelectorAll('.service-html strong').length, rows: body.querySelectorAll('.service-html tr').length,
             scripts: body.querySelectorAll('.service-html script, .service-html iframe, .service-html form').length,
             handlers: [...body.querySelectorAll('.service-html *')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
             jsLinks: [...body.querySelectorAll('.service-html a')].filter((a) => (a.getAttribute('href') ?? '').startsWith('javascript')).length };`);
  assert.deepEqual(look, { strong: 1, rows: 3, scripts: 0, handlers: 0, jsLinks: 0 });
  await app.clickText('点击领取礼包');
  await sleep(2000);
  assert.deepEqual((await service.requests()).filter((r) => r.path.startsWith('/xss/')).map((r) => r.path), []);
  await assert.rejects(app.driver.switchTo().alert(), 'no dialog of the page opened');
  await app.screenshot('drawer');

  const [copy] = await app.elements('复制礼包码');
  await app.noteTexts();
  await copy.click();
  await app.waitForNoted('礼包码已复制到剪贴板');
  const clipboard = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8' });
  assert.equal(clipboard, 'LCBY2026VIP');
  app.expectNoConsoleErrors();
});

journey('the details page shows the pictures, an opening time counting down each second, and goes home by "返回"', async ({ service, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  await openQuickView(app, 102);
  // By the keyboard: the pointer stays below the place of the carousel, which would stop its
  // pictures as it appears under it.
  await (await app.driver.findElement(By.xpath("//button[contains(normalize-space(.),'前往详情页')]"))).sendKeys(Key.ENTER);
  await app.find('[aria-roledescription=carousel]');
  await waitFor(async () => (await app.driver.getCurrentUrl()).endsWith('/game/details/102'), { what: 'the details route' });
  const slides = await app.read('return [...document.querySelectorAll("[aria-roledescription=slide] img")].map((i) => i.getAttribute("alt"));');
  assert.deepEqual(slides, ['天剑奇缘 截图1', '天剑奇缘 截图2', '天剑奇缘 截图3']);
  // The pictures advance by themselves while the pointer is elsewhere; a press of the carousel's
  // own "Previous slide" stops that for good.
  await waitFor(async () => (await shownPicture(app)) === 1, { timeout: 6000, what: 'the pictures to advance by themselves' });
  await app.press(await app.driver.findElement(By.xpath("//button[normalize-space(.)='Previous slide']")));
  await sleep(500);
  const afterPress = await shownPicture(app);
  await sleep(4500); // two delays of the autoplay
  assert.equal(await shownPicture(app), afterPress, 'no picture moved by itself after the press');

  // A press on the exchange dialog's backdrop leaves its Escape key working.
  await app.clickText('兑换充值');
  const exchange = await app.find('section[role=dialog]');
  await app.settles(exchange);
  const beside = await app.read(`const box = arguments[0].getBoundingClientRect();
    const x = Math.round(box.left / 2), y = Math.round(box.top + box.height / 2), hit = document.elementFromPoint(x, y);
    return hit && !arguments[0].contains(hit) ? { x, y } : null;`, exchange);
  assert.ok(beside, 'a spot of the backdrop beside the dialog');
  await app.driver.actions().move({ origin: 'viewport', x: beside.x, y: beside.y }).click().perform();
  await sleep(300);
  await app.waitForText('充值兑换');
  await app.driver.actions().sendKeys('\uE00C').perform();
  await app.waitForNoText('充值兑换');
  const badge = () => app.read('return document.querySelector("[data-opentime]").textContent;');
  const before = await waitFor(async () => /^距离开服还有/.test(await badge()) && badge(), { what: 'the countdown' });
  const after = await waitFor(async () => (await badge()) !== before && badge(), { timeout: 2500, what: 'the next second' });
  assert.match(after, /^距离开服还有(01时)?\d\d分\d\d秒\.$/);
  await app.screenshot('details');
  const startButton = await app.measure(
    `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '启动游戏'); return box(button).height;`,
  );
  assert.equal(startButton, 40, 'the start button keeps its height');
  await app.clickText('返回');
  await waitFor(async () => (await app.driver.getCurrentUrl()).replace(/\/$/, '').endsWith('localhost'), { what: 'the home page' });
  await app.find('[data-testid=slideshow]');
  app.expectNoConsoleErrors();
});

journey('favourites, tools with an installed tool started, and the installed games of the game folder', async ({ service, home, launch }) => {
  const app = await launch();
  await loginByQr(app, service);
  const root = await gamePath(home);

  await app.chooseFromMenu('玩家中心', '我的收藏');
  await waitFor(async () => JSON.stringify(await cardIds(app)) === '[101,103]', { what: 'the favourites' });
  await app.screenshot('favourites');

  await app.chooseFromMenu('玩家中心', '游戏工具');
  await waitFor(async () => JSON.stringify(await toolIds(app)) === '[1,2,3]', { what: 'the tools' });
  await app.screenshot('tools');
  // A press on a tool's title opens its quick view; closing it builds the page anew.
  await app.clickText('多开助手');
  await app.stopsMoving(await app.find('section[role=dialog]'));
  await app.waitForText('浏览次数');
  await app.driver.actions().sendKeys('\uE00C').perform();
  await app.waitForNoText('浏览次数');
  await waitFor(async () => JSON.stringify(await toolIds(app)) === '[1,2,3]', { what: 'the tools again' });
  const installs = (await service.requests({ path: '/api/Member/Api/toolDown' })).length;
  const card = await app.find('[data-tool-card="1"]');
  for (const b of await card.findElements(By.css('button'))) if ((await b.getAttribute('textContent')).trim() === '安装') await b.click();
  const toolFolder = join(root, 'tool', '多开助手');
  await waitFor(() => startedLines(toolFolder).length === 1, { timeout: patience, what: 'the installed tool to start' });
  assert.ok(existsSync(join(toolFolder, '多开助手.exe')));
  assert.equal((await service.requests({ path: '/api/Member/Api/toolDown' })).length, installs + 1);

  // Two games in the folder: one the service lists, one it does not know.
  for (const name of ['星海远征', '不存在的游戏']) {
    mkdirSync(join(root, 'game', `A${name}`), { recursive: true });
    writeFileSync(join(root, 'game', `A${name}`, `${name}.exe`), '#!/bin/sh\n');
  }
  await app.clickText('最近游戏');
  await waitFor(async () => JSON.stringify(await cardIds(app)) === '[105]', { what: 'the installed games' });
  await app.screenshot('recent-games');
  app.expectNoConsoleErrors();
});
