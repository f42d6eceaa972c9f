// The forms' service calls; each resolves to the command's result record.
import { callBackend, CommandNames, startable } from "@/api";
import { callAsMember } from "@/state/serviceCall";

export const submitGiftCode = (code: string) => callAsMember(CommandNames.user.submitGiftCode, { data: JSON.stringify({ code }) });
export const loadUserIp = startable(() => callBackend(CommandNames.user.getUserIp));
export const loadSubmitted = (kind: "wish" | "suggest") => callAsMember(CommandNames.user.getUserData, { data: kind });
export const sendWish = (wish: object) => callAsMember(CommandNames.user.exSubmitWish, { data: JSON.stringify(wish) });
export const sendSuggestion = (suggestion: object) => callAsMember(CommandNames.user.exSubmitSuggest, { data: JSON.stringify(suggestion) });
