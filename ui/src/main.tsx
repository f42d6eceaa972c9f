import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HeroUIProvider } from "@heroui/react";
import "./index.css";
import { installIconSprite } from "./icons";
import { invoke } from "./native";

// The start-up report: together with the native side's own report it ends the splash screen.
// Nothing waits for it and a failure is left alone; the shell then keeps waiting.
document.addEventListener(
  "DOMContentLoaded",
  () => {
    void invoke("set_complete", { task: "frontend" });
  },
  { once: true },
);

installIconSprite();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <HeroUIProvider>{null}</HeroUIProvider>
  </StrictMode>,
);
