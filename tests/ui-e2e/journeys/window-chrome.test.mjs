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
  // The move starts with the motion past the drag threshold and follows the pointer from there.
  execFileSync('xdotool', ['mousemove', '--window', app.windowId, x, y, 'mousedown', '1', 'sleep', '0.5', 'mousemove_relative', '--', '-30', '20', 'sleep', '0.2', 'mousemove_relative', '--', '-30', '20', 'sleep', '0.5', 'mouseup', '1']);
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

journey('a press on the bare title bar that stays within the drag threshold is a click: the window stays put and the page sees the button go up when it goes up', async ({ launch }) => {
  const app = await launch();
  await app.byLabel('最大化窗口');
  const spot = await barSpot(app);
  await app.read(`window.__barEvents = [];
    for (const type of ['mousedown', 'mouseup', 'click'])
      document.querySelector('nav.draggable').addEventListener(type, () => window.__barEvents.push(type));`);
  const before = windowPlace(app);
  const xdotool = (...args) => execFileSync('xdotool', args.map(String));
  xdotool('mousemove', '--window', app.windowId, spot.x, spot.y, 'mousedown', '1', 'sleep', '0.2', 'mousemove_relative', '--', 2, 1, 'sleep', '0.5');
  // Held: no move, and the button is still down for the page.
  await waitFor(async () => (await app.read('return window.__barEvents.join(" ")')) === 'mousedown', { what: 'the press seen by the page' });
  assert.equal(await app.read('return window.__barEvents.join(" ")'), 'mousedown', 'the page saw only the press while the button is held');
  xdotool('mouseup', '1');
  await waitFor(async () => (await app.read('return window.__barEvents.join(" ")')) === 'mousedown mouseup click', {
    what: 'the release and the click seen by the page',
  });
  await app.driver.sleep(300);
  assert.deepEqual(windowPlace(app), before, 'the window did not move');
  assert.equal(maximised(app), false);

  // Past the threshold the same press moves the window, by as much as the pointer moved.
  xdotool('mousemove', '--window', app.windowId, spot.x, spot.y, 'mousedown', '1', 'sleep', '0.2', 'mousemove_relative', '--', 30, 20, 'sleep', '0.2', 'mousemove_relative', '--', 30, 20, 'sleep', '0.5', 'mouseup', '1');
  await waitFor(
    () => {
      const now = windowPlace(app);
      return now.x === before.x + 60 && now.y === before.y + 40;
    },
    { what: `the window moved by (60, 40) from (${before.x}, ${before.y})` },
  );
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

journey('a toast entering and leaving over the title bar lets the presses through to the bar, and takes them once it has arrived', async ({ launch }) => {
  const app = await launch();
  await app.byLabel('最大化窗口');
  // From the moment the toast is added until it has arrived, and from the moment it starts to
  // leave until it has gone, the points of its card pass through it, to the bar where it is
  // over the bar.
  await app.read(`window.__points = { entering: [], leaving: [] };
    window.__overBar = { entering: 0, leaving: 0 };
    window.__cardTops = [];
    const bar = document.querySelector('nav.draggable').getBoundingClientRect();
    const sample = () => {
      for (const card of document.querySelectorAll('[data-toast]')) {
        const box = card.getBoundingClientRect();
        const arrived = !!card.closest('[data-arrived]');
        const phase = card.getAttribute('data-toast-exiting') === 'true' ? 'leaving' : arrived ? 'arrived' : 'entering';
        window.__cardTops.push(phase[0] + Math.round(box.top) + '..' + Math.round(box.bottom));
        if (phase === 'arrived') continue;
        for (let x = box.left + 4; x < box.right; x += 16)
          for (let y = Math.max(box.top, 0) + 2; y < box.bottom; y += 8) {
            const hit = document.elementFromPoint(x, y);
            const overBar = y < bar.bottom;
            if (overBar) window.__overBar[phase]++;
            // Over the bar a leaving toast's point is the bar's. While it enters, the menu that
            // led to it is still closing and the page takes no press: the point must only not
            // be the toast's.
            const ok = !!hit && !card.contains(hit) && (!overBar || phase === 'entering' || !!hit.closest('nav.draggable'));
            window.__points[phase].push(ok);
            if (!ok) window.__cardTops.push('miss@' + Math.round(y) + ':' + (hit ? (card.contains(hit) ? 'toast' : hit.tagName) : 'none'));
          }
      }
    };
    // At the toast's first commit (where it starts, over the bar), at each change of its phase,
    // and every 10 ms besides.
    new MutationObserver(sample).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-toast-exiting', 'data-arrived'] });
    const tick = () => {
      setTimeout(tick, 10);
      try {
        sample();
      } catch (error) {
        window.__err = String(error);
      }
    };
    tick();`);
  await app.noteTexts();
  await app.chooseFromMenu('玩家中心', '会员中心');
  await app.waitForNoted('您还没有登录,请先完成登录后前往.');
  // Arrived, the card is the toast's own: a press on it is the toast's.
  await waitFor(
    () =>
      app.read(`const card = document.querySelector('[data-toast]'); const box = card.getBoundingClientRect();
        return card.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));`),
    { timeout: 2000, what: 'the toast that has arrived to take presses on its card' },
  );
  await waitFor(async () => (await app.read('return document.querySelectorAll("[data-toast]").length')) === 0, {
    what: 'the toast to go',
  });
  const [points, overBar] = await app.read('return [window.__points, window.__overBar]');
  const tops = await app.read('return window.__cardTops.join(" ")');
  assert.ok(overBar.entering > 0, `the entering toast was seen over the bar: ${tops}`);
  for (const phase of ['entering', 'leaving']) {
    const seen = points[phase];
    assert.ok(seen.length > 0, `the ${phase} toast was seen: ${tops}`);
    assert.ok(seen.every(Boolean), `points of the ${phase} toast that did not pass through: ${seen.filter((b) => !b).length} of ${seen.length}; ${tops}`);
  }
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
