import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { CommandNames } from "./commandNames";

// Written by the native build from the dispatcher's table (tools/command-names).
const listFile =
  process.env.LUDORA_COMMAND_NAMES ?? fileURLToPath(new URL("../../../build/generated/command-names.json", import.meta.url));

// The two commands that the interface writes where it uses them.
const writtenWhereUsed = ["download", "set_complete"];

describe("command names", () => {
  const tableNames = Object.values(CommandNames).flatMap((group) => Object.values(group) as string[]);

  it("maps 37 keys to 37 different names", () => {
    expect(tableNames).toHaveLength(37);
    expect(new Set(tableNames).size).toBe(37);
    expect(tableNames.filter((name) => writtenWhereUsed.includes(name))).toEqual([]);
  });

  it("names exactly the commands of the native dispatcher", () => {
    expect(existsSync(listFile), `${listFile} is written by the native build (target command_names)`).toBe(true);
    const native = JSON.parse(readFileSync(listFile, "utf8")) as string[];
    expect(native).toHaveLength(39);
    expect([...tableNames, ...writtenWhereUsed].sort()).toEqual([...native].sort());
  });
});
