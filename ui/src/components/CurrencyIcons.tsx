import type { SVGProps } from "react";
import goldPicture from "@/assets/pictures/gold.svg";

type IconProps = SVGProps<SVGSVGElement>;
const box = { width: 34, height: 34, viewBox: "0 0 34 34", "aria-hidden": true } as const;

/** A red money bag: the balance `bal`. */
export function MoneyBagIcon(props: IconProps) {
  return (
    <svg {...box} {...props}>
      <path d="M12 5h10l-3 5h-4Z" fill="#F15A4A" />
      <path d="M15 10h4c6 3 10 9 10 14 0 4-3 6-7 6H12c-4 0-7-2-7-6 0-5 4-11 10-14Z" fill="#F15A4A" />
      <path d="M13 17h8m-8 4h8m-4-4v9m-3-13 3 4 3-4" fill="none" stroke="#fff" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

/** A yellow coin: the welfare fund `gbal`. */
export function CoinIcon(props: IconProps) {
  return (
    <svg {...box} {...props}>
      <circle cx="17" cy="17" r="14" fill="#FFECB5" />
      <circle cx="17" cy="17" r="10.5" fill="#FFBE08" />
      <path d="M13 12l4 5 4-5m-4 5v7m-4-4h8" fill="none" stroke="#FFECB5" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

/** Stacked orange coins: the member coins `integral`. */
export function StackedCoinsIcon(props: IconProps) {
  return (
    <svg {...box} {...props}>
      {[24, 18, 12].map((y) => (
        <g key={y}>
          <ellipse cx="17" cy={y + 3} rx="11" ry="4" fill="#D98F12" />
          <ellipse cx="17" cy={y} rx="11" ry="4" fill="#F6AD2A" />
        </g>
      ))}
      <ellipse cx="17" cy="12" rx="6" ry="1.8" fill="none" stroke="#FFE2B0" strokeWidth="1.2" />
    </svg>
  );
}

/** The gold picture: `gird` and `gold`. */
export function GoldIcon({ className }: { className?: string }) {
  return <img src={goldPicture} alt="" width={34} height={34} className={className} />;
}
