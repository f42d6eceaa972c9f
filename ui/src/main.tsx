import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import "./index.css";
import { invoke } from "@/api";
import { AppProviders } from "@/app/AppProviders";
import { AppRoot } from "@/app/routes";
import { keepFocusInDialogs } from "@/app/dialogFocus";
import { hideBrokenPictures } from "@/lib/brokenPictures";
import { installIconSprite } from "@/lib/iconSprite";
import { RefreshProvider } from "@/state/refresh";

// A desktop window: the browser's context menu never opens.
window.addEventListener("contextmenu", (event) => event.preventDefault());

hideBrokenPictures();

// A press beside a dialog leaves its Escape key working.
keepFocusInDialogs();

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

// Exported so that a test can take the tree down before its document goes away.
export const root = createRoot(document.getElementById("root")!);
root.render(
  <StrictMode>
    <BrowserRouter useTransitions={false}>
      <AppProviders>
        <RefreshProvider>
          <AppRoot />
        </RefreshProvider>
      </AppProviders>
    </BrowserRouter>
  </StrictMode>,
);
