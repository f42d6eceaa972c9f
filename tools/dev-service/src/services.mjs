// Starts the four servers (member service, push endpoint, update server,
// geolocation service) and answers the control requests on the member
// service's port.
import { createServer } from 'node:http';
import { checkChannelKey } from './cipher.mjs';
import { Faults, Recorder, makeListener, send, sendJson } from './http-kit.mjs';
import { GeoService } from './geo-service.mjs';
import { memberHandler } from './member-service.mjs';
import { MemberState, memberAnswer } from './member-state.mjs';
import { PushEndpoint } from './push-endpoint.mjs';
import { UpdateServer } from './update-server.mjs';

export const DEFAULTS = {
  host: '127.0.0.1',
  memberPort: 8787,
  pushPort: 64999,
  updatePort: 9000,
  geoPort: 8788,
  pushKey: 'Tv7Ludora2Push16',
  loginDelayMs: 3000,
  orderPolls: 3,
  gameCount: undefined,
  hostile: false,
  signer: null,
  signingKey: null,
};

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server.address().port);
    });
  });
}

function closeServer(server) {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections?.();
  });
}

function gameCount(value) {
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0) throw new Error(`games must be a whole number, not ${value}`);
  return n;
}

function parseJson(text) {
  if (text.trim() === '') return {};
  return JSON.parse(text);
}

export async function startServices(options = {}) {
  const o = { ...DEFAULTS, ...Object.fromEntries(Object.entries(options).filter(([, v]) => v !== undefined)) };
  checkChannelKey(o.pushKey);
  if (o.gameCount !== undefined) o.gameCount = gameCount(o.gameCount);
  // Addresses handed out in answers name a host the client can reach.
  const publicHost = o.host === '0.0.0.0' || o.host === '::' ? '127.0.0.1' : o.host;
  const ports = {};
  const hostPart = publicHost.includes(':') ? `[${publicHost}]` : publicHost;
  const urlOf = (port) => `http://${hostPart}:${port}`;
  const memberBase = () => urlOf(ports.member);
  const updateBase = () => urlOf(ports.update);

  const recorder = new Recorder();
  const faults = new Faults();
  const state = new MemberState({ loginDelayMs: o.loginDelayMs, orderPolls: o.orderPolls, gameCount: o.gameCount, hostile: o.hostile === true });
  const push = new PushEndpoint({ key: o.pushKey });
  const update = new UpdateServer({ signer: o.signer, signingKey: o.signingKey });
  const geo = new GeoService();

  const control = async (req, res, url, body) => {
    const route = `${req.method} ${url.pathname.replace(/\/+$/, '')}`;
    let input;
    try {
      input = req.method === 'POST' ? parseJson(body) : {};
    } catch (err) {
      sendJson(res, { error: `body is not JSON: ${err.message}` }, 400);
      return;
    }
    try {
      switch (route) {
        case 'GET /__control/ready':
          sendJson(res, { ready: true, ports }, 200);
          return;
        case 'GET /__control/requests':
          sendJson(res, recorder.list(Object.fromEntries(url.searchParams)), 200);
          return;
        case 'DELETE /__control/requests':
          recorder.reset();
          sendJson(res, { ok: true }, 200);
          return;
        case 'GET /__control/faults':
          sendJson(res, faults.rules, 200);
          return;
        case 'POST /__control/faults':
          sendJson(res, faults.add(input), 200);
          return;
        case 'DELETE /__control/faults':
          faults.clear();
          sendJson(res, { ok: true }, 200);
          return;
        case 'POST /__control/settings':
          if (input.loginDelayMs !== undefined) state.loginDelayMs = Number(input.loginDelayMs);
          if (input.orderPolls !== undefined) state.orderPolls = Number(input.orderPolls);
          if (input.games !== undefined) state.gameCount = gameCount(input.games);
          if (input.inviteOpen !== undefined) state.inviteOpen = input.inviteOpen === true;
          if (input.hostile !== undefined) state.hostile = input.hostile === true;
          sendJson(
            res,
            { loginDelayMs: state.loginDelayMs, orderPolls: state.orderPolls, games: state.gameCount, inviteOpen: state.inviteOpen, hostile: state.hostile },
            200,
          );
          return;
        case 'POST /__control/login/authorize':
          sendJson(res, { tickets: state.authorize(input) }, 200);
          return;
        case 'POST /__control/login/token': {
          const memberId = input.memberId ?? state.defaultMemberId;
          if (!state.memberById(memberId)) throw new Error(`no member ${memberId}`);
          sendJson(res, { token: state.issueToken(Number(memberId)) }, 200);
          return;
        }
        case 'GET /__control/state':
          sendJson(
            res,
            {
              members: [...state.members.values()].map(memberAnswer),
              sms: state.sms,
              orders: [...state.orders.entries()].map(([outTradeNo, { kind, memberId, payAmount, polls, paid }]) => ({
                outTradeNo,
                kind,
                memberId,
                payAmount,
                polls,
                paid,
              })),
              usedGiftCodes: [...state.usedGiftCodes.keys()],
            },
            200,
          );
          return;
        case 'POST /__control/orders/pay':
          state.pay(input.outTradeNo);
          sendJson(res, { ok: true }, 200);
          return;
        case 'GET /__control/push':
          sendJson(res, push.describe(), 200);
          return;
        case 'DELETE /__control/push':
          push.resetFrames();
          sendJson(res, { ok: true }, 200);
          return;
        case 'POST /__control/push/kick':
          sendJson(res, { kicked: push.kick(input.memberId, input.msg) }, 200);
          return;
        case 'POST /__control/release':
          sendJson(res, await update.stage(input), 200);
          return;
        case 'DELETE /__control/release':
          update.withdraw();
          sendJson(res, { ok: true }, 200);
          return;
        case 'POST /__control/manifest':
          update.setManifest(input.manifest ?? null);
          sendJson(res, { ok: true }, 200);
          return;
        case 'POST /__control/geo':
          geo.change(typeof input.raw === 'string' ? input.raw : input);
          sendJson(res, { ok: true }, 200);
          return;
        case 'DELETE /__control/geo':
          geo.reset();
          sendJson(res, { ok: true }, 200);
          return;
        case 'POST /__control/reset':
          state.reset();
          recorder.reset();
          faults.clear();
          push.resetFrames();
          update.withdraw();
          geo.reset();
          sendJson(res, { ok: true }, 200);
          return;
        default:
          sendJson(res, { error: `no control request ${route}` }, 404);
      }
    } catch (err) {
      sendJson(res, { error: err.message }, 400);
    }
  };

  const shared = { recorder, faults };
  const memberServer = createServer(makeListener('member', { ...shared, control }, memberHandler({ state, base: memberBase })));
  const updateServer = createServer(makeListener('update', shared, update.handler(updateBase)));
  const geoServer = createServer(makeListener('geo', shared, geo.handler()));
  const pushServer = createServer((req, res) => send(res, 426, 'text/plain; charset=utf-8', 'WebSocket only'));
  push.attach(pushServer);
  const servers = [memberServer, pushServer, updateServer, geoServer];

  try {
    ports.member = await listen(memberServer, o.memberPort, o.host);
    ports.push = await listen(pushServer, o.pushPort, o.host);
    ports.update = await listen(updateServer, o.updatePort, o.host);
    ports.geo = await listen(geoServer, o.geoPort, o.host);
  } catch (err) {
    await Promise.all(servers.filter((s) => s.listening).map(closeServer));
    throw err;
  }

  return {
    ports,
    urls: {
      member: memberBase(),
      push: `ws://${hostPart}:${ports.push}`,
      update: `${updateBase()}/ludora/v2/latest.json`,
      geo: `${urlOf(ports.geo)}/json/?lang=zh-CN`,
    },
    state,
    push,
    update,
    geo,
    recorder,
    faults,
    async close() {
      await push.close();
      await Promise.all(servers.map(closeServer));
      await update.close();
    },
  };
}
