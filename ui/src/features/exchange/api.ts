// The game exchange's service calls; each resolves to the command's result record.
import { callBackend, CommandNames, type CallResult } from "@/api";
import { getToken } from "@/state/member";
import type { ExchangeGame, ExchangeRecord } from "./exchangeRules";

export const loadExchangeGame = (key: string) => callBackend<ExchangeGame>(CommandNames.app.getGameInfo, { id: String(key) });

/** Sends the exchange for the member logged in; null, and nothing sent, when no token is stored. */
export async function exchangeRecharge(record: ExchangeRecord): Promise<CallResult | null> {
  const token = await getToken();
  if (!token) return null;
  return callBackend(CommandNames.app.exGameRecharge, { token, data: JSON.stringify(record) });
}
