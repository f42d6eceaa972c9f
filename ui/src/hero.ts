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

// The kit's shadows, with their 1 px line drawn as a half-pixel spread instead of a 1 px blur, a
// third as dark, so that its first pixel is as dark as the blur's: a web view painting on the
// processor spent three times as long on a card for the blurred line as for all the rest of it.
// Their near halo is left out where the root sets --Ludora-shadow-halo (index.css).
const shadows = (line: string, near: [string, string, string], far: [string, string, string]) => {
  const halo = (blur: number, colour: string) => `var(--Ludora-shadow-halo, 0px 0px ${blur}px 0px ${colour})`;
  return {
    small: `${halo(5, near[0])}, 0px 2px 10px 0px ${far[0]}, ${line}`,
    medium: `${halo(15, near[1])}, 0px 2px 30px 0px ${far[1]}, ${line}`,
    large: `${halo(30, near[2])}, 0px 30px 60px 0px ${far[2]}, ${line}`,
  };
};

export default heroui({
  prefix: "Ludora",
  themes: {
    light: {
      layout: { boxShadow: shadows("0px 0px 0px 0.5px #0000001a", ["#00000005", "#00000008", "#0000000a"], ["#0000000f", "#00000014", "#0000001f"]) },
      colors: {
        primary: { ...orange, DEFAULT: "#FF9700", foreground: "#000000" },
        focus: "#FF9700",
      },
    },
    dark: {
      layout: { boxShadow: shadows("inset 0px 0px 0px 0.5px #ffffff0d", ["#0000000d", "#0000000f", "#00000012"], ["#00000033", "#00000038", "#00000042"]) },
      colors: {
        primary: { ...reversed, DEFAULT: "#FF9700", foreground: "#000000" },
        focus: "#FF9700",
      },
    },
  },
});
