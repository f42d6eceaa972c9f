import { ChevronRight } from "lucide-react";
import { GradientText } from "@/components/template/GradientText";

/** The pill that opens the QR login dialog. */
export function LoginButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="group relative flex items-center rounded-full px-4 py-1.5 shadow-[inset_0_-8px_10px_#8fdfff1f] transition-shadow duration-500 ease-out hover:shadow-[inset_0_-5px_10px_#8fdfff3f]"
    >
      {/* The ring: its gradient band slides by transform under the mask, which leaves only the ring. */}
      <span
        aria-hidden
        className="pointer-events-none absolute inset-0 block h-full w-full overflow-hidden rounded-[inherit] p-px"
        style={{ WebkitMask: "linear-gradient(#fff 0 0) content-box, linear-gradient(#fff 0 0)", WebkitMaskComposite: "xor", maskComposite: "subtract" }}
      >
        <span className="animate-gradient-band absolute inset-y-0 left-0 block w-[600%] bg-gradient-to-r from-[#ffaa40]/50 via-[#9c40ff]/50 to-[#ffaa40]/50 bg-[length:50%_100%]" />
      </span>
      🎉 <hr className="mx-2 h-4 w-px shrink-0 border-0 bg-gray-300" />
      <GradientText className="text-sm font-medium">会员登录</GradientText>
      <ChevronRight className="ml-1 size-3 stroke-neutral-500 transition-transform duration-300 ease-in-out group-hover:translate-x-0.5" />
    </button>
  );
}
