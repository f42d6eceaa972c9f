// The member centre's service calls; each resolves to the command's result record.
import { callBackend, CommandNames, startable } from "@/api";
import { callAsMember } from "@/state/serviceCall";
import { currentMemberId } from "@/state/member";

export const loadSignInfo = startable(() => callAsMember(CommandNames.user.getSignInfo));
export const signInToday = () => callAsMember(CommandNames.user.exSign);
export const claimDailyGift = () => callAsMember(CommandNames.user.getDayGift);
export const bindInviteCode = (code: string) => callAsMember(CommandNames.user.bindInvite, { data: JSON.stringify({ code }) });
export const loadExchangeGames = () => callBackend(CommandNames.app.getGameList);

// These two name the member in their record, not by the token: the member logged in as it is sent.
export const verifyRealName = (record: object) =>
  callBackend(CommandNames.user.RealNameAuth, { data: JSON.stringify({ ...record, memberlist_id: currentMemberId() }) });
export const bindMobile = (record: object) => callBackend(CommandNames.user.bindMobile, { data: JSON.stringify(record) });

export const sendVerifyCode = (mobile: string) => callBackend<{ key?: string }>(CommandNames.user.getVerifyCode, { mobile });
