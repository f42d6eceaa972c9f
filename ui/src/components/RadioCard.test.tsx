import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { HeroUIProvider, RadioGroup } from "@heroui/react";
import { useState, type ComponentType } from "react";
import { RadioCard, RadioCardAmount, RadioCardCompact, RadioCardCurrency, RadioCardNarrow } from "./RadioCard";

afterEach(cleanup);

function Group({ Card, className }: { Card: ComponentType<any>; className?: string }) {
  const [value, setValue] = useState("a");
  return (
    <HeroUIProvider>
      <RadioGroup aria-label="choice" value={value} onValueChange={setValue} orientation="horizontal">
        <Card value="a" description="说明A" className={className}>
          选项A
        </Card>
        <Card value="b" description="说明B" className={className}>
          选项B
        </Card>
      </RadioGroup>
      <output>{value}</output>
    </HeroUIProvider>
  );
}

const cardOf = (label: string) => screen.getByText(label).closest("label")!;

describe("RadioCard family", () => {
  it.each([
    ["RadioCard", RadioCard, "w-[210px]", "h-[32px]", "data-[selected=true]:bg-primary/10", true, false, "justify-center"],
    ["RadioCardNarrow", RadioCardNarrow, "w-[85px]", "h-[32px]", "data-[selected=true]:bg-primary/10", true, false, "justify-center"],
    ["RadioCardCurrency", RadioCardCurrency, "w-[146px]", "h-[70px]", "data-[selected=true]:bg-primary/10", true, false, "justify-center"],
    ["RadioCardAmount", RadioCardAmount, "w-[260px]", "h-[80px]", "data-[selected=true]:bg-primary/5", false, true, "gap-4"],
    ["RadioCardCompact", RadioCardCompact, "w-[110px]", "h-[35px]", "data-[selected=true]:bg-primary/5", false, true, "justify-center"],
  ])("%s: size, selection, content, description and corner tick", (_name, Card, width, height, selected, described, tick, content) => {
    render(<Group Card={Card} />);
    const a = cardOf("选项A");
    const classes = a.className.split(/\s+/);
    expect(classes).toEqual(expect.arrayContaining([width, height, selected, "rounded-md", "border", "px-2"]));
    // The content box spans the card: centred content is centred in the card, not in itself.
    const contentBox = screen.getByText("选项A").closest("span")!.className.split(/\s+/);
    expect(contentBox).toEqual(expect.arrayContaining(["w-full", content]));
    expect(a.getAttribute("data-selected")).toBe("true");
    expect(screen.queryByText("说明A") !== null).toBe(described);
    expect(screen.queryAllByTestId("corner-tick")).toHaveLength(tick ? 1 : 0);
    fireEvent.click(screen.getByRole("radio", { name: /选项B/ }));
    expect(screen.getByRole("status").textContent).toBe("b");
    expect(cardOf("选项B").getAttribute("data-selected")).toBe("true");
    expect(cardOf("选项A").getAttribute("data-selected")).toBe("false");
    if (tick) {
      // 18 x 18 by class (the base style sizes pictures by their own ratio), over the selected card's 2 px border.
      const mark = cardOf("选项B").querySelector('[data-testid="corner-tick"]')!;
      expect(mark.className.split(/\s+/)).toEqual(expect.arrayContaining(["h-[18px]", "w-[18px]", "-bottom-[2px]", "-right-[2px]"]));
    }
  });

  it("merges the compact card's class name last", () => {
    render(<Group Card={RadioCardCompact} className="w-[120px] rounded-full" />);
    const classes = cardOf("选项A").className.split(/\s+/);
    expect(classes).toEqual(expect.arrayContaining(["w-[120px]", "rounded-full"]));
    expect(classes).not.toContain("w-[110px]");
    expect(classes).not.toContain("rounded-md");
  });
});
