import { RadioCardCompact } from "@/components/RadioCard";
import { payMethods } from "./orders";
import { AlipayMark, WechatMark } from "./PayMarks";

const marks = { "3": <WechatMark />, "4": <AlipayMark /> };

/** The two payment method options, for a radio group whose value is the order's `type`. */
export function payMethodOptions(width?: string) {
  return payMethods.map(({ code, typename }) => (
    <RadioCardCompact key={code} value={code} className={width}>
      <span className="flex items-center gap-1">
        {marks[code]}
        {typename}
      </span>
    </RadioCardCompact>
  ));
}
