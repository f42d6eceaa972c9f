import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

import { bodyFaces } from "./scripts/body-fonts.mjs";

// The style sheet's addresses of the body font's embedded fallback resolve to the subsets that
// scripts/prepare-assets.mjs makes, so the build emits them without a copy in the source tree.

export default defineConfig({
  // Absolute asset paths: a reload of a nested route must still find /assets/.
  base: "/",
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: {
      ...Object.fromEntries(bodyFaces.map((f) => [f.address, f.subset])),
      "@": fileURLToPath(new URL("./src", import.meta.url)),
    },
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
    // The kit's first transform is slow on a busy machine.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // The substitute service's modules, for tests that check the interface against its peer.
    alias: { "@dev-service": fileURLToPath(new URL("../tools/dev-service/src", import.meta.url)) },
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.{ts,mjs}"],
    // The build's defaults: the substitute service on loopback and its channel key.
    env: {
      TZ: "Asia/Shanghai",
      VITE_PRODUCT_NAME: "TevrinLudora",
      VITE_BACKEND_BASE_URL: "http://127.0.0.1:8787",
      VITE_WEBSOCKET_URL: "ws://127.0.0.1:64999",
      VITE_SITE_DOMAIN: "ludora.localhost",
      VITE_PUSH_CHANNEL_KEY: "Tv7Ludora2Push16",
      VITE_AGREEMENT_PAGE_URL: "http://127.0.0.1:8787/agreement.html",
    },
  },
});
