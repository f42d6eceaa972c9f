import { callBackend, failureText, type CallResult, type CommandName } from "@/api";
import { toast } from "@/lib/toast";
import { getToken, withToken } from "./token";

/**
 * Calls a command for the member logged in: the stored token goes first among its arguments.
 * Like `callBackend` it never rejects (reading the token does not either).
 */
export function callAsMember<T = any>(command: CommandName, args: Record<string, unknown> = {}): Promise<CallResult<T>> {
  return withToken((token) => callBackend<T>(command, { token, ...args }));
}

/** Tells a result to the member: the service's msg as a success, else the failure's text. True when the service took it. */
export function tellResult(result: CallResult): boolean {
  if (result.code === 0) {
    toast.success(result.msg);
    return true;
  }
  toast.error(failureText(result));
  return false;
}

/** Whether a member token is stored: what a command for the member needs before it is worth sending. */
export const hasToken = async (): Promise<boolean> => Boolean(await getToken());
