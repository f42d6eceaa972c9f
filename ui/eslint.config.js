// Lint rules of the interface, and the borders between the folders of src/.
import { existsSync, readdirSync } from "node:fs";
import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// What each folder may import by "@/": shared pieces stay below the features, features do not
// import each other, and only the command client touches the transport.
const folders = ["native", "api", "lib", "components", "state", "layout", "features", "pages", "app", "assets", "test"];
const allowed = {
  native: [],
  api: ["native"],
  lib: ["assets"],
  components: ["lib", "assets"],
  state: ["api", "lib"],
  features: ["api", "lib", "components", "state", "assets"],
  layout: ["api", "lib", "components", "state", "features", "assets"],
  pages: ["api", "lib", "components", "state", "layout", "features", "assets"],
  app: ["api", "lib", "components", "state", "layout", "features", "pages", "assets"],
  test: ["native", "api", "lib", "components", "state"],
};

const border = (from, extra = []) => ({
  "no-restricted-imports": [
    "error",
    {
      patterns: [
        {
          regex: "^\\.\\./",
          message: "Reach other folders by '@/'; relative imports stay inside their folder.",
        },
        ...folders
          .filter((to) => to !== from && !allowed[from].includes(to))
          .map((to) => ({ regex: `^@/${to}(/|$)`, message: `src/${from} does not import src/${to}.` })),
        ...extra,
      ],
    },
  ],
});

const featuresDir = new URL("./src/features", import.meta.url);
const featureNames = existsSync(featuresDir)
  ? readdirSync(featuresDir, { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => entry.name)
  : [];

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "src/assets/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-explicit-any": "off",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  ...Object.keys(allowed).map((from) => ({ files: [`src/${from}/**/*.{ts,tsx}`], rules: border(from) })),
  ...featureNames.map((name) => ({
    files: [`src/features/${name}/**/*.{ts,tsx}`],
    rules: border("features", [
      { regex: `^@/features/(?!${name}(/|$))`, message: "Features do not import each other; compose them in pages or app." },
    ]),
  })),
  {
    files: ["src/main.tsx"],
    rules: border("app", [{ regex: "^@/features(/|$)", message: "main.tsx only starts the app." }]),
  },
  {
    files: ["scripts/**/*.{js,mjs}", "*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
);
