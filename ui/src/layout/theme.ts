// The colour theme, kept where the component kit keeps it. index.html applies the stored theme
// before the first paint by the same rule, so the page never flashes white.
export type Theme = "light" | "dark" | "system";

export const themeStorageKey = "heroui-theme";
const themes: readonly Theme[] = ["light", "dark", "system"];
const darkQuery = "(prefers-color-scheme: dark)";

export function storedTheme(): Theme {
  const value = localStorage.getItem(themeStorageKey);
  return themes.includes(value as Theme) ? (value as Theme) : "dark";
}

export function resolvedTheme(theme: Theme): "light" | "dark" {
  if (theme !== "system") return theme;
  return window.matchMedia(darkQuery).matches ? "dark" : "light";
}

/** Stores the theme and puts its class on the root element in place of the other one. */
export function applyTheme(theme: Theme) {
  localStorage.setItem(themeStorageKey, theme);
  const root = document.documentElement;
  const resolved = resolvedTheme(theme);
  root.classList.remove(resolved === "dark" ? "light" : "dark");
  root.classList.add(resolved);
}

/** Calls back whenever the system's colour-scheme preference changes. */
export function watchSystemScheme(onChange: () => void): () => void {
  const query = window.matchMedia(darkQuery);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
