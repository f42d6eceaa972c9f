import type { FieldShape } from "./limitedFields";

export const giftCodeFields: FieldShape<"code">[] = [
  { name: "code", label: "兑换福利：", placeholder: "请输入兑换福利?（不超过30字）", limit: 30, required: true, width: "w-[560px]" },
];

export const wishFields: FieldShape<"name" | "req">[] = [
  { name: "name", label: "游戏名称：", placeholder: "请输入游戏名称（不超过30字）", limit: 30, required: true, width: "w-[560px]" },
  {
    name: "req",
    label: "其他要求：",
    placeholder: "请输入其他要求（不超过150字）",
    limit: 150,
    required: false,
    width: "w-[650px] flex-none",
    areaHeight: "min-h-[120px]",
  },
];

export const suggestionFields: FieldShape<"qq" | "content">[] = [
  { name: "qq", label: "联系QQ ：", placeholder: "请输入联系QQ（不超过13字）", limit: 13, required: true, width: "w-[560px]" },
  { name: "content", label: "建议内容：", placeholder: "请输入建议内容（不超过300字）", limit: 300, required: true, width: "flex-1", areaHeight: "min-h-[260px]" },
];
