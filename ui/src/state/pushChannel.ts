// The one WebSocket to the member service: answers its greeting, reports the member shown, keeps
// the connection alive with a heartbeat, reconnects by itself, and logs out on a kick. Log texts
// carry no token, ticket or member data.
import { callBackend, CommandNames } from "@/api";
import { reloadPage } from "@/lib/reloadPage";
import { toast } from "@/lib/toast";
import { isJsonObjectText, isObject } from "@/lib/types";
import { PayloadCipher } from "./payloadCipher";
import { SiteConfig } from "./siteConfig";
import { getToken, saveToken } from "./token";

export type PushListener = (message: MessageEvent) => void;

const endpoint = SiteConfig.links.Server;
const heartbeatInterval = 50_000;
const reconnectDelay = 1_000;
const retryDelay = 200;
const sendRetryDelay = 100;
const kickReloadDelay = 1_500;

let socket: WebSocket | null = null;
let connected = false;
let connecting = false;
let lockReconnect = false;
let reconnectTimer: ReturnType<typeof setTimeout> | undefined;
let pingTimer: ReturnType<typeof setTimeout> | undefined;
let closeTimer: ReturnType<typeof setTimeout> | undefined;
let listener: PushListener | undefined;
let unloadHooked = false;

const log = (text: string) => console.log(text);

function stopHeartbeat() {
  clearTimeout(pingTimer);
  clearTimeout(closeTimer);
}

function restartHeartbeat() {
  stopHeartbeat();
  pingTimer = setTimeout(() => {
    // A ping that cannot go out needs nothing of its own: the close timer gives up all the same.
    try {
      send(JSON.stringify({ event: "ping" }));
    } catch {
      /* see above */
    }
    closeTimer = setTimeout(() => {
      log("关闭服务");
      socket?.close();
    }, heartbeatInterval);
  }, heartbeatInterval);
}

function send(frame: string) {
  socket!.send(PayloadCipher.encrypt(frame));
}

function scheduleReconnect() {
  log("lockReconnect:" + lockReconnect);
  if (lockReconnect) return;
  lockReconnect = true;
  clearTimeout(reconnectTimer);
  reconnectTimer = setTimeout(createSocket, reconnectDelay);
}

function createSocket() {
  if (socket && (connected || connecting)) {
    log("已有活跃连接或正在连接中...");
    return;
  }
  log("createSocket...");
  connecting = true;
  try {
    const ws = new WebSocket(endpoint);
    socket = ws;
    ws.onopen = () => {
      log("WebSocket:已连接");
      connecting = false;
      restartHeartbeat();
      connected = true;
    };
    ws.onerror = () => {
      log("WebSocket:发生错误");
      scheduleReconnect();
      connected = false;
    };
    ws.onclose = () => {
      log("WebSocket:已关闭");
      connecting = false;
      stopHeartbeat();
      scheduleReconnect();
      connected = false;
    };
    ws.onmessage = (message) => void receive(message);
  } catch (error) {
    log("createSocket err:" + error);
    connecting = false;
    scheduleReconnect();
  }
  lockReconnect = false;
}

async function receive(message: MessageEvent) {
  connected = true;
  let text: string;
  try {
    text = PayloadCipher.decrypt(String(message.data));
  } catch {
    return;
  }
  if (!isJsonObjectText(text)) {
    log("socket message incorrect format:" + JSON.stringify(message));
    return;
  }
  const frame = JSON.parse(text) as { event?: unknown };
  switch (frame.event) {
    case "ping":
      restartHeartbeat();
      return;
    case "kick":
      await handleKick((frame as { data?: unknown }).data);
      return;
    case "connect":
      await sendAuthInfo();
      break;
  }
  listener?.(message);
  restartHeartbeat();
}

async function sendAuthInfo() {
  let id: unknown = 0;
  const token = await getToken();
  if (token) {
    const member = await callBackend(CommandNames.user.getUserInfo, { token });
    if (member.code === 0 && isObject(member.data)) id = member.data.memberlist_id;
  }
  const place = await callBackend(CommandNames.user.getUserIp);
  const { os, ip } = isObject(place.data) ? place.data : ({} as Record<string, unknown>);
  emit("authInfo", { os: os ?? "unknown", id, ip }, false);
}

const kickNoticeKey = "ludora-kick-notice";
const kickFallbackText = "您的账号已在其他地方登录,请重新登录";

async function handleKick(data: unknown) {
  try {
    await saveToken("");
  } catch {
    return;
  }
  emit("updateInfo", { id: 0 }, false);
  // In the service's words where it gave some; the page after the reload says it again.
  const notice = isObject(data) && typeof data.msg === "string" && data.msg !== "" ? data.msg : kickFallbackText;
  toast.error(notice);
  try {
    sessionStorage.setItem(kickNoticeKey, notice);
  } catch {
    // Without the storage the member has seen the toast before the reload.
  }
  setTimeout(reloadPage, kickReloadDelay);
}

/** Tells the member, once, after the reload that a kick caused, why nobody is logged in. */
export function showKickNotice() {
  let notice: string | null;
  try {
    notice = sessionStorage.getItem(kickNoticeKey);
    sessionStorage.removeItem(kickNoticeKey);
  } catch {
    return;
  }
  if (notice) toast.error(notice);
}

/** Sends one event; with retry it keeps trying until the channel is open. */
export function emit(event: string, data: unknown = null, retry = true): void {
  if (!socket || !connected) {
    if (!retry) {
      log("socket连接异常，发送失败！");
      return;
    }
    log("socket连接异常，等待重试..");
    setTimeout(() => emit(event, data, retry), retryDelay);
    return;
  }
  try {
    send(JSON.stringify({ event, data }));
  } catch (error) {
    log("ws发送消息失败，等待重试，err：" + (error instanceof Error ? error.message : String(error)));
    if (retry) setTimeout(() => emit(event, data, retry), sendRetryDelay);
  }
}

/** Opens the channel and keeps it open; the listener gets the frames other than "ping" and "kick". */
export function connectPushChannel(onMessage?: PushListener): void {
  if (connected) {
    log("使用现有WebSocket连接");
    return;
  }
  listener = onMessage;
  lockReconnect = false;
  if (!unloadHooked) {
    unloadHooked = true;
    window.addEventListener("beforeunload", () => {
      socket?.close();
      connected = false;
    });
  }
  createSocket();
}
