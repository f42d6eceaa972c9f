import type { SVGProps } from "react";

type Props = Omit<SVGProps<SVGSVGElement>, "fill"> & { fill?: string; size?: number };

/** One stroked chevron pointing down, in a 24 x 24 box. */
export function ChevronDownIcon({ fill = "currentColor", size, height, width, ...props }: Props) {
  return (
    <svg aria-hidden="true" fill="none" focusable="false" height={size ?? height ?? 18} width={size ?? width ?? 18} viewBox="0 0 24 24" {...props}>
      <path
        d="m19.92 8.95-6.52 6.52c-.77.77-2.03.77-2.8 0L4.08 8.95"
        stroke={fill}
        strokeLinecap="round"
        strokeLinejoin="round"
        strokeMiterlimit={10}
        strokeWidth={1.5}
      />
    </svg>
  );
}
