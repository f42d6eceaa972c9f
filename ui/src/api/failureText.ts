import type { CommandName } from "./commandNames";
import type { CallResult } from "./callBackend";

// What the member reads when something failed. The service's own words pass unchanged; a failure
// of this side (the bridge, an answer that is no JSON, the native side's network, disk or file
// handler) reads as a short Chinese sentence naming what failed, its technical text going to
// the console (and so to the web view's log).

export const failureSentences = {
  network: "网络连接失败,请检查网络后重试",
  bridge: "程序内部调用失败,请重启程序后重试",
  disk: "磁盘读写失败,请检查磁盘空间和权限",
  fileHandler: "系统中没有可以打开此文件的程序",
  linkHandler: "系统浏览器无法打开此链接",
  settings: "设置文件读写失败,请检查磁盘空间和权限",
  unsaid: "操作未完成,请稍后重试",
} as const;

type Failure = keyof typeof failureSentences;

/** How a call ended short of a service answer: refused by the bridge, or an answer that is no JSON. */
export type CallFailure = "bridge" | "unreadable";

// What the command client saw of each result; the record itself keeps its three members.
const seen = new WeakMap<CallResult, { command: CommandName; failure?: CallFailure }>();

/** Called by the command client for each result it returns. */
export function noteCall(result: CallResult, command: CommandName, failure?: CallFailure) {
  seen.set(result, { command, failure });
}

// A Latin word of three letters or more: the mark of a technical text.
const technical = /[A-Za-z]{3,}/;

function sentence(failure: Failure, detail: string): string {
  console.warn(`${failureSentences[failure]}: ${detail}`);
  return failureSentences[failure];
}

// The native side's fixed heads before a system's error text, and what each names.
const nativeHeads: [string, Failure][] = [
  ["启动失败,错误信息: ", "fileHandler"],
  ["创建下载目录失败: ", "disk"],
  ["创建文件失败: ", "disk"],
  ["写入文件失败: ", "disk"],
];

/**
 * A text of the native side (a download's error message, a start that failed): its fixed
 * Chinese head stays and the system's text after it becomes the sentence of what failed; a text
 * without a known head is the HTTP client's, so the network's. Chinese texts pass unchanged.
 */
export function nativeFailureText(text: string): string {
  const head = nativeHeads.find(([prefix]) => text.startsWith(prefix));
  const detail = head ? text.slice(head[0].length) : text;
  if (!technical.test(detail)) return text;
  return (head?.[0] ?? "") + sentence(head?.[1] ?? "network", text);
}

/** Whether the result holds an answer of the service (or of a local command), not a failure to get one. */
export const answered = (result: CallResult) => seen.get(result)?.failure === undefined;

/** The text to show for a result whose code is not 0. */
export function failureText(result: CallResult): string {
  const call = seen.get(result);
  if (call?.failure === "bridge") return sentence("bridge", result.msg);
  if (call?.failure === "unreadable") return sentence("network", result.msg);
  // The local commands answer in the service's form, with the system's texts in msg.
  if (call?.command === "start_procedure") return nativeFailureText(result.msg);
  return result.msg === "" ? failureSentences.unsaid : result.msg;
}

/** The text to show for an exception that escaped a call: the settings store or the bridge failed. */
export function exceptionText(error: unknown, failure: Failure = "settings"): string {
  return sentence(failure, error instanceof Error ? error.message : String(error));
}
