// The frameless window's title bar as a person uses it: dragged, double-clicked, its window
// buttons under dialogs and toasts, each press made once. Each journey from a fresh home.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Key, Origin } from 'selenium-webdriver';
import { journey, loginByQr, waitFor } from '../harness.mjs';

const maximised = (app) => app.windowState().includes('_NET_WM_STATE_MAXIMIZED');
const menuOpen = (app) => app.read('return document.querySelectorAll("[role=menu]").length > 0');

/** A point of the bare bar (no control under it), in the page's coordinates. */
const barSpot = (app) =>
  app.read(`const bar = document.querySelector('nav.draggable > header').getBoundingClientRect();
    const y = Math.round(bar.top + bar.height / 2);
    for (let x = Math.round(bar.left) + 20; x < bar.right; x += 4) {
      const hit = document.elementFromPoint(x, y);
      if (hit && (hit.matches('nav.draggable, nav.draggable > header'))) return { x, y };
    }
    return null;`);

/** The window's place on the display, from the window manager. */
function windowPlace(app) {
  const text = execFileSync('xdotool', ['getwindowgeometry', app.windowId], { encoding: 'utf8' });
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text);
  return { x: Number(x), y: Number(y) };
}

/** Presses `label` once and waits for the window state it leads to. */
async function pressWindowButton(app, label, state, what) {
  await app.clickLabel(label);
  await waitFor(() => state(), { what });
}

async function maximiseAndRestore(app) {
  await pressWindowButton(app, '最大化窗口', () => maximised(app), 'the maximised window');
  await pressWindowButton(app, '还原窗口', () => !maximised(app), 'the restored window');
}

journey('after the title bar was dragged, the next press on a window button and on the member-centre menu acts at once', async ({ launch }) => {
  const app = await launch();
  await app.byLabel('最大化窗口');
  const spot = await barSpot(app);
  assert.ok(spot, 'the bar has a bare spot');

  // A drag as a person makes it through the driver: press, move, release.
  await app.driver
    .actions()
    .move({ origin: Origin.VIEWPORT, x: spot.x, y: spot.y })
    .press()
    .move({ origin: Origin.VIEWPORT, x: spot.x + 120, y: spot.y + 40, duration: 300 })
    .release()
    .perform();
  await maximiseAndRestore(app);
  await app.clickText('玩家中心');
  await waitFor(() => menuOpen(app), { timeout: 5000, what: 'the menu opened by the first press' });
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => !(await menuOpen(app)), { what: 'the menu to close' });

  // A real drag on the display: the window manager moves the window, and the page's next
  // presses still act.
  const before = windowPlace(app);
  const [x, y] = [spot.x, spot.y].map(String);
  execFileSync('xdotool', ['mousemove', '--window', app.windowId, x, y, 'mousedown', '1', 'sleep', '0.5', 'mousemove_relative', '--', '-60', '40', 'sleep', '0.5', 'mouseup', '1']);
  await waitFor(
    () => {
      const now = windowPlace(app);
      return now.x === before.x - 60 && now.y === before.y + 40;
    },
    { what: `the window moved by (-60, 40) from (${before.x}, ${before.y})` },
  );
  await maximiseAndRestore(app);
  await app.clickText('玩家中心');
  await waitFor(() => menuOpen(app), { timeout: 5000, what: 'the menu opened by the first press after the real drag' });
  app.expectNoConsoleErrors();
});

journey('a double click on the bare title bar maximises the window and a second one restores it; the button names what it does', async ({ launch }) => {
  const app = await launch();
  const button = await app.byLabel('最大化窗口');
  // A real double click on the display: the driver's presses leave the display's pointer where
  // it was, and the window manager moves a window from there. The bar is laid out anew for each
  // window size: its bare spot is looked for each time.
  const doubleClick = async (spot) => {
    spot ??= await barSpot(app);
    execFileSync('xdotool', ['mousemove', '--window', app.windowId, String(spot.x), String(spot.y), 'click', '--repeat', '2', '--delay', '50', '1']);
  };

  await doubleClick();
  await waitFor(() => maximised(app), { what: 'the window maximised by the double click' });
  // The same button now gives the window back its size, under the matching name and icon.
  await waitFor(async () => (await button.getAttribute('aria-label')) === '还原窗口', { what: 'the restore name' });
  assert.equal(await app.read('return !!arguments[0].querySelector(".anticon-compress")', button), true);
  await app.driver.actions().move({ origin: button }).perform();
  await app.waitForText('还原窗口');
  await app.screenshot('maximised-restore-button');

  await doubleClick();
  await waitFor(() => !maximised(app), { what: 'the window restored by the double click' });
  await waitFor(async () => (await button.getAttribute('aria-label')) === '最大化窗口', { what: 'the maximise name again' });
  assert.equal(await app.read('return !!arguments[0].querySelector(".anticon-expand")', button), true);

  // A double click on a control of the bar is the control's, not the window's.
  await doubleClick(
    await app.read(
      'const box = arguments[0].getBoundingClientRect(); return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };',
      await app.byLabel('刷新页面'),
    ),
  );
  await app.driver.sleep(1000);
  assert.equal(maximised(app), false);
  app.expectNoConsoleErrors();
});

journey('minimised and back on screen, the minimise button shows no focus ring', async ({ launch }) => {
  const app = await launch();
  const minimise = await app.byLabel('最小化窗口');
  // A real click on the display: the driver's own gives the element the focus before it clicks.
  const centre = await app.read(
    'const box = arguments[0].getBoundingClientRect(); return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];',
    minimise,
  );
  execFileSync('xdotool', ['mousemove', '--window', app.windowId, ...centre.map(String), 'click', '1']);
  await waitFor(() => app.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the minimised window' });
  execFileSync('xdotool', ['windowactivate', '--sync', app.windowId]);
  await waitFor(() => !app.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the window back on screen' });
  await waitFor(() => app.read('return document.hasFocus()'), { what: 'the page to have the focus again' });
  assert.equal(await app.read("return arguments[0].hasAttribute('data-focus-visible')", minimise), false, 'no focus ring on the minimise button');
  await app.screenshot('after-minimise');
  app.expectNoConsoleErrors();
});

journey('a toast leaving over the title bar lets the press through to the bar', async ({ launch }) => {
  const app = await launch();
  await app.byLabel('最大化窗口');
  // While the toast leaves, the points of its card over the bar hit the bar, frame after frame.
  await app.read(`window.__overBar = [];
    window.__cardTops = [];
    new MutationObserver(() => {
      const card = document.querySelector('[data-toast-exiting="true"]');
      if (!card || window.__sampling) return;
      window.__sampling = true;
      const bar = document.querySelector('nav.draggable').getBoundingClientRect();
      const sample = () => {
        if (!card.isConnected) return;
        const box = card.getBoundingClientRect();
        window.__cardTops.push(Math.round(box.top) + '..' + Math.round(box.bottom));
        for (let x = box.left + 4; x < box.right; x += 16)
          for (let y = Math.max(box.top, 0) + 2; y < Math.min(box.bottom, bar.bottom); y += 8) {
            const hit = document.elementFromPoint(x, y);
            window.__overBar.push(!!hit && !card.contains(hit) && !!hit.closest('nav.draggable'));
          }
        requestAnimationFrame(sample);
      };
      sample();
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-toast-exiting'] });`);
  await app.noteTexts();
  await app.chooseFromMenu('玩家中心', '会员中心');
  await app.waitForNoted('您还没有登录,请先完成登录后前往.');
  // The toast has gone: every point sampled over the bar while it left was the bar's.
  await waitFor(async () => (await app.read('return document.querySelectorAll("[data-toast]").length')) === 0, {
    what: 'the toast to go',
  });
  const overBar = await app.read('return window.__overBar');
  assert.ok(overBar.length > 0, `the leaving toast passed over the bar: ${await app.read('return window.__cardTops.join(" ")')}`);
  assert.ok(overBar.every(Boolean), `points of the leaving toast over the bar hit the toast: ${overBar.filter((b) => !b).length} of ${overBar.length}`);
  app.expectNoConsoleErrors();
});

journey('the window buttons stay usable over every kind of dialog, the rest of the bar does not', async ({ service, launch }) => {
  const app = await launch();
  // The kit's modal: the customer-service dialog.
  await app.clickLabel('联系客服');
  await app.find('img[alt="QR Code"]');
  await overDialog(app, 'the customer-service dialog');
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog]").length')) === 0, { what: 'the dialog to close' });

  // The drawer: a game's quick view, for a member.
  await loginByQr(app, service);
  await app.pressOnHover(await app.find('[data-game-card="101"]'), '详情介绍');
  await app.stopsMoving(await app.find('section[role=dialog]'));
  await overDialog(app, 'the quick view');
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog]").length')) === 0, { what: 'the drawer to close' });

  // The download dialog, while bytes trickle in: minimised, back, maximised and restored.
  const [game] = (await service.get('/index/Index/getGameList')).data.filter((g) => g.gamelist_id === 102);
  await service.control('POST', 'faults', { path: new URL(game.downs).pathname, mode: 'trickle', chunkBytes: 16384, delayMs: 800, times: 1 });
  await app.pressOnHover(await app.find('[data-game-card="102"]'), '启动游戏');
  await app.waitForText('正在加载数据', { exact: false });
  await app.stopsMoving(await app.find('section[role=dialog]'));
  await overDialog(app, 'the download dialog');
  await app.minimiseAndBack();
  await app.screenshot('download-dialog-under-the-bar');
  app.expectNoConsoleErrors();
});

/**
 * With a dialog open: the window buttons are reachable and act at once, leaving the dialog open;
 * the bar's other controls are covered.
 */
async function overDialog(app, what) {
  for (const label of ['最小化窗口', '最大化窗口', '退出程序'])
    assert.ok(await app.reachable(await app.byLabel(label)), `${label} is reachable over ${what}`);
  for (const label of ['刷新页面', '联系客服'])
    assert.equal(await app.reachable(await app.byLabel(label)), false, `${label} is covered by ${what}`);
  await pressWindowButton(app, '最大化窗口', () => maximised(app), `the window maximised over ${what}`);
  await pressWindowButton(app, '还原窗口', () => !maximised(app), `the window restored over ${what}`);
  assert.equal(await app.read('return document.querySelectorAll("section[role=dialog]").length'), 1, `${what} is still open`);
}
