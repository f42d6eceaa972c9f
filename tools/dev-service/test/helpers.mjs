// Starts the services on free ports and talks to them as the launcher does:
// JSON bodies of text values, the member token as the whole Authorization
// header value.
import { startServices } from '../src/services.mjs';

export async function start(options = {}) {
  return startServices({ memberPort: 0, pushPort: 0, updatePort: 0, geoPort: 0, ...options });
}

export async function call(svc, method, path, { token, body } = {}) {
  const headers = {};
  if (token !== undefined) {
    headers.Authorization = token;
    headers['Content-Type'] = 'application/json';
  }
  const init = { method, headers };
  if (method === 'POST') {
    headers['Content-Type'] = 'application/json';
    init.body = typeof body === 'string' ? body : JSON.stringify(body ?? {});
  }
  const res = await fetch(`${svc.urls.member}${path}`, init);
  const text = await res.text();
  return { http: res.status, text, json: JSON.parse(text) };
}

export async function control(svc, method, path, body) {
  const res = await fetch(`${svc.urls.member}/__control/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { http: res.status, json: await res.json() };
}

// Logs the default member in through the QR flow, authorised at once.
export async function login(svc, memberId) {
  const qr = await call(svc, 'GET', '/index/Api/getUniaccQrcode?pid=');
  const ticket = qr.json.data.token;
  await control(svc, 'POST', 'login/authorize', memberId === undefined ? { ticket } : { ticket, memberId });
  const status = await call(svc, 'POST', '/index/Index/checkAuth', { body: { token: ticket } });
  return status.json.token;
}

export async function member(svc, token) {
  return (await call(svc, 'GET', '/api/Member/Api/getUserInfo', { token })).json.data;
}
