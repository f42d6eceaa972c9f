import { isObject, looseNumber, readCode, readText } from "@/lib/types";

/** One element of the `get_sign_info` list. */
export interface SignInEntry {
  is_complete: number | string;
  is_today: number | string;
  continuous_days: number | string;
  type: string;
  num: number | string;
}

/** An element of a `get_sign_info` answer with each field of its kind; none for what is no object. */
export function readSignInEntry(value: unknown): SignInEntry | null {
  if (!isObject(value)) return null;
  return {
    is_complete: readCode(value.is_complete),
    is_today: readCode(value.is_today),
    continuous_days: readCode(value.continuous_days),
    type: readText(value.type),
    num: readCode(value.num),
  };
}

type DayTile = "signed" | "toSign";
type ProgressMark = "check" | "dot";
export type Connector = "amber" | "grey" | "none";

interface WeekDay {
  entry: SignInEntry;
  tile: DayTile;
  mark: ProgressMark;
  connector: Connector;
}

/** The seven days of the week strip, drawn from the service's entries and the member's `isign`. */
export function weekDays(entries: SignInEntry[], isign: unknown): WeekDay[] {
  return entries.slice(0, 7).map((entry, index) => {
    if (looseNumber(entry.is_complete) === 1) return { entry, tile: "signed", mark: "check", connector: index === 0 ? "none" : "amber" };
    if (looseNumber(entry.is_today) === 1) {
      return looseNumber(isign) === 0 ? { entry, tile: "toSign", mark: "dot", connector: "grey" } : { entry, tile: "signed", mark: "check", connector: "grey" };
    }
    return { entry, tile: "toSign", mark: "dot", connector: "grey" };
  });
}

/** The streak rewards shown when the strip is expanded: entries 8 to 12. */
export const streakRewards = (entries: SignInEntry[]) => entries.slice(7, 12);

/** The sign button is offered only while `isign` is the number 0. */
export const canSignToday = (isign: unknown) => isign === 0;
