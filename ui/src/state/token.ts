import { invoke } from "@/api";
import { isObject } from "@/lib/types";
import { getConf, setConf } from "./settingsStore";

// The "user" entry of the settings store holds {"token": ...}, the token protected at rest
// (Base64 text of the protected bytes); the empty text, no token, is stored as it is.
const userKey = "user";

/**
 * The member token, unprotected: the token text, "" after a logout or a kick, or undefined when
 * the entry was never written. A value that does not unprotect counts as no token.
 */
export async function getToken(): Promise<string | undefined> {
  const user = await getConf(userKey);
  if (!isObject(user) || typeof user.token !== "string") return undefined;
  if (user.token === "") return "";
  try {
    return await invoke<string>("plugin:protect|unprotect", { text: user.token });
  } catch {
    return "";
  }
}

/** Protects the token and stores it; a failure rejects. */
export async function saveToken(token = ""): Promise<void> {
  const stored = token === "" ? "" : await invoke<string>("plugin:protect|protect", { text: token });
  await setConf(userKey, { token: stored });
}
