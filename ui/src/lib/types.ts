/** A plain object: not null, not a list, not an instance of another kind. */
export function isObject(value: unknown): value is Record<string, any> {
  if (value === null || typeof value !== "object") return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/** A number value, NaN included; numeric text is not one. */
export function isNumber(value: unknown): value is number {
  return typeof value === "number";
}

/** Whether the text parses as JSON into an object or a list. */
export function isJsonObjectText(text: string): boolean {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object";
  } catch {
    return false;
  }
}

/** A service code compared loosely: the number 1 and the text "1" are the same code. */
export const isCode = (value: unknown, code: number) =>
  value === code || (typeof value === "string" && value.trim() !== "" && Number(value) === code);

/**
 * A service field read as a number the loose way: numeric text by its value, the empty text as
 * 0; anything that is no number is NaN, so it equals nothing.
 */
export function looseNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string") return value.trim() === "" ? 0 : Number(value);
  return NaN;
}
