// The page's side of the native bridge: the only code that knows how a call reaches the shell.
// Calls go out as script messages; answers, channel messages and events come back as scripts
// that the shell evaluates against `window.__LUDORA__`.

/** A JSON-compatible argument object, or a raw bytes payload. */
type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

type Reply = { ok: true; value: unknown } | { ok: false; error: string };

type CallMessage = { cmd: string; args: Record<string, unknown> } | { cmd: string; bytes: number[] };

interface MessageHandler {
  postMessage(message: CallMessage): Promise<unknown>;
}

interface NativeEvent<T = unknown> {
  event: string;
  payload: T;
}

type EventHandler = (event: NativeEvent<any>) => void;

/** The page-wide object the shell talks to; its user script may have created it already. */
interface BridgeGlobal {
  channels: Record<number, Channel<any>>;
  nextChannelId: number;
  listeners: Record<string, EventHandler[]>;
  deliver(id: number, index: number, message: unknown): boolean;
  emit(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __LUDORA__?: Partial<BridgeGlobal>;
    webkit?: { messageHandlers?: { ludora?: MessageHandler } };
  }
}

// A handler's exception must neither stop the delivery of later messages nor be reported to the
// shell as a vanished page, so it is rethrown outside the delivering call.
function report(error: unknown) {
  setTimeout(() => {
    throw error;
  });
}

function bridge(): BridgeGlobal {
  const g = (window.__LUDORA__ ??= {});
  g.channels ??= {};
  g.nextChannelId ??= 1;
  g.listeners ??= {};
  // The ordering and parsing live here, so these two are always ours.
  g.deliver = (id, index, message) => {
    const channel = g.channels![id];
    if (!channel) return false;
    channel._receive(index, message);
    return true;
  };
  g.emit = (event, payload) => {
    for (const handler of [...(g.listeners![event] ?? [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        report(error);
      }
    }
  };
  return g as BridgeGlobal;
}

/** A per-call channel: the shell sends it messages while the command runs, in index order. */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #pending = new Map<number, unknown>();

  constructor(onmessage?: (message: T) => void) {
    const g = bridge();
    this.id = g.nextChannelId++;
    this.onmessage = onmessage ?? (() => {});
    g.channels[this.id] = this;
  }

  /** @internal Called by `deliver`; holds back messages that arrive ahead of their turn. */
  _receive(index: number, message: unknown) {
    if (!Number.isInteger(index) || index < this.#next) return;
    this.#pending.set(index, message);
    while (this.#pending.has(this.#next)) {
      const raw = this.#pending.get(this.#next);
      this.#pending.delete(this.#next);
      this.#next++;
      try {
        this.onmessage((typeof raw === "string" ? JSON.parse(raw) : raw) as T);
      } catch (error) {
        report(error);
      }
    }
  }

  /** Forgets the channel page-wide once its command has sent its last message. */
  close() {
    const g = bridge();
    if (g.channels[this.id] === this) delete g.channels[this.id];
    this.#pending.clear();
  }

  toJSON() {
    return { __ludoraChannel: this.id };
  }
}

/** How deep an argument object may nest, itself the first level; no command needs more. */
const MAX_ARGUMENT_DEPTH = 8;

// Walked without recursion, so that no nesting can exhaust the page's stack; a cycle counts as
// too deep. A channel is one value, its id marker.
function nestsDeeperThan(value: unknown, limit: number): boolean {
  const pending: [unknown, number][] = [[value, 1]];
  while (pending.length > 0) {
    const [item, depth] = pending.pop()!;
    if (item === null || typeof item !== "object" || item instanceof Channel) continue;
    if (depth > limit) return true;
    for (const child of Object.values(item)) pending.push([child, depth + 1]);
  }
  return false;
}

function toMessage(cmd: string, args: InvokeArgs | undefined): CallMessage {
  if (args instanceof ArrayBuffer) return { cmd, bytes: Array.from(new Uint8Array(args)) };
  if (args instanceof Uint8Array) return { cmd, bytes: Array.from(args) };
  // Through JSON so that channels become their id markers and the shell gets plain data.
  return { cmd, args: JSON.parse(JSON.stringify(args ?? {})) };
}

/**
 * Calls a native command. Fulfils with the command's answer (a text, null, or for plug-in
 * commands any JSON value); rejects with the bridge's rejection text itself, or, for arguments
 * that nest deeper than `MAX_ARGUMENT_DEPTH`, with a text of its own before anything is sent.
 */
export async function invoke<T = string | null>(cmd: string, args?: InvokeArgs): Promise<T> {
  bridge();
  const raw = args instanceof ArrayBuffer || args instanceof Uint8Array;
  if (!raw && nestsDeeperThan(args ?? {}, MAX_ARGUMENT_DEPTH)) {
    throw `arguments of command ${cmd} nest deeper than ${MAX_ARGUMENT_DEPTH} levels`;
  }
  const handler = window.webkit?.messageHandlers?.ludora;
  if (!handler) throw "the native bridge is not available";
  let reply: Reply;
  try {
    reply = (await handler.postMessage(toMessage(cmd, args))) as Reply;
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  if (reply === null || typeof reply !== "object") throw "malformed answer for command " + cmd;
  if (!reply.ok) throw String(reply.error);
  return (reply.value ?? null) as T;
}

/** Registers a handler for a native event; the returned function removes it again. */
export function listen<T = unknown>(event: string, handler: (event: NativeEvent<T>) => void): () => void {
  const g = bridge();
  const list = (g.listeners[event] ??= []);
  list.push(handler as EventHandler);
  return () => {
    const at = list.indexOf(handler as EventHandler);
    if (at >= 0) list.splice(at, 1);
  };
}

// Installed at load, so that events and channel messages find their entry points at once.
bridge();
