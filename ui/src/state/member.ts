import { create } from "zustand";
import { answered, callBackend, CommandNames } from "@/api";
import { toast } from "@/lib/toast";
import { isObject, readCode, readObject, readText } from "@/lib/types";
import { emit } from "./pushChannel";
import { saveToken, withToken } from "./token";

export { getToken, saveToken } from "./token";

/** The member as `get_user_info` gives it. */
export interface MemberRecord {
  memberlist_id: number;
  openid: string;
  username: string;
  nickname: string;
  headimg: string;
  mobile: string;
  growthval: string;
  bal: string;
  integral: string;
  gbal: string;
  gird: string;
  gold: string;
  isign: number;
  etime: number;
  ip: string;
  login_time: number;
  create_time: number;
  membervips_id: number;
  real_name: string;
  sfnum: string;
  qq: string;
  name: string;
  qdhd: string;
  vips_name: string;
  mark: string;
  edu: string;
  vips: string;
  czed: string;
  distuser_id: string;
  pts: Record<string, unknown>;
  mycardcount: string;
  sjsxccz: string;
  xjname: string;
  dqbfjd: string;
  daylq: Record<string, unknown>;
  yqbdzt: string;
  bqd: string;
}

/** The record that stands for nobody being logged in. */
export const defaultUserData: MemberRecord = Object.freeze({
  memberlist_id: 0,
  openid: "",
  username: "",
  nickname: "",
  headimg: "",
  mobile: "",
  growthval: "",
  bal: "",
  integral: "",
  gbal: "",
  gird: "",
  gold: "",
  isign: 0,
  etime: 0,
  ip: "",
  login_time: 0,
  create_time: 0,
  membervips_id: 0,
  real_name: "",
  sfnum: "",
  qq: "",
  name: "",
  qdhd: "",
  vips_name: "",
  mark: "",
  edu: "",
  vips: "",
  czed: "",
  distuser_id: "",
  pts: {},
  mycardcount: "",
  sjsxccz: "",
  xjname: "",
  dqbfjd: "",
  daylq: {},
  yqbdzt: "",
  bqd: "0",
}) as MemberRecord;

interface UserStore {
  userData: MemberRecord;
  setUserData: (record: MemberRecord) => void;
}

export const useUserStore = create<UserStore>((set) => ({
  userData: defaultUserData,
  setUserData: (record) => set({ userData: record }),
}));

const isMember = (value: unknown): value is MemberRecord => isObject(value) && Number(value.memberlist_id) > 0;

// The member's fields by the kind of value the pages draw of them; the start value of each in
// `defaultUserData` tells it.
const memberFields = Object.entries(defaultUserData) as [keyof MemberRecord, unknown][];

/**
 * A member record of a service answer with every field of its kind: a text field is a text (a
 * number as its text), a number field a number or a text as the service sent it (the pages compare
 * them loosely or strictly), an object field an object; any other value, or none, is the field's
 * start value. Fields the record does not name pass unchanged.
 */
export function readMember(value: object): MemberRecord {
  const member: Record<string, unknown> = { ...value };
  for (const [field, start] of memberFields) {
    const given = (value as Record<string, unknown>)[field];
    if (typeof start === "string") member[field] = readText(given, start);
    else if (typeof start === "number") member[field] = readCode(given, start);
    else member[field] = readObject(given);
  }
  return member as unknown as MemberRecord;
}

/** Stores a member record (or the default one) and tells the service which member is shown. */
export function setUser(record: unknown): void {
  if (!isObject(record) || !("memberlist_id" in record)) return;
  if (record !== defaultUserData && !isMember(record)) return;
  const shown = record === defaultUserData ? defaultUserData : readMember(record);
  emit("updateInfo", { id: shown.memberlist_id });
  // Every page asks for the member again; the same record draws nothing anew.
  const { userData, setUserData } = useUserStore.getState();
  if (JSON.stringify(userData) !== JSON.stringify(shown)) setUserData(shown);
}

const refusedTokenText = "登录信息已失效,请重新登录";

// Tokens the service refused since the page loaded: the member is told once, not at every page.
const refusedTokens = new Set<string>();

/** Loads the member of a token; never rejects. */
export async function loginWithToken(token: string): Promise<void> {
  const result = await callBackend(CommandNames.user.getUserInfo, { token });
  if (isMember(result.data)) setUser(result.data);
  else if (result.code !== 0 && answered(result) && !refusedTokens.has(token)) {
    refusedTokens.add(token);
    toast.error(result.msg || refusedTokenText);
  }
}

/** Logs in with the stored token, if there is one; does not wait for the answer. */
export function autoLogin(): Promise<void> {
  return withToken(async (token) => {
    if (token) void loginWithToken(token);
  });
}

/** The id of the member logged in now (0: nobody); for whatever acts for the member, read as it acts. */
export const currentMemberId = (): number => {
  const { userData } = useUserStore.getState();
  return isMember(userData) ? Number(userData.memberlist_id) : 0;
};

/** The id of the member shown, as a subscription: what shows member data is keyed by it. */
export const useMemberId = (): number => useUserStore((state) => (isMember(state.userData) ? Number(state.userData.memberlist_id) : 0));

/** Whether a member is logged in now; reads the store without subscribing. */
export function isLoggedIn(): boolean {
  return isMember(useUserStore.getState().userData);
}

export function logout(): void {
  setUser(defaultUserData);
  // Nothing waits for it; a failure leaves the old token, tried again at the next start.
  saveToken("").catch(() => {});
}
