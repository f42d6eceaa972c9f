// Makes what the web build takes from the system: the embedded fallback of the body font, a
// subset of each weight holding the interface's own texts and the common characters (GB2312:
// its symbols and its 3,755 level-1 hanzi) with ASCII. A subset is made again only when its
// source or its characters change.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { bodyFaces } from "./body-fonts.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const subsetter = join(ui, "scripts/subset-font.py");
// Debian's interpreter, which has python3-fonttools and python3-brotli.
const python = process.env.LUDORA_PYTHON ?? "/usr/bin/python3";

function sourceTexts() {
  const files = [join(ui, "index.html"), join(ui, "public/splashscreen.html")];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(tsx?|css|svg)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) files.push(path);
    }
  };
  walk(join(ui, "src"));
  return files.map((f) => readFileSync(f, "utf8")).join("");
}

function commonCharacters() {
  const gbk = new TextDecoder("gbk", { fatal: true });
  let text = "";
  // Rows 1 to 9: punctuation, full-width forms, kana and symbols; rows 16 to 55: level 1.
  for (const [first, last] of [
    [0xa1, 0xa9],
    [0xb0, 0xd7],
  ])
    for (let lead = first; lead <= last; lead++)
      for (let trail = 0xa1; trail <= 0xfe; trail++) {
        try {
          text += gbk.decode(Uint8Array.of(lead, trail));
        } catch {
          /* an unassigned code point of the row */
        }
      }
  for (let c = 0x20; c < 0x7f; c++) text += String.fromCharCode(c);
  return text;
}

const characters = [...new Set(commonCharacters() + sourceTexts())]
  .filter((c) => c.codePointAt(0) >= 0x20)
  .sort()
  .join("");

await Promise.all(
  bodyFaces.map(async ({ collection, face, subset }) => {
    if (!existsSync(collection)) throw new Error(`body font ${collection} is missing (Debian package fonts-noto-cjk)`);
    const stamp = createHash("sha256")
      .update([collection, face, statSync(collection).size, statSync(collection).mtimeMs, readFileSync(subsetter, "utf8"), characters].join("\n"))
      .digest("hex");
    const stampFile = `${subset}.stamp`;
    if (existsSync(subset) && existsSync(stampFile) && readFileSync(stampFile, "utf8") === stamp) return;
    mkdirSync(dirname(subset), { recursive: true });
    // Written beside and renamed, so that a build running at the same time never reads half a file.
    const partial = `${subset}.${process.pid}`;
    writeFileSync(`${partial}.txt`, characters);
    try {
      await promisify(execFile)(python, [subsetter, collection, face, `${partial}.txt`, partial]);
    } finally {
      rmSync(`${partial}.txt`);
    }
    renameSync(partial, subset);
    writeFileSync(stampFile, stamp);
  }),
).catch((error) => {
  console.error(`body font subset: ${error.message}`);
  process.exit(1);
});
