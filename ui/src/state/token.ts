import { dropStartedCalls, invoke } from "@/api";
import { isObject } from "@/lib/types";
import { getConf, setConf } from "./settingsStore";

// The "user" entry of the settings store holds {"token": ...}, the token protected at rest
// (Base64 text of the protected bytes); the empty text, no token, is stored as it is.
const userKey = "user";

// The last stored value asked for and its unprotected text: the same value always unprotects to
// the same token, so the pages' many reads (two or three for each page shown) cost one round trip
// to the shell, not one each. A failed unprotection is asked again at the next read.
let last: { stored: string; token: Promise<string> } | undefined;

function unprotect(stored: string): Promise<string> {
  if (last?.stored === stored) return last.token;
  const token = invoke<string>("plugin:protect|unprotect", { text: stored });
  const entry = { stored, token };
  last = entry;
  token.catch(() => {
    if (last === entry) last = undefined;
  });
  return token;
}

// The entry as last read or written. Only this module writes it, so once read it is known until
// the next write: a page shown asks the shell for nothing before its requests. An entry not found
// (or not read) is asked for again.
let entry: Promise<unknown> | undefined;

function readEntry(): Promise<unknown> {
  const read = (entry ??= getConf(userKey));
  void read.then((user) => {
    if (!isObject(user) && entry === read) {
      entry = undefined;
      known = undefined;
    }
  });
  return read;
}

/**
 * The member token, unprotected: the token text, "" after a logout or a kick, or undefined when
 * the entry was never written. A value that does not unprotect counts as no token.
 */
export async function getToken(): Promise<string | undefined> {
  const read = readEntry();
  const user = await read;
  if (!isObject(user) || typeof user.token !== "string") return undefined;
  if (user.token === "") return remember(read, "");
  try {
    return remember(read, await unprotect(user.token));
  } catch {
    // Asked again at the next read.
    return "";
  }
}

function remember(read: Promise<unknown>, token: string): string {
  if (entry === read) known = { token };
  return token;
}

// The token of the entry as last read or written, while that entry stands.
let known: { token: string } | undefined;

/**
 * Runs `send` with the token: in the same turn when it is known, so that a member request made
 * while a page is drawn goes out at once instead of after the drawing; else once it is read.
 */
export function withToken<T>(send: (token: string | undefined) => Promise<T>): Promise<T> {
  return known ? send(known.token) : getToken().then(send);
}

/** Protects the token and stores it; a failure rejects. */
export async function saveToken(token = ""): Promise<void> {
  const stored = token === "" ? "" : await invoke<string>("plugin:protect|protect", { text: token });
  entry = undefined;
  known = undefined;
  await setConf(userKey, { token: stored });
  entry = Promise.resolve({ token: stored });
  known = { token };
  // Answers asked for ahead were asked for with the token before.
  dropStartedCalls();
  if (token !== "") last = { stored, token: Promise.resolve(token) };
}
