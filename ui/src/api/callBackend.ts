import { invoke } from "@/native";
import type { CommandName } from "./commandNames";
import { noteCall, type CallFailure } from "./failureText";

/** What every `callBackend` call resolves to. */
export interface CallResult<T = any> {
  /** 0 when the answer's status is 200, else -1. */
  code: number;
  data: T;
  msg: string;
}

type Answer = Record<string, unknown>;
type Payload = { data: unknown; msg: unknown };

// Commands whose payload members travel at the top level of the answer, beside status and msg.
const liftedPayload: Partial<Record<CommandName, (answer: Answer) => Payload>> = {
  get_login_status: (answer) => ({ data: { token: answer.token, auth: answer.auth, msg: answer.msg }, msg: "" }),
  get_verify_code: (answer) => ({ data: pick(answer, ["key"]), msg: answer.msg }),
  get_recharge_list: (answer) => ({ data: pick(answer, ["vips", "czzs"]), msg: answer.msg }),
};

function pick(answer: Answer, keys: string[]) {
  const picked: Answer = {};
  for (const key of keys) if (key in answer) picked[key] = answer[key];
  return picked;
}

const asText = (value: unknown) => (value === undefined || value === null ? "" : String(value));

/**
 * Invokes a command and reads its status envelope. Never rejects: a refused call, an answer that
 * is not JSON (which is how an unreachable service arrives) and a JSON null all give code -1, an
 * empty data object and the failure's text in msg.
 */
export async function callBackend<T = any>(command: CommandName, args: Record<string, unknown> = {}): Promise<CallResult<T>> {
  const result: CallResult = { code: -1, data: {}, msg: "" };
  let failure: CallFailure = "bridge";
  try {
    const text = await invoke<string | null>(command, args);
    failure = "unreadable";
    const answer = JSON.parse(text as string) as Answer;
    if (answer.status === 200 || answer.status === "200") result.code = 0;
    const payload = (liftedPayload[command] ?? ((a: Answer) => ({ data: a.data, msg: a.msg })))(answer);
    result.data = payload.data;
    result.msg = asText(payload.msg);
    noteCall(result, command);
  } catch (error) {
    result.msg = error instanceof Error ? error.message : String(error);
    noteCall(result, command, failure);
  }
  return result;
}
