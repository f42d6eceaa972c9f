import type { SVGProps } from "react";

interface ChevronDownIconProps extends Omit<SVGProps<SVGSVGElement>, "fill"> {
  fill?: string;
  size?: number;
}

/** One stroked chevron pointing down. */
export function ChevronDownIcon({ fill = "currentColor", size, height, width, ...props }: ChevronDownIconProps) {
  return (
    <svg fill="none" height={size ?? height ?? 18} width={size ?? width ?? 18} viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg" {...props}>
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
