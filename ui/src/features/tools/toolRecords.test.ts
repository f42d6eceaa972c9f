import { describe, expect, it } from "vitest";
import { readTool } from "./toolRecords";

const huge = "具".repeat(300_000);

describe("reading a tool of the service", () => {
  it.each([
    ["an object", { zh: "x" }, "", 0],
    ["a list", ["x"], "", 0],
    ["null", null, "", 0],
    ["a huge text", huge, huge, huge],
    ["a number", 9, "9", 9],
  ])("%s in every field", (_name, value, text, code) => {
    const tool = readTool({ tool_id: 2, title: value, img: value, details: value, down: value, time: value, viewcount: value, downcount: value });
    expect(tool).toEqual({ tool_id: 2, title: text, img: text, details: text, down: text, time: code, viewcount: code, downcount: code });
  });

  it.each([null, 5, "tool", [{ tool_id: 1 }]])("no tool for %j", (value) => {
    expect(readTool(value)).toBeNull();
  });
});
