import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { MemoryRouter } from "react-router";
import { installFakeShell } from "@/test/fakeShell";
import { RefreshProvider } from "@/state/refresh";
import { applyBoxConfig } from "@/state/siteConfig";
import { ServiceDialog } from "./ServiceDialog";
import { TitleBar } from "./TitleBar";

afterEach(() => {
  cleanup();
  delete window.webkit;
});

describe("pictures of the site configuration", () => {
  it("asks for no picture until the configuration names the logo, then shows it", async () => {
    let answer: (text: string) => void = () => {};
    installFakeShell({ get_box_config: () => new Promise<string>((resolve) => (answer = resolve)) });
    render(
      <MemoryRouter>
        <HeroUIProvider>
          <RefreshProvider>
            <TitleBar />
          </RefreshProvider>
        </HeroUIProvider>
      </MemoryRouter>,
    );
    // A picture of the bare service address would be a broken one.
    expect(document.querySelectorAll("nav img")).toHaveLength(0);

    await act(async () => answer('{"status":200,"data":{"logo":"/uploads/logo.svg"}}'));
    const logo = document.querySelector<HTMLImageElement>('nav img[alt="logo"]');
    expect(logo?.getAttribute("src")).toBe("http://127.0.0.1:8787/uploads/logo.svg");
  });

  it("the customer-service dialog shows its QR picture only once the configuration names it", () => {
    const open = () =>
      render(
        <HeroUIProvider>
          <ServiceDialog isOpen onOpenChange={() => {}} />
        </HeroUIProvider>,
      );
    applyBoxConfig({});
    open();
    expect(document.querySelector('img[alt="QR Code"]')).toBeNull();
    cleanup();
    applyBoxConfig({ logo: "/l.png", qrcode: "/uploads/kefu-qr.svg" });
    open();
    expect(document.querySelector('img[alt="QR Code"]')?.getAttribute("src")).toBe("http://127.0.0.1:8787/uploads/kefu-qr.svg");
  });
});
