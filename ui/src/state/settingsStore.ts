import { invoke } from "@/api";

const storeFile = "config.dat";
let opened: Promise<number> | null = null;

// Opened once per load of the interface; a failed open is tried again on the next use.
function storeId(): Promise<number> {
  opened ??= invoke<number>("plugin:store|load", { path: storeFile }).catch((error: unknown) => {
    opened = null;
    throw error;
  });
  return opened;
}

/** The stored value of the key; "" when it is missing or falsy and when reading fails. */
export async function getConf<T = unknown>(key: string): Promise<T | ""> {
  try {
    const rid = await storeId();
    const value = await invoke<T | null>("plugin:store|get", { rid, key });
    return value || "";
  } catch {
    return "";
  }
}

/** Sets the key and saves the file at once; a failure rejects. */
export async function setConf(key: string, value: unknown): Promise<void> {
  const rid = await storeId();
  await invoke("plugin:store|set", { rid, key, value });
  await invoke("plugin:store|save", { rid });
}
