import type { CSSProperties, ReactNode } from "react";
import { Chip, type ChipProps } from "@heroui/react";

export type TagColour = NonNullable<ChipProps["color"]>;

/** A small flat label with small corners: a kit colour, or its own background and text colour. */
export function Tag({ colour = "default", style, children }: { colour?: TagColour; style?: CSSProperties; children?: ReactNode }) {
  return (
    <Chip size="sm" radius="sm" variant="flat" color={colour} style={style}>
      {children}
    </Chip>
  );
}
