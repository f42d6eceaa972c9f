import { heroui } from "@heroui/react";

// The brand orange, hsl(35.53 100% 50%), with its lightness steps; the dark theme reads the
// scale the other way round, as the kit's own colours do.
const orange = {
  50: "#FFF5E5",
  100: "#FFEACC",
  200: "#FFD599",
  300: "#FFC166",
  400: "#FFAC33",
  500: "#FF9700",
  600: "#CC7900",
  700: "#995B00",
  800: "#663C00",
  900: "#331E00",
} as const;

const steps = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900] as const;
const reversed = Object.fromEntries(steps.map((step, i) => [step, orange[steps[steps.length - 1 - i]]]));

export default heroui({
  prefix: "Ludora",
  themes: {
    light: {
      colors: {
        primary: { ...orange, DEFAULT: "#FF9700", foreground: "#000000" },
        focus: "#FF9700",
      },
    },
    dark: {
      colors: {
        primary: { ...reversed, DEFAULT: "#FF9700", foreground: "#000000" },
        focus: "#FF9700",
      },
    },
  },
});
