import { failureText, type CallResult } from "@/api";
import { toast } from "@/lib/toast";

/**
 * Runs one member request and tells its outcome: the service's text as a success or an error
 * toast, or `failText` when the request throws. True when the service took it.
 */
export async function serviceAction(request: () => Promise<CallResult>, failText: string): Promise<boolean> {
  try {
    const result = await request();
    if (result.code === 0) {
      toast.success(result.msg);
      return true;
    }
    toast.error(failureText(result));
  } catch {
    toast.error(failText);
  }
  return false;
}
