// Checks what the web build takes from the system. The body font (~10 MB) is not kept in the
// repository, nor copied into the source tree: vite.config.ts resolves the style sheet's font
// address to the system file itself, wherever LUDORA_BODY_FONT (or the Debian default) says.
import { existsSync } from "node:fs";

const source = process.env.LUDORA_BODY_FONT ?? "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

if (!existsSync(source)) {
  console.error(`body font ${source} is missing (Debian package fonts-droid-fallback)`);
  process.exit(1);
}
