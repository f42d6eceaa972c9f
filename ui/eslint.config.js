// Lint rules of the interface, and the borders between the folders of src/.
import { existsSync, readdirSync } from "node:fs";
import js from "@eslint/js";
import globals from "globals";
import jsxA11y from "eslint-plugin-jsx-a11y";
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

const tests = "**/*.test.{ts,tsx}";
const border = (from, extra = [], test = false, paths = []) => ({
  "no-restricted-imports": [
    "error",
    {
      paths,
      patterns: [
        {
          regex: "^\\.\\./",
          message: "Reach other folders by '@/'; relative imports stay inside their folder.",
        },
        ...folders
          .filter((to) => to !== from && !allowed[from].includes(to) && !(test && to === "test"))
          .map((to) => ({ regex: `^@/${to}(/|$)`, message: `src/${from} does not import src/${to}.` })),
        ...extra,
      ],
    },
  ],
});

// A feature makes its service calls in its own api.ts, the one place that names its commands.
const apiFile = "api.ts";
const callsInApi = [{ name: "@/api", importNames: ["callBackend", "invoke", "CommandNames"], message: "A feature calls the service through its own api.ts." }];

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
  // What a person with a keyboard or a screen reader needs of the markup.
  { ...jsxA11y.flatConfigs.recommended, files: ["src/**/*.{ts,tsx}"] },
  // Tests may also use the shared fakes of src/test.
  ...Object.keys(allowed).flatMap((from) => [
    { files: [`src/${from}/**/*.{ts,tsx}`], ignores: [tests], rules: border(from) },
    { files: [`src/${from}/${tests}`], rules: border(from, [], true) },
  ]),
  ...featureNames.flatMap((name) => {
    const own = [{ regex: `^@/features/(?!${name}(/|$))`, message: "Features do not import each other; compose them in pages or app." }];
    return [
      { files: [`src/features/${name}/**/*.{ts,tsx}`], ignores: [tests, apiFile], rules: border("features", own, false, callsInApi) },
      { files: [`src/features/${name}/${apiFile}`], rules: border("features", own) },
      { files: [`src/features/${name}/${tests}`], rules: border("features", own, true) },
    ];
  }),
  {
    files: ["src/main.tsx"],
    rules: border("app", [{ regex: "^@/features(/|$)", message: "main.tsx only starts the app." }]),
  },
  {
    files: ["scripts/**/*.{js,mjs}", "*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
);
