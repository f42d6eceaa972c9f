// How a person reaches the member pages, and what the journeys read off them.
import { waitFor } from '../harness.mjs';

// The title bar's member-centre menu entries, the links of the member-centre page, and the
// title bar's icon buttons.
const menuEntries = new Set(['会员储值', '会员中心', '福利兑换', '兑换记录', '转区领取', '我的收藏', '游戏工具']);
const memberCentreLinks = new Set(['储值记录', '货币记录', '成长值']);
// Controls of the member-centre page that show a picture in place of a text.
const memberCentrePictures = new Map([['等级特权', 'img[alt="特权"]']]);
const titleBarButtons = new Set(['新手教程', '交流中心']);

/** Opens a page by the control a person would use to get there. */
export async function openPage(app, name) {
  if (titleBarButtons.has(name)) return clickWhenFree(app, name, { label: true });
  if (menuEntries.has(name)) {
    await clickWhenFree(app, '玩家中心');
    return clickWhenFree(app, name);
  }
  if (memberCentrePictures.has(name)) {
    await openPage(app, '会员中心');
    const picture = await app.find(memberCentrePictures.get(name), { timeout: 10000 });
    return waitFor(async () => (await picture.click().then(() => true, () => false)), { timeout: 8000, step: 200, what: `${name} free to click` });
  }
  if (!memberCentreLinks.has(name)) throw new Error(`no way known to the page ${name}`);
  await openPage(app, '会员中心');
  await app.waitForText(name, { timeout: 10000 });
  return clickWhenFree(app, name);
}

/**
 * Clicks the control showing `text` (or labelled so) once nothing lies over it any more (a dialog
 * fading out, a toast), as a person waits for it.
 */
export async function clickWhenFree(app, text, { timeout = 8000, label = false } = {}) {
  return waitFor(
    async () => {
      const [element] = label ? [await app.byLabel(text, { timeout: 1000 })] : await app.elements(text);
      if (!element) return false;
      try {
        await element.click();
        return element;
      } catch (error) {
        if (error.name === 'ElementClickInterceptedError') return false;
        throw error;
      }
    },
    { timeout, step: 200, what: `"${text}" free to click` },
  );
}

/** The cells of the paged table's shown rows, as text. */
export async function tableRows(app) {
  return app.read(`return [...document.querySelectorAll('[role=grid][aria-label=table] tbody tr')]
    .filter((row) => row.querySelector('td') && !row.textContent.includes('暂无数据'))
    .map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent.trim()));`);
}

/** Starts collecting the page's console errors and uncaught failures (kept across route changes). */
export async function watchConsole(app) {
  await app.read(`if (!window.__journeyErrors) {
    window.__journeyErrors = [];
    const keep = (text) => window.__journeyErrors.push(String(text));
    const error = console.error.bind(console);
    console.error = (...args) => { keep(args.map(String).join(' ')); error(...args); };
    window.addEventListener('error', (event) => keep(event.message));
    window.addEventListener('unhandledrejection', (event) => keep(event.reason));
  }`);
}

/** The console errors collected since `watchConsole`. */
export async function consoleErrors(app) {
  return app.read('return window.__journeyErrors ?? null;');
}

/** A game's details page, as a person opens it: the card's 详情介绍, then the quick view's 前往详情页. */
export async function openGameDetails(app, id) {
  const card = await app.find(`[data-game-card="${id}"]`, { timeout: 10000 });
  await app.driver.actions().move({ origin: card }).perform();
  // The card's action bar slides up over half a second before its buttons take clicks.
  await waitFor(
    async () => {
      for (const button of await card.findElements({ css: 'button' }))
        if ((await button.getAttribute('textContent')).trim() === '详情介绍' && (await button.isDisplayed())) {
          await app.driver.actions().move({ origin: button }).click().perform();
          return (await app.elements('前往详情页')).length > 0;
        }
      return false;
    },
    { timeout: 8000, step: 300, what: 'the quick view of the game' },
  );
  await clickWhenFree(app, '前往详情页');
}
