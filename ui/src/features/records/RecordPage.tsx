import { useCallback, useMemo } from "react";
import { Chip } from "@heroui/react";
import { ExclamationCircleOutlined } from "@ant-design/icons";
import { PagedTable, type PagedRow } from "@/components/PagedTable";
import { SectionCard } from "@/components/SectionCard";
import { formatTime } from "@/lib/time";
import { readFlatRecord } from "@/lib/types";
import { useMemberAction } from "@/state/useMemberAction";
import { useRefreshedList } from "@/state/useRefreshedList";
import { claimTransferReward, loadRecords } from "./api";
import { recordPages, type RecordKind } from "./recordKinds";

type RecordRow = Record<string, any>;

const claimRowReward = (row: PagedRow) => claimTransferReward(row.id);

const claimHint = "如需领取转区返利,请点击表格最右侧的 领取 按钮已领取转区返利.";

/** One kind of the member's records in a paged table, loaded at mount and at every page refresh. */
export function RecordPage({ kind }: { kind: RecordKind }) {
  const shape = recordPages[kind];

  const load = useCallback(() => loadRecords(kind), [kind]);
  const prepare = useCallback(
    (value: unknown) => {
      const shown: RecordRow | null = readFlatRecord(value);
      if (shown) for (const field of shape.timeFields) shown[field] = formatTime(shown[field]);
      return shown;
    },
    [shape],
  );
  const { items, loading } = useRefreshedList(load, prepare, shape.failure);

  const { busy: claiming, run: claim } = useMemberAction(claimRowReward);
  const claims = useMemo(() => ({ claim, claiming }), [claim, claiming]);
  const renderCell = useCallback((row: PagedRow, key: string) => (shape.cells[key] ? shape.cells[key](row, claims) : row[key]), [shape, claims]);

  const extra =
    kind === "gameRes" ? (
      <Chip color="primary" variant="flat" startContent={<ExclamationCircleOutlined />}>
        {claimHint}
      </Chip>
    ) : undefined;

  return (
    <SectionCard title={shape.title} extra={extra} bodyClassName="bg-content2">
      <PagedTable columns={shape.columns} data={items} loading={loading} renderCell={renderCell} />
    </SectionCard>
  );
}
