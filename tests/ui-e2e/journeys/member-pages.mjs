// How a person reaches the member pages, and what the journeys read off them.

// The title bar's member-centre menu entries, the links of the member-centre page (a text, or
// the picture a control shows), and the title bar's icon buttons.
const menuEntries = new Set(['会员储值', '会员中心', '福利兑换', '兑换记录', '转区领取', '我的收藏', '游戏工具']);
const memberCentreLinks = new Map([
  ['储值记录', { text: '储值记录' }],
  ['货币记录', { text: '货币记录' }],
  ['成长值', { text: '成长值' }],
  ['等级特权', { css: 'img[alt="特权"]' }],
]);
const titleBarButtons = new Set(['新手教程', '交流中心']);

// Where each of those controls leads.
const pagePaths = new Map([
  ['会员储值', '/user/stored'],
  ['会员中心', '/user/member'],
  ['福利兑换', '/user/cdKey'],
  ['兑换记录', '/user/exchangeLog'],
  ['转区领取', '/user/gameRes'],
  ['我的收藏', '/user/collect'],
  ['游戏工具', '/user/tools'],
  ['储值记录', '/user/accountRecharge'],
  ['货币记录', '/user/balance'],
  ['成长值', '/user/growth'],
  ['等级特权', '/user/introduce'],
  ['新手教程', '/help'],
  ['交流中心', '/user/wish'],
]);

/** Opens a page by the control a person would use to get there, and returns once it is drawn. */
export async function openPage(app, name) {
  const link = memberCentreLinks.get(name);
  let press;
  if (titleBarButtons.has(name)) press = () => app.clickLabel(name);
  else if (menuEntries.has(name)) press = () => app.chooseFromMenu('玩家中心', name);
  else if (link) {
    await openPage(app, '会员中心');
    await app.waitForText('每日福利签到');
    press = async () => (link.text ? app.clickText(link.text) : app.press(await app.find(link.css)));
  } else throw new Error(`no way known to the page ${name}`);
  // A press that leads to the page already shown draws no new one.
  if (new URL(await app.driver.getCurrentUrl()).pathname === pagePaths.get(name)) return press();
  return app.changesPage(press);
}

/** A game's details page, as a person opens it: the card's 详情介绍, then the quick view's 前往详情页. */
export async function openGameDetails(app, id) {
  await app.pressOnHover(await app.find(`[data-game-card="${id}"]`), '详情介绍');
  await app.clickText('前往详情页');
}

/** The cells of the paged table's shown rows, as text. */
export async function tableRows(app) {
  return app.read(`return [...document.querySelectorAll('[role=grid][aria-label=table] tbody tr')]
    .filter((row) => row.querySelector('td') && !row.textContent.includes('暂无数据'))
    .map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent.trim()));`);
}
