import { isValidElement, useMemo, useState, type ReactNode } from "react";
import { Pagination, Spinner, Table, TableBody, TableCell, TableColumn, TableHeader, TableRow, Tooltip } from "@heroui/react";
import { EmptyState } from "./EmptyState";

export interface PagedTableColumn {
  key: string;
  title: ReactNode;
  align?: "start" | "center" | "end";
  width?: number | string;
}

export type PagedRow = Record<string, any> & { __index: number };

interface PagedTableProps {
  columns: PagedTableColumn[];
  data: Record<string, any>[];
  loading?: boolean;
  rowsPerPage?: number;
  renderCell?: (row: PagedRow, columnKey: string) => ReactNode;
}

const tooltipMotion = {
  variants: {
    enter: { opacity: 1, y: 0, transition: { duration: 0.15 } },
    exit: { opacity: 0, y: 10, transition: { duration: 0.1 } },
  },
};

// The pager's names for screen readers, in place of the kit's English ones.
const pagerLabels: Record<string, string> = { prev: "上一页", next: "下一页", dots: "更多页", first: "第一页", last: "最后一页" };
const pagerLabel = (item?: string | number) => pagerLabels[String(item)] ?? `第 ${item} 页`;

/** A table that holds the whole list and renders one page of it. */
export function PagedTable({ columns, data, loading = false, rowsPerPage = 10, renderCell }: PagedTableProps) {
  const [page, setPage] = useState(1);
  const pages = Math.ceil(data.length / rowsPerPage);
  // The kit keeps a row's cells for as long as the row object stays the same, so a new cell
  // renderer (one that shows a busy button, say) needs new row objects to be seen.
  const slice = useMemo(() => {
    const start = (page - 1) * rowsPerPage;
    return data.slice(start, start + rowsPerPage).map((row, i): PagedRow => ({ ...row, __index: start + i + 1 }));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data, page, rowsPerPage, renderCell]);

  return (
    <div>
      <Table
        aria-label="table"
        isHeaderSticky
        color="primary"
        selectionMode="single"
        // Fixed columns across the table's box: a long value is cut to its column, never widening
        // the table past its card; columns without a width share what the others leave.
        layout="fixed"
        classNames={{
          base: "min-h-[520px] max-h-[677px]",
          table: "w-full border-spacing-0",
          td: "border-b border-gray-200 dark:border-gray-700",
        }}
      >
        <TableHeader columns={columns}>
          {(column) => (
            <TableColumn key={column.key} align={column.align} width={column.width as number | undefined}>
              {column.title}
            </TableColumn>
          )}
        </TableHeader>
        <TableBody
          items={loading ? [] : slice}
          isLoading={loading}
          loadingContent={<Spinner variant="simple" label="数据加载中..." />}
          emptyContent={loading ? " " : <EmptyState />}
        >
          {(row) => (
            <TableRow key={`${row.time}-${row.__index}`}>
              {(columnKey) => {
                const key = String(columnKey);
                const column = columns.find((c) => c.key === key);
                const shown = renderCell ? renderCell(row, key) : row[key];
                const style = { width: column?.width, maxWidth: column?.width };
                if (isValidElement(shown)) return <TableCell style={style}>{shown}</TableCell>;
                return (
                  <TableCell style={style} className="truncate">
                    <Tooltip content={String(row[key] ?? "")} closeDelay={0} color="foreground" placement="top-start" radius="sm" motionProps={tooltipMotion}>
                      <span className="block truncate">{shown}</span>
                    </Tooltip>
                  </TableCell>
                );
              }}
            </TableRow>
          )}
        </TableBody>
      </Table>
      {data.length > 0 && (
        <div className="mt-3 flex justify-center">
          <Pagination isCompact showControls showShadow color="primary" page={page} total={pages} onChange={setPage} getItemAriaLabel={pagerLabel} />
        </div>
      )}
    </div>
  );
}
