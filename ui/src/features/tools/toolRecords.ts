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
