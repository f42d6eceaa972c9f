import type { ReactNode } from "react";
import { useRadio, VisuallyHidden, type RadioProps } from "@heroui/react";
import cornerTick from "@/assets/pictures/corner-tick.svg";
import { mergeClasses } from "@/lib/mergeClasses";

type Layout = "described" | "filled" | "centred";

// The members of the family: size, selected background, how the content sits, and the corner tick.
const members = {
  wide: { size: "w-[210px] h-[32px]", selected: "data-[selected=true]:bg-primary/10", layout: "described", tick: false },
  narrow: { size: "w-[85px] h-[32px]", selected: "data-[selected=true]:bg-primary/10", layout: "described", tick: false },
  currency: { size: "w-[146px] h-[70px]", selected: "data-[selected=true]:bg-primary/10", layout: "described", tick: false },
  amount: { size: "w-[260px] h-[80px]", selected: "data-[selected=true]:bg-primary/5", layout: "filled", tick: true },
  compact: { size: "w-[110px] h-[35px]", selected: "data-[selected=true]:bg-primary/5", layout: "centred", tick: true },
} as const satisfies Record<string, { size: string; selected: string; layout: Layout; tick: boolean }>;

type Member = keyof typeof members;

// The label spans the whole card, so that centred content sits in the card's middle.
const layoutClass: Record<Layout, string> = {
  described: "flex w-full items-center justify-center gap-1",
  filled: "flex w-full items-center gap-4",
  centred: "flex w-full items-center justify-center",
};

type CardProps = Omit<RadioProps, "children"> & { children?: ReactNode; description?: ReactNode; className?: string };

function OptionCard({ member, children, description, className, ...props }: CardProps & { member: Member }) {
  const shape = members[member];
  const { Component, getBaseProps, getInputProps, getLabelProps, isSelected } = useRadio(props);
  return (
    <Component
      {...getBaseProps()}
      data-selected={isSelected}
      className={mergeClasses(
        "group relative inline-flex cursor-pointer items-center rounded-md border border-default px-2",
        "hover:opacity-70 active:opacity-50 hover:border-2 hover:border-primary active:border-2 active:border-primary",
        "data-[selected=true]:border-2 data-[selected=true]:border-primary data-[selected=true]:text-primary",
        shape.size,
        shape.selected,
        member === "compact" && className,
      )}
    >
      <VisuallyHidden>
        <input {...getInputProps()} />
      </VisuallyHidden>
      <span {...getLabelProps()} className={layoutClass[shape.layout]}>
        {children}
        {shape.layout === "described" && description != null && <span className="text-small opacity-70">{description}</span>}
      </span>
      {shape.tick && isSelected && (
        <img
          src={cornerTick}
          alt=""
          width={18}
          height={18}
          // Sized by class too (the base style's height:auto would keep the picture's own ratio),
          // and set over the 2 px border of a selected card, so that it sits in its very corner.
          className="absolute -bottom-[2px] -right-[2px] h-[18px] w-[18px] max-w-none rounded-br-[7px]"
          data-testid="corner-tick"
        />
      )}
    </Component>
  );
}

/** 210 x 32: label and description. */
export const RadioCard = (props: CardProps) => <OptionCard member="wide" {...props} />;
/** 85 x 32: label and description. */
export const RadioCardNarrow = (props: CardProps) => <OptionCard member="narrow" {...props} />;
/** 146 x 70: a currency with its icon and balance. */
export const RadioCardCurrency = (props: CardProps) => <OptionCard member="currency" {...props} />;
/** 260 x 80 with the corner tick: children fill the width. */
export const RadioCardAmount = (props: Omit<CardProps, "description">) => <OptionCard member="amount" {...props} />;
/** 110 x 35 with the corner tick: children centred; its class name is merged last. */
export const RadioCardCompact = (props: Omit<CardProps, "description">) => <OptionCard member="compact" {...props} />;
