import type { ReactNode } from "react";
import { Button } from "@heroui/react";
import type { PagedRow, PagedTableColumn } from "@/components/PagedTable";
import { Tag, type TagColour } from "@/components/Tag";
import { isCode } from "@/lib/types";

/** The record kinds of `get_user_data` that have a page of their own. */
export type RecordKind = "accountRecharge" | "balance" | "growth" | "gameRecharge" | "gameRes";

interface ClaimState {
  claim: (row: PagedRow) => void;
  claiming: boolean;
}

type Cell = (row: PagedRow, claims: ClaimState) => ReactNode;

interface RecordPageShape {
  title: string;
  failure: string;
  columns: PagedTableColumn[];
  /** The cells that are more than the record's text. */
  cells: Record<string, Cell>;
  timeFields: string[];
}

// A code's label: the first entry whose code matches; `fallback` for any other value.
type Labels = [code: number, text: string, colour: TagColour | { background: string; text: string }][];

function labelled(value: unknown, labels: Labels, fallback: ReactNode = <Tag />) {
  const found = labels.find(([code]) => isCode(value, code));
  if (!found) return fallback;
  const [, text, colour] = found;
  return typeof colour === "string" ? <Tag colour={colour}>{text}</Tag> : <Tag style={{ backgroundColor: colour.background, color: colour.text }}>{text}</Tag>;
}

const column = (title: string, key: string, width?: number, align?: PagedTableColumn["align"]): PagedTableColumn => ({
  title,
  key,
  width,
  align,
});
const atStart = (columns: PagedTableColumn[]) => columns.map((c) => ({ ...c, align: "start" as const }));
const amount = (...values: unknown[]) => values.reduce<number>((sum, v) => sum + Number(v), 0);

export const recordPages: Record<RecordKind, RecordPageShape> = {
  accountRecharge: {
    title: "储值记录",
    failure: "获取用户数据失败,请稍后重试.",
    columns: [
      column("订单号", "ordernum", 300),
      column("金额", "sum", 100),
      column("支付方式", "type", 100),
      column("qq", "qq", 100),
      column("状态", "status", 100),
      column("充值时间", "time", 180),
    ],
    cells: {
      type: (row) => labelled(row.type, [[1, "微信", "success"]], <Tag style={{ backgroundColor: "#006FEE", color: "#ffffff" }}>支付宝</Tag>),
      status: (row) => labelled(row.status, [[1, "已支付", "success"]], <Tag>未支付</Tag>),
    },
    timeFields: ["time"],
  },
  balance: {
    title: "货币记录",
    failure: "货币记录数据获取失败，请稍后再试",
    columns: atStart([
      column("记录信息", "info"),
      column("货币类型", "hblx", 200),
      column("记录类型", "type", 100),
      column("记录数量", "num", 100),
      column("记录时间", "time", 200),
    ]),
    cells: {
      // Only the number 1 adds; the text "1" does not.
      type: (row) => (row.type === 1 ? <Tag colour="success">增加</Tag> : <Tag colour="danger">减少</Tag>),
      num: (row) => <Tag colour="primary">{row.num}</Tag>,
    },
    timeFields: ["time"],
  },
  growth: {
    title: "成长值记录",
    failure: "成长值记录获取失败，请稍后再试",
    columns: atStart([column("成长值信息", "info"), column("成长值数量", "num"), column("记录时间", "time")]),
    cells: { num: (row) => <Tag colour="warning">{row.num}</Tag> },
    timeFields: ["time"],
  },
  gameRecharge: {
    title: "游戏兑换记录",
    failure: "获取用户数据失败,请稍后重试.",
    columns: [
      column("游戏账号", "account"),
      column("游戏名称", "name"),
      column("充值金额", "sum", 80),
      column("赠送金额", "num", 80),
      column("支付方式", "type", 100),
      column("状态", "status", 100),
      column("到账时间", "time", 180),
    ],
    cells: {
      sum: (row) => <Tag>{amount(row.num1, row.num2)}</Tag>,
      num: (row) => <Tag>{amount(row.num3)}</Tag>,
      type: (row) =>
        labelled(row.type, [
          [1, "苍穹币", "warning"],
          [2, "福利金", "secondary"],
          [3, "会员币", "default"],
          [4, "福利币", "default"],
        ]),
      status: (row) => labelled(row.status, [[1, "充值成功", "success"]], <Tag colour="danger">充值失败</Tag>),
    },
    timeFields: ["time"],
  },
  gameRes: {
    title: "游戏转区领取",
    failure: "转区返点数据获取失败，请稍后再试",
    columns: [
      column("游戏分区", "srname"),
      column("游戏账号", "account", 100),
      column("角色名称", "name", 100),
      column("获得返点", "num", 100),
      column("返点类型", "type", 100),
      column("领取状态", "status", 80),
      column("申请时间", "time", 180),
      column("领取时间", "stime", 180),
      column("操作", "operation", 100),
    ],
    cells: {
      num: (row) => <Tag style={{ backgroundColor: "#f9f0ff", color: "#531dab" }}>{row.num}</Tag>,
      type: (row) =>
        labelled(
          row.type,
          [
            [1, "苍穹币", "danger"],
            [2, "福利金", "warning"],
            [3, "会员币", { background: "#e6f4ff", text: "#0958d9" }],
            [4, "福利币", "default"],
          ],
          <span />,
        ),
      status: (row) =>
        labelled(row.status, [
          [0, "已失效", "default"],
          [1, "未领取", "secondary"],
          [2, "已领取", "success"],
        ]),
      operation: (row, { claim, claiming }) =>
        isCode(row.status, 1) ? (
          // As high as the chips of the row, so that rows with a button are no taller than the others.
          <Button color="primary" size="sm" className="h-6" isLoading={claiming} onPress={() => claim(row)}>
            领取
          </Button>
        ) : (
          <span />
        ),
    },
    timeFields: ["time", "stime"],
  },
};
