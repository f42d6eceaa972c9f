// The body font's two weights: Debian's Noto Sans CJK SC (package fonts-noto-cjk), which has a
// real bold. The style sheet prefers the system's copy; the embedded fallback is a subset of it,
// made at build time into a cache folder (scripts/prepare-assets.mjs) that vite.config.ts names.
import { fileURLToPath } from "node:url";

const collections = process.env.LUDORA_BODY_FONT_DIR ?? "/usr/share/fonts/opentype/noto";

/** The style sheet's address of each weight, its source face and the subset's file. */
export const bodyFaces = [
  { address: "./assets/fonts/PingFang-Regular.woff2", collection: `${collections}/NotoSansCJK-Regular.ttc`, face: "NotoSansCJKsc-Regular" },
  { address: "./assets/fonts/PingFang-Bold.woff2", collection: `${collections}/NotoSansCJK-Bold.ttc`, face: "NotoSansCJKsc-Bold" },
].map((f) => ({ ...f, subset: fileURLToPath(new URL(`../node_modules/.cache/body-fonts/${f.face}.woff2`, import.meta.url)) }));
