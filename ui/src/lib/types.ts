/** A plain object: not null, not a list, not an instance of another kind. */
export function isObject(value: unknown): value is Record<string, any> {
  if (value === null || typeof value !== "object") return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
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
export const isCode = (value: unknown, code: number) => value === code || (typeof value === "string" && value.trim() !== "" && Number(value) === code);

/**
 * A service field read as a number the loose way: numeric text by its value, the empty text as
 * 0; anything that is no number is NaN, so it equals nothing.
 */
export function looseNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string") return value.trim() === "" ? 0 : Number(value);
  return NaN;
}

// Readers of service fields. The service's answers are not trusted to keep their types: a field
// of another type becomes the field's empty value, so that a page never draws an object or a list
// where it expects a text.

/** A text field: a text as it is, a finite number as its text, anything else the empty value. */
export function readText(value: unknown, empty = ""): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return empty;
}

/**
 * A field that the pages compare as a code or a number, loosely or strictly: a text or a finite
 * number stays as it is, so that 1 and "1" keep their difference; anything else is 0.
 */
export function readCode(value: unknown, empty: number | string = 0): number | string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return value;
  return empty;
}

/** A list field, each element read by `item`; an element it gives no value for is left out. */
export function readList<T>(value: unknown, item: (element: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const read: T[] = [];
  for (const element of value) {
    const shown = item(element);
    if (shown !== null) read.push(shown);
  }
  return read;
}

/** An object field: a plain object as it is, anything else an empty one. */
export function readObject(value: unknown): Record<string, unknown> {
  return isObject(value) ? value : {};
}

/** A flat record of the service (a table row): every field a text or a number, others empty. */
export function readFlatRecord(value: unknown): Record<string, string | number> | null {
  if (!isObject(value)) return null;
  const record: Record<string, string | number> = {};
  for (const [key, field] of Object.entries(value)) record[key] = typeof field === "number" ? readCode(field) : readText(field);
  return record;
}
