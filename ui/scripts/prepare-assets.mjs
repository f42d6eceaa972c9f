// Brings the body font into the source tree for the web build. The font is a system file of
// ~10 MB, so it is copied at build time instead of being kept in the repository.
import { copyFileSync, existsSync, mkdirSync, renameSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const source = process.env.LUDORA_BODY_FONT ?? "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const target = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "assets", "fonts", "PingFang.ttf");

if (!existsSync(source)) {
  console.error(`body font ${source} is missing (Debian package fonts-droid-fallback)`);
  process.exit(1);
}
mkdirSync(dirname(target), { recursive: true });
// Copied only when it differs, so that an unchanged font does not look like a new source; through
// a temporary name, because several build folders may build the interface at the same time.
if (!existsSync(target) || statSync(target).size !== statSync(source).size) {
  const temp = `${target}.${process.pid}.tmp`;
  copyFileSync(source, temp);
  renameSync(temp, target);
}
