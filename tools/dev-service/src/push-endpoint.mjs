// The push endpoint: enciphered {"event","data"} frames over WebSocket. It
// greets each connection with "connect", answers "ping", keeps what the
// client reports ("authInfo", "updateInfo") and can kick a member.
import { WebSocketServer } from 'ws';
import { decodeFrame, encodeFrame } from './cipher.mjs';

export class PushEndpoint {
  constructor({ key }) {
    this.key = key;
    this.connections = new Map();
    this.frames = [];
    this.seq = 0;
    this.frameSeq = 0;
  }

  attach(httpServer) {
    this.wss = new WebSocketServer({ server: httpServer });
    this.wss.on('connection', (socket, req) => this.accept(socket, req));
  }

  accept(socket, req) {
    const id = ++this.seq;
    const conn = { id, socket, remote: req.socket.remoteAddress, memberId: null, authInfo: null, updates: [], open: true };
    this.connections.set(id, conn);
    socket.on('message', (data, isBinary) => this.receive(conn, isBinary ? null : data.toString('utf8')));
    socket.on('close', () => {
      conn.open = false;
    });
    socket.on('error', () => {
      conn.open = false;
    });
    this.send(conn, 'connect', { client_id: String(id) });
  }

  send(conn, event, data) {
    if (conn.open) conn.socket.send(encodeFrame(event, data, this.key));
  }

  receive(conn, text) {
    const entry = { seq: ++this.frameSeq, connection: conn.id, time: Date.now(), raw: text, event: null, data: null, error: null };
    this.frames.push(entry);
    let frame;
    try {
      if (text === null) throw new Error('binary frame');
      frame = decodeFrame(text, this.key);
    } catch (err) {
      entry.error = err.message;
      return;
    }
    entry.event = frame.event;
    entry.data = frame.data ?? null;
    if (frame.event === 'ping') {
      this.send(conn, 'ping', null);
    } else if (frame.event === 'authInfo') {
      conn.authInfo = frame.data ?? null;
      conn.memberId = frame.data?.id ?? 0;
    } else if (frame.event === 'updateInfo') {
      conn.updates.push(frame.data ?? null);
      conn.memberId = frame.data?.id ?? 0;
    }
  }

  // Kicks the open connections showing the member (ids compare as text),
  // or every open connection when no member is named. Answers the ids of
  // the connections kicked.
  kick(memberId, msg = '您的账号已在其他设备登录,请重新登录') {
    const kicked = [];
    for (const conn of this.connections.values()) {
      if (!conn.open) continue;
      if (memberId !== undefined && memberId !== null && String(conn.memberId) !== String(memberId)) continue;
      this.send(conn, 'kick', { msg });
      kicked.push(conn.id);
    }
    return kicked;
  }

  describe() {
    return {
      connections: [...this.connections.values()].map(({ id, remote, memberId, authInfo, updates, open }) => ({
        id,
        remote,
        memberId,
        authInfo,
        updates,
        open,
      })),
      frames: this.frames,
    };
  }

  resetFrames() {
    this.frames = [];
  }

  close() {
    for (const conn of this.connections.values()) conn.socket.terminate();
    return new Promise((resolve) => (this.wss ? this.wss.close(() => resolve()) : resolve()));
  }
}
