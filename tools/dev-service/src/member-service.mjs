// The member service's HTTP side: the 31 operations, the pictures, the
// download files and the guide pages.
import { send, sendJson } from './http-kit.mjs';
import { drawUpload } from './pictures.mjs';
import * as sample from './sample-data.mjs';

// method, path, whether the Authorization header must carry a member token,
// and the operation. `body` is the parsed JSON body of a POST (text values).
export const operations = [
  ['GET', '/api/Box/Setup/index', false, (s, { base }) => s.boxConfig(base)],
  ['GET', '/api/Box/Carousel/getCarousel', false, (s) => s.carousel()],
  ['GET', '/api/Box/Notice/list', false, (s) => s.notices()],
  ['GET', '/api/Box/Notice/getDetail', false, (s, { query }) => s.noticeDetail(query.get('id') ?? '')],
  ['GET', '/index/Api/getUniaccQrcode', false, (s, { base }) => s.newTicket(base)],
  ['POST', '/index/Index/checkAuth', false, (s, { body }) => s.loginStatus(body.token)],
  ['GET', '/api/Member/Api/getUserInfo', true, (s, { member }) => s.userInfo(member)],
  ['GET', '/index/Index/getGameList', false, (s, { base }) => s.gameList(base)],
  ['POST', '/api/Member/Api/getGameGift', true, (s, { base, member, body }) => s.gameGift(base, member, body.gid)],
  ['POST', '/api/Member/Api/gameGift', true, (s, { base, member, body }) => s.claimGameGift(base, member, body.gid, body.account)],
  ['POST', '/api/Member/Api/gameExchangeHandle', true, (s, { base, member, body }) => s.gameRecharge(base, member, body)],
  ['POST', '/index/Index/getGameinfo', false, (s, { base, body }) => s.gameDetail(base, body.id)],
  ['POST', '/api/Member/Memberlist/sendSms', false, (s, { body }) => s.sendSms(body.mobile)],
  ['POST', '/api/Member/Memberlist/update', false, (s, { body }) => s.bindMobile(body)],
  ['POST', '/api/Member/Memberlist/updates', false, (s, { body }) => s.realName(body)],
  ['POST', '/api/Member/Api/submitDindInv', true, (s, { member, body }) => s.bindInvite(member, body)],
  ['GET', '/api/Member/Api/getSigngiftinfo', true, (s, { member }) => s.signInfo(member)],
  ['GET', '/api/Member/Api/signin', true, (s, { member }) => s.sign(member)],
  ['GET', '/api/Member/Api/memberDailyCollection', true, (s, { member }) => s.dailyGift(member)],
  ['GET', '/api/Member/Api/getUserData', true, (s, { member, query }) => s.userData(member, query.get('type') ?? '')],
  ['GET', '/api/Member/Api/rechargeGiftListAndMemberList', true, (s, { member }) => s.rechargeList(member)],
  ['POST', '/api/Pays/CreatePayment', false, (s, { base, body }) => s.createOrder(base, body)],
  ['POST', '/api/Pays/PaymentState', false, (s, { body }) => s.orderStatus(body)],
  ['POST', '/api/Member/Api/giftGameRse', true, (s, { member, body }) => s.transferReward(member, body)],
  ['GET', '/api/Member/Api/getCollect', true, (s, { base, member }) => s.favouritesAnswer(base, member)],
  ['POST', '/api/Member/Api/gameWish', true, (s, { member, body }) => s.wish(member, body)],
  ['POST', '/api/Member/Api/submitGameSuggest', true, (s, { member, body }) => s.suggest(member, body)],
  ['GET', '/api/Member/Api/getGameToolList', false, (s, { base }) => s.toolsAnswer(base)],
  ['POST', '/api/Member/Api/toolDown', false, (s, { base, body }) => s.toolDown(base, body.id)],
  ['POST', '/api/Member/Api/toolView', false, (s, { base, body }) => s.toolDetail(base, body.id)],
  ['POST', '/api/Member/Api/submitExchangeCode', true, (s, { member, body }) => s.giftCode(member, body)],
];

const byPath = new Map(operations.map(([method, path, needsToken, run]) => [path, { method, needsToken, run }]));

// A POST body is a JSON object whose values are all texts; anything else is
// refused, so a client that sends numbers or nested values shows up at once.
function parseBody(text) {
  if (text.trim() === '') return {};
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  return Object.values(value).every((v) => typeof v === 'string') ? value : null;
}

// Download files are small shell scripts padded to their size, so a
// download shows progress and the saved file can be started. Started, the
// script adds a line to "started.log" beside itself: the evidence a test
// looks for.
function downloadFile(kind, name, size) {
  const head =
    `#!/bin/sh\n# TevrinLudora sample ${kind}: ${name}\n` +
    `echo "${kind === 'game' ? '游戏' : '工具'} ${name} 已启动"\n` +
    `echo "$(date +%s) $0" >> "$(dirname "$0")/started.log"\nexit 0\n`;
  const bytes = Buffer.alloc(Math.max(size, Buffer.byteLength(head)), '#');
  bytes.write(head, 0, 'utf8');
  for (let i = Buffer.byteLength(head) + 79; i < bytes.length; i += 80) bytes[i] = 0x0a;
  bytes[bytes.length - 1] = 0x0a;
  return bytes;
}

function page(title, text) {
  return (
    `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>${title}</title></head>` +
    `<body style="font-family:sans-serif;padding:2rem"><h1>${title}</h1><p>${text}</p></body></html>`
  );
}

function serveFile(res, pathname, base, state) {
  let m = /^\/uploads\/([A-Za-z0-9-]+\.svg)$/.exec(pathname);
  if (m) {
    send(res, null, 'image/svg+xml', drawUpload(m[1], sample.pictureCaptions), { 'Cache-Control': 'no-store' });
    return true;
  }
  m = /^\/downloads\/(games|tools)\/([^/]+)\.exe$/.exec(pathname);
  if (m) {
    let name;
    try {
      name = decodeURIComponent(m[2]);
    } catch {
      return false;
    }
    const size = m[1] === 'games' ? sample.downloadSize(name, state.gameCount) : sample.toolSize(name);
    if (size === null) return false;
    send(res, null, 'application/octet-stream', downloadFile(m[1] === 'games' ? 'game' : 'tool', name, size));
    return true;
  }
  m = /^\/pages\/(guide|site)-(\d+)\.html$/.exec(pathname);
  if (m && sample.guideTitle(m[2])) {
    const title = `${sample.guideTitle(m[2])} ${m[1] === 'guide' ? '游戏攻略' : '官方网站'}`;
    send(res, null, 'text/html; charset=utf-8', page(title, '攻略与官网内容由本地示例服务提供。'));
    return true;
  }
  return false;
}

export function memberHandler({ state, base }) {
  return async (req, res, url, bodyText) => {
    const op = byPath.get(url.pathname);
    if (!op) {
      if (req.method === 'GET' && serveFile(res, url.pathname, base(), state)) return;
      sendJson(res, { status: 404, data: null, msg: '接口不存在' }, 404);
      return;
    }
    if (req.method !== op.method) {
      sendJson(res, { status: 405, data: null, msg: '请求方式错误' });
      return;
    }
    const body = op.method === 'POST' ? parseBody(bodyText) : {};
    if (body === null) {
      sendJson(res, { status: 400, data: null, msg: '请求参数格式错误' });
      return;
    }
    let member = null;
    if (op.needsToken) {
      member = state.memberByToken(req.headers.authorization);
      if (!member) {
        sendJson(res, { status: 401, data: null, msg: '登录状态已失效,请重新登录' });
        return;
      }
    }
    sendJson(res, op.run(state, { base: base(), body, member, query: url.searchParams }));
  };
}
