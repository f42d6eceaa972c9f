import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import CryptoJS from 'crypto-js';
import WebSocket from 'ws';
import { decodeFrame, decryptText, encodeFrame, encryptText } from '../src/cipher.mjs';
import { control, start } from './helpers.mjs';

const KEY = 'Tv7Ludora2Push16';

// How the interface enciphers and deciphers a frame with crypto-js.
const page = {
  encrypt(text, key) {
    return CryptoJS.AES.encrypt(text, CryptoJS.enc.Utf8.parse(key), { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.Pkcs7 }).toString();
  },
  decrypt(base64, key) {
    return CryptoJS.AES.decrypt(base64, CryptoJS.enc.Utf8.parse(key), { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.Pkcs7 }).toString(CryptoJS.enc.Utf8);
  },
};

describe('frame cipher', () => {
  // Made with:
  //   printf '%s' "$PLAIN" | openssl enc -aes-128-ecb -K $(printf 'Tv7Ludora2Push16' | xxd -p) -nosalt | base64 -w0
  const vectors = [
    ['{"event":"ping"}', 'UovRahiRGhQyvy33S50PeLnJ1HYpT0EbM3PhNX5hlH8='],
    [
      '{"event":"authInfo","data":{"os":"linux 6.1.0","id":10086,"ip":"127.0.0.1(浙江-杭州)"}}',
      'lvxIKYiV/+xli4jSpF2oxTAd8omtSd+nenjx7tyT/r4P7Dwfg0Nm+LxCMCOhwIvwvf/veCHFkz/eFrzXjoo0xdi15zNzTM8QAnzIiUoB+Sba31j2JHUAvNU9ZC1uGlRr',
    ],
  ];

  test('known answers made with openssl, both ways', () => {
    for (const [plain, cipher] of vectors) {
      assert.equal(encryptText(plain, KEY), cipher);
      assert.equal(decryptText(cipher, KEY), plain);
      assert.equal(page.encrypt(plain, KEY), cipher, 'crypto-js agrees');
    }
  });

  test('a frame enciphered as the page does decodes here, and the reverse', () => {
    for (const frame of [
      { event: 'updateInfo', data: { id: 10086 } },
      { event: 'authInfo', data: { os: 'linux 6.1.0', id: 0, ip: '1.2.3.4(浙江-杭州)' } },
      { event: 'x', data: 'a'.repeat(16) },
    ]) {
      assert.deepEqual(decodeFrame(page.encrypt(JSON.stringify(frame), KEY), KEY), frame);
      assert.deepEqual(JSON.parse(page.decrypt(encodeFrame(frame.event, frame.data, KEY), KEY)), frame);
    }
  });

  test('frames that do not decipher into an event object are refused', () => {
    const cases = [
      ['not Base64', '***'],
      ['not whole blocks', Buffer.from('short').toString('base64')],
      ['empty', ''],
      ['another key', page.encrypt('{"event":"ping"}', 'AnotherKey123456')],
      ['not JSON', page.encrypt('hello', KEY)],
      ['a list', page.encrypt('[1,2]', KEY)],
      ['no event', page.encrypt('{"data":1}', KEY)],
    ];
    for (const [what, text] of cases) assert.throws(() => decodeFrame(text, KEY), Error, what);
  });

  test('the key must be 16 ASCII characters', () => {
    for (const key of ['short', 'Tv7Ludora2Push16X', '推送密钥推送密钥推送密钥推送密钥']) {
      assert.throws(() => encryptText('x', key), /16 printable ASCII/);
    }
  });
});

describe('push endpoint', () => {
  let svc;
  before(async () => {
    svc = await start();
  });
  after(() => svc.close());

  // A client that keeps every deciphered frame and can wait for the next one.
  async function connect(key = KEY) {
    const socket = new WebSocket(svc.urls.push);
    const frames = [];
    const waiters = [];
    socket.on('message', (data) => {
      const frame = JSON.parse(page.decrypt(data.toString(), key));
      frames.push(frame);
      waiters.splice(0).forEach((w) => w());
    });
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    const next = async (event) => {
      for (;;) {
        const i = frames.findIndex((f) => f.event === event);
        if (i >= 0) return frames.splice(i, 1)[0];
        await new Promise((resolve) => waiters.push(resolve));
      }
    };
    const emit = (event, data) => socket.send(page.encrypt(JSON.stringify(data === undefined ? { event } : { event, data }), key));
    const pending = (event) => frames.some((f) => f.event === event);
    return { socket, next, emit, pending, close: () => socket.close() };
  }

  async function waitFor(check) {
    for (let i = 0; i < 200; i++) {
      const value = check((await control(svc, 'GET', 'push')).json);
      if (value) return value;
      await new Promise((r) => setTimeout(r, 10));
    }
    assert.fail('push state never reached');
  }

  test('greets with connect and answers ping', async () => {
    const client = await connect();
    const greeting = await client.next('connect');
    assert.equal(greeting.event, 'connect');
    client.emit('ping');
    assert.equal((await client.next('ping')).event, 'ping');
    client.close();
  });

  test('records authInfo and updateInfo, and kicks only the member named', async () => {
    const a = await connect();
    const b = await connect();
    await a.next('connect');
    await b.next('connect');
    a.emit('authInfo', { os: 'linux 6.1.0', id: 10086, ip: '127.0.0.1(浙江-杭州)' });
    b.emit('authInfo', { os: 'linux 6.1.0', id: 0, ip: '127.0.0.1(浙江-杭州)' });
    b.emit('updateInfo', { id: 10087 });
    const state = await waitFor((s) =>
      s.connections.filter((c) => c.memberId !== null).length >= 2 && s.connections.some((c) => c.updates.length) ? s : null,
    );
    const [ca, cb] = [state.connections.at(-2), state.connections.at(-1)];
    assert.deepEqual(ca.authInfo, { os: 'linux 6.1.0', id: 10086, ip: '127.0.0.1(浙江-杭州)' });
    assert.equal(ca.memberId, 10086);
    assert.deepEqual(cb.updates, [{ id: 10087 }]);
    assert.equal(cb.memberId, 10087);

    const kick = await control(svc, 'POST', 'push/kick', { memberId: '10086' });
    assert.deepEqual(kick.json.kicked, [ca.id]);
    assert.equal((await a.next('kick')).event, 'kick');
    // Frames arrive in order: a kick for b would come before this answer.
    b.emit('ping');
    await b.next('ping');
    assert.equal(b.pending('kick'), false);
    const all = await control(svc, 'POST', 'push/kick', {});
    assert.ok(all.json.kicked.includes(cb.id), 'no member named kicks every connection');
    await b.next('kick');
    a.close();
    b.close();
  });

  test('a frame under another key is recorded as undecodable and the connection stays', async () => {
    const client = await connect();
    await client.next('connect');
    await control(svc, 'DELETE', 'push');
    client.socket.send(page.encrypt('{"event":"ping"}', 'AnotherKey123456'));
    client.emit('ping');
    await client.next('ping');
    const frames = (await control(svc, 'GET', 'push')).json.frames;
    assert.equal(frames.length, 2);
    assert.ok(frames[0].error);
    assert.equal(frames[0].event, null);
    assert.equal(frames[1].event, 'ping');
    client.close();
  });

  test('another channel key is taken from the options', async () => {
    const other = await start({ pushKey: 'OtherKey12345678' });
    try {
      const socket = new WebSocket(other.urls.push);
      const text = await new Promise((resolve, reject) => {
        socket.once('message', (d) => resolve(d.toString()));
        socket.once('error', reject);
      });
      assert.equal(decodeFrame(text, 'OtherKey12345678').event, 'connect');
      assert.throws(() => decodeFrame(text, KEY));
      socket.close();
    } finally {
      await other.close();
    }
  });
});
