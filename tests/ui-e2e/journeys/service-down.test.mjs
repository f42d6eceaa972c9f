// The member service unreachable from the start, and again after a login: every page still
// opens, no spinner outlives its limit, and what the toasts say is Chinese.
import assert from 'node:assert/strict';
import { journey, loginByQr, waitFor } from '../harness.mjs';
import { openPage } from './member-pages.mjs';

/** From now on notes the text of every toast shown, however briefly. */
const noteToasts = (app) =>
  app.read(`window.__toasts ??= [];
    if (window.__toastWatch) return;
    window.__toastWatch = true;
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes) {
          if (!(node instanceof Element)) continue;
          const toast = node.matches('[data-toast]') ? node : node.querySelector('[data-toast]');
          if (toast && toast.textContent.trim()) window.__toasts.push(toast.textContent.trim());
        }
    }).observe(document.body, { childList: true, subtree: true });`);
const toasts = (app) => app.read('return window.__toasts ?? []');
const spinnerTexts = ['数据加载中...', '二维码加载中...'];
const path = async (app) => new URL(await app.driver.getCurrentUrl()).pathname;

/** No spinner shows once `limit` ms have passed since the page was opened. */
async function spinnersEnd(app, where, limit = 20000) {
  await waitFor(async () => {
    for (const text of spinnerTexts) if ((await app.elements(text)).length > 0) return false;
    return true;
  }, { timeout: limit, what: `the spinners of ${where} to end` });
}

/**
 * Every toast so far reads as Chinese: no Latin word of three letters or more, the service's own
 * texts aside (the member's account name after the greeting).
 */
async function toastsAreChinese(app) {
  const shown = await toasts(app);
  const ours = (text) => text.replace(/^(登录成功,欢迎回来).*$/, '$1');
  const latin = shown.filter((text) => /[A-Za-z]{3,}/.test(ours(text)));
  assert.deepEqual(latin, [], `toasts with technical text: ${JSON.stringify(shown)}`);
  return shown;
}

const network = '网络连接失败,请检查网络后重试';

journey('with the member service down every page opens, no spinner outlives its limit, and every toast is Chinese', async ({ service, launch }) => {
  await service.stop();
  const app = await launch();
  await noteToasts(app);

  // The home page: the slideshow ends in its error state, the game list in its empty state.
  await app.waitForText(network, { timeout: 30000 });
  await spinnersEnd(app, 'the home page');
  await app.waitForText('暂无数据');

  for (const [open, shows] of [
    [() => openPage(app, '新手教程'), '/help'],
    [() => app.changesPage(() => app.clickText('最近游戏')), '/game/lately'],
    [() => app.changesPage(() => app.clickText('推荐游戏')), '/'],
  ]) {
    await open();
    await waitFor(async () => (await path(app)) === shows, { what: `the route ${shows}` });
    await spinnersEnd(app, shows);
  }

  // A member page while nobody could log in: back home with the guard's toast.
  await openPage(app, '会员储值');
  await waitFor(async () => (await toasts(app)).includes('您还没有登录,请先完成登录后前往.'), { what: "the guard's toast" });
  assert.equal(await path(app), '/');

  // The QR dialog ends its spinner in its refresh state, saying what failed.
  await app.clickText('会员登录');
  await waitFor(async () => (await app.read('return document.querySelector("[data-testid=qr-refresh-state]")?.textContent ?? ""')) === network, {
    timeout: 15000,
    what: 'the QR refresh state',
  });
  await app.clickLabel('关闭');
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog]").length')) === 0, { what: 'the QR dialog to close' });
  await toastsAreChinese(app);
});

journey('logged in and then without the service, the member pages say what failed in Chinese', async ({ service, launch }) => {
  const app = await launch();
  await noteToasts(app);
  await loginByQr(app, service);
  await service.stop();
  for (const page of ['会员中心', '会员储值', '货币记录', '福利兑换', '交流中心', '游戏工具']) {
    await openPage(app, page);
    await spinnersEnd(app, page);
  }
  await openPage(app, '会员中心');
  await app.clickText('游戏兑换');
  await waitFor(async () => (await toasts(app)).includes(network), { what: 'the failed game list told' });
  const shown = await toastsAreChinese(app);
  assert.ok(shown.filter((text) => text === network).length >= 2, `the failures told: ${JSON.stringify(shown)}`);
});
