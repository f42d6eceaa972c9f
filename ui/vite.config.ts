import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The body font is a system file: the style sheet's address of it resolves to that file, so the
// build emits it without a copy in the source tree (scripts/prepare-assets.mjs checks it is there).
const bodyFont = process.env.LUDORA_BODY_FONT ?? "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

export default defineConfig({
  // Absolute asset paths: a reload of a nested route must still find /assets/.
  base: "/",
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: { "./assets/fonts/PingFang.ttf": bodyFont },
  },
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The Tailwind pass over the kit's theme dominates the build; that is known, not news.
    rolldownOptions: { checks: { pluginTimings: false } },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
