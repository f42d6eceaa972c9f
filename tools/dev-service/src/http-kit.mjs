// What the four HTTP servers share: reading a request whole, recording it,
// applying the fault switches, answering.

export function readBody(req, limit = 1 << 20) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new Error('request body too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

export function send(res, status, contentType, body, extraHeaders = {}) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
  res.writeHead(status ?? res.statusCode, { 'Content-Type': contentType, 'Content-Length': bytes.length, ...extraHeaders });
  if (!res.trickle) {
    res.end(bytes);
    return;
  }
  // A trickle switch writes the body in pieces with pauses between them,
  // so a download shows its progress; with cutAfterBytes the connection is
  // dropped once that much has gone out, so a download breaks midway.
  const { chunkBytes, delayMs, cutAfterBytes } = res.trickle;
  let offset = 0;
  const next = () => {
    if (res.destroyed) return;
    if (cutAfterBytes !== null && offset >= cutAfterBytes) {
      res.socket?.destroy();
      return;
    }
    const piece = bytes.subarray(offset, offset + chunkBytes);
    offset += piece.length;
    if (offset >= bytes.length) res.end(piece);
    else res.write(piece, () => setTimeout(next, delayMs));
  };
  next();
}

// A null status answers with res.statusCode: 200 unless a fault set another.
export function sendJson(res, value, status = null) {
  send(res, status, 'application/json; charset=utf-8', JSON.stringify(value));
}

export function isLoopback(address) {
  return typeof address === 'string' && (address.startsWith('127.') || address === '::1' || address.startsWith('::ffff:127.'));
}

// Every request a server received, in arrival order, for tests to read back.
export class Recorder {
  constructor() {
    this.entries = [];
    this.seq = 0;
  }

  add(server, req, url, body) {
    const entry = {
      seq: ++this.seq,
      server,
      time: Date.now(),
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      rawQuery: url.search.replace(/^\?/, ''),
      headers: { ...req.headers },
      body,
      remote: req.socket.remoteAddress,
    };
    this.entries.push(entry);
    return entry;
  }

  list({ server, method, path, since } = {}) {
    return this.entries.filter(
      (e) =>
        (!server || e.server === server) && (!method || e.method === method.toUpperCase()) && (!path || e.path === path) && (!since || e.seq > Number(since)),
    );
  }

  reset() {
    this.entries = [];
  }
}

const FAULT_MODES = new Set(['slow', 'refuse', 'malformed', 'http-status', 'trickle']);

// Fault switches: each rule names a server ("member", "update", "geo" or
// "*"), a path ("*" for every path) and a mode; "times" limits how many
// requests it hits before it is dropped.
export class Faults {
  constructor() {
    this.rules = [];
  }

  add(rule) {
    const mode = rule?.mode;
    if (!FAULT_MODES.has(mode)) throw new Error(`unknown fault mode: ${mode}`);
    const entry = {
      server: typeof rule.server === 'string' ? rule.server : '*',
      path: typeof rule.path === 'string' ? rule.path : '*',
      mode,
      delayMs: Number.isFinite(rule.delayMs) ? rule.delayMs : mode === 'trickle' ? 100 : 3000,
      chunkBytes: Number.isInteger(rule.chunkBytes) && rule.chunkBytes > 0 ? rule.chunkBytes : 16384,
      httpStatus: Number.isInteger(rule.httpStatus) ? rule.httpStatus : 503,
      times: Number.isInteger(rule.times) && rule.times > 0 ? rule.times : null,
      cutAfterBytes: Number.isInteger(rule.cutAfterBytes) && rule.cutAfterBytes >= 0 ? rule.cutAfterBytes : null,
    };
    this.rules.push(entry);
    return entry;
  }

  take(server, path) {
    const i = this.rules.findIndex((r) => (r.server === '*' || r.server === server) && (r.path === '*' || r.path === path));
    if (i < 0) return null;
    const rule = this.rules[i];
    if (rule.times !== null && --rule.times === 0) this.rules.splice(i, 1);
    return rule;
  }

  clear() {
    this.rules = [];
  }
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Wraps a server's own handler(req, res, url, body) with recording and the
// fault switches. `control(req, res, url, body)` answers /__control/ paths,
// from loopback peers only; they are neither recorded nor faulted.
export function makeListener(name, { recorder, faults, control }, handler) {
  return async (req, res) => {
    let url;
    try {
      url = new URL(req.url, 'http://localhost');
    } catch {
      send(res, 400, 'text/plain; charset=utf-8', 'bad request target');
      return;
    }
    let body = '';
    try {
      body = await readBody(req);
    } catch (err) {
      if (!res.headersSent) send(res, 413, 'text/plain; charset=utf-8', err.message);
      return;
    }
    try {
      if (control && url.pathname.startsWith('/__control/')) {
        if (!isLoopback(req.socket.remoteAddress)) {
          send(res, 403, 'text/plain; charset=utf-8', 'control requests are taken from loopback only');
          return;
        }
        await control(req, res, url, body);
        return;
      }
      recorder.add(name, req, url, body);
      const fault = faults.take(name, url.pathname);
      if (fault?.mode === 'refuse') {
        req.socket.destroy();
        return;
      }
      if (fault?.mode === 'malformed') {
        send(res, 200, 'application/json; charset=utf-8', '{"status":200,"data":{"broken":');
        return;
      }
      if (fault?.mode === 'slow') await sleep(fault.delayMs);
      if (fault?.mode === 'http-status') res.statusCode = fault.httpStatus;
      if (fault?.mode === 'trickle') res.trickle = { chunkBytes: fault.chunkBytes, delayMs: fault.delayMs, cutAfterBytes: fault.cutAfterBytes };
      await handler(req, res, url, body);
    } catch (err) {
      if (!res.headersSent) sendJson(res, { status: 500, data: null, msg: `服务器内部错误: ${err.message}` });
    }
  };
}
