import alipayMark from "@/assets/pictures/alipay.svg";
import wechatMark from "@/assets/pictures/wechat-pay.svg";

export const WechatMark = () => <img src={wechatMark} alt="微信" width={30} height={26} />;
export const AlipayMark = () => <img src={alipayMark} alt="支付宝" width={34} height={34} />;
