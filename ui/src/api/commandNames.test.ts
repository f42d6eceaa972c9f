import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { CommandNames } from "./commandNames";

// Written by the native build from the dispatcher's table (tools/command-names); without a
// path from the test run, the default build folder beside ui/.
const listFile = process.env.LUDORA_COMMAND_NAMES ?? resolve(process.cwd(), "../build/generated/command-names.json");

// The two commands that the interface writes where it uses them.
const writtenWhereUsed = ["download", "set_complete"];

describe("command names", () => {
  const tableNames = Object.values(CommandNames).flatMap((group) => Object.values(group) as string[]);

  it("maps every key to a name of its own", () => {
    expect(new Set(tableNames).size).toBe(tableNames.length);
    expect(tableNames.filter((name) => writtenWhereUsed.includes(name))).toEqual([]);
  });

  it("names exactly the commands of the native dispatcher", () => {
    expect(existsSync(listFile), `${listFile} is written by the native build (target command_names)`).toBe(true);
    const native = JSON.parse(readFileSync(listFile, "utf8")) as string[];
    expect([...tableNames, ...writtenWhereUsed].sort()).toEqual([...native].sort());
  });
});
