import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Button, type ButtonProps } from "./Button";
import { Carousel, CarouselContent, CarouselItem, CarouselNext, CarouselPrevious, type CarouselApi } from "./Carousel";
import { GradientText } from "./GradientText";

afterEach(cleanup);

describe("Button", () => {
  it.each([
    [{}, ["bg-primary", "h-9", "px-4"]],
    [{ variant: "destructive" as const }, ["bg-danger"]],
    [{ variant: "outline" as const, size: "sm" as const }, ["border", "h-8", "px-3"]],
    [{ variant: "secondary" as const, size: "lg" as const }, ["bg-secondary", "h-10", "px-8"]],
    [{ variant: "ghost" as const, size: "icon" as const }, ["h-9", "w-9"]],
    [{ variant: "link" as const }, ["text-primary", "underline-offset-4"]],
    [{ className: "h-12 bg-warning" }, ["h-12", "bg-warning"]],
  ] as [ButtonProps, string[]][])("%o carries %o", (props, classes) => {
    render(<Button {...props}>go</Button>);
    const button = screen.getByRole("button", { name: "go" });
    expect(button.className.split(/\s+/)).toEqual(expect.arrayContaining(classes));
    if (props.className) expect(button.className.split(/\s+/)).not.toEqual(expect.arrayContaining(["h-9"]));
    if (props.className) expect(button.className.split(/\s+/)).not.toContain("bg-primary");
    expect(button.getAttribute("type")).toBe("button");
  });
});

describe("Carousel", () => {
  it("moves with the arrow keys, names its buttons for screen readers and disables them at the ends", async () => {
    let api: CarouselApi;
    render(
      <Carousel setApi={(a) => (api = a)}>
        <CarouselContent>
          {[1, 2, 3].map((n) => (
            <CarouselItem key={n}>slide {n}</CarouselItem>
          ))}
        </CarouselContent>
        <CarouselPrevious />
        <CarouselNext />
      </Carousel>,
    );
    await vi.waitFor(() => expect(api).toBeTruthy());
    const next = vi.spyOn(api!, "scrollNext");
    const prev = vi.spyOn(api!, "scrollPrev");
    const region = screen.getByRole("region");
    act(() => {
      fireEvent.keyDown(region, { key: "ArrowRight" });
      fireEvent.keyDown(region, { key: "ArrowLeft" });
      fireEvent.keyDown(region, { key: "ArrowUp" });
    });
    expect(next).toHaveBeenCalledTimes(1);
    expect(prev).toHaveBeenCalledTimes(1);
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-roledescription"))).toEqual(["slide", "slide", "slide"]);
    const previous = screen.getByRole("button", { name: "Previous slide" }) as HTMLButtonElement;
    const following = screen.getByRole("button", { name: "Next slide" }) as HTMLButtonElement;
    // At the first slide there is nothing before it.
    expect(previous.disabled).toBe(true);
    expect(following.disabled).toBe(!api!.canScrollNext());
  });
});

describe("GradientText", () => {
  it.each([
    [undefined, "300%"],
    [2, "600%"],
  ])("speed %s makes the background %s wide", (speed, width) => {
    render(<GradientText speed={speed}>会员登录</GradientText>);
    const text = screen.getByText("会员登录");
    expect(text.style.getPropertyValue("--bg-size")).toBe(width);
    expect(text.className).toContain("from-[#ffaa40]");
    expect(text.className).toContain("via-[#9c40ff]");
  });
});
