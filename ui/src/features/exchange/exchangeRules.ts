import type { MemberRecord } from "@/state/member";

/** The service's game record, as far as the exchange reads it. */
export interface ExchangeGame {
  gamelist_id?: number | string;
  name?: string;
  yxms?: string;
  thumbnail?: string;
  payChan?: { id: number | string; name: string }[];
  h1name?: string;
  htype?: number | string;
  h2name?: string;
  zftype?: string;
  gamezftype?: { type: number | string; name: string }[];
  [key: string]: unknown;
}

/** The record `ex_game_recharge` takes, its keys in the order the service reads them. */
export interface ExchangeRecord {
  gid: string | number;
  payChan: string;
  hbtype: string;
  type: string;
  account: string;
  h1amount: number | string;
  h2amount: string;
  h1zs: number;
  typeName: string;
}

export const initialRecord = (gid: string | number = "0"): ExchangeRecord => ({
  gid,
  payChan: "",
  hbtype: "1",
  type: "",
  account: "",
  h1amount: 0,
  h2amount: "0",
  h1zs: 0,
  typeName: "",
});

/** The game's id as its record gives it, "0" when it has none. */
export const gameId = (game: ExchangeGame | undefined) => game?.gamelist_id ?? "0";

export const presetAmounts = [30, 50, 100, 200, 500, 1000, 2000, 3000, 5000, 10000];

/** The member's balance that each payment type spends. */
export const balanceOfType: Record<string, keyof MemberRecord> = { "1": "bal", "2": "gbal", "3": "integral", "4": "gird", "5": "gold" };

/** The payment types a game accepts, in its order; parts outside 1 to 5 (or with spaces) are left out. */
export function paymentTypes(game: ExchangeGame | undefined): { type: string; name: string }[] {
  if (!game || typeof game.zftype !== "string") return [];
  return game.zftype
    .split(",")
    .filter((type) => Object.hasOwn(balanceOfType, type))
    .map((type) => ({ type, name: game.gamezftype?.find((entry) => String(entry.type) === type)?.name ?? "" }));
}

/** The game currencies offered: the first, and the second when the game has one. */
export function gameCurrencies(game: ExchangeGame | undefined): { value: string; label: string }[] {
  if (!game) return [];
  const currencies = [{ value: "1", label: game.h1name ?? "" }];
  if (Number(game.htype) === 2) currencies.push({ value: "2", label: game.h2name ?? "" });
  return currencies;
}

/** Whether the game's currency and payment choices exist. */
export const hasChoices = (game: ExchangeGame | undefined) => Number(game?.gamelist_id) > 0;

/** The error text of one field after a change; only the account has rules. */
export function fieldError(key: keyof ExchangeRecord, value: unknown): string | undefined {
  if (key !== "account") return undefined;
  const text = String(value ?? "");
  if (/[\u4e00-\u9fa5]/.test(text)) return "账号不能包含汉字";
  if (text.length < 4) return "账号长度不能小于4位";
  if (text.length > 10) return "账号长度不能超过10位";
  return undefined;
}
