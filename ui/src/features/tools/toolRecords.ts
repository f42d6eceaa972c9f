import { isObject, readCode, readText } from "@/lib/types";

/** A game tool as the service sends it; only the picture path is changed by the page. */
export interface ToolRecord {
  tool_id: number | string;
  title?: string;
  img?: string;
  time?: number | string;
  viewcount?: number | string;
  downcount?: number | string;
  details?: string;
  down?: string;
  [field: string]: unknown;
}

const toolTexts = ["title", "img", "details", "down"] as const;
const toolCodes = ["tool_id", "time", "viewcount", "downcount"] as const;

/**
 * A tool of a service answer with every field the pages draw of its type; the other fields pass
 * unchanged. None for an answer that is no object.
 */
export function readTool(value: unknown): ToolRecord | null {
  if (!isObject(value)) return null;
  const tool: ToolRecord = { ...value, tool_id: readCode(value.tool_id) };
  for (const field of toolTexts) tool[field] = readText(value[field]);
  for (const field of toolCodes) tool[field] = readCode(value[field]);
  return tool;
}
