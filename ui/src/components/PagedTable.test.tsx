import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { PagedTable, type PagedRow } from "./PagedTable";

afterEach(cleanup);

const columns = [
  { key: "__index", title: "序号" },
  { key: "name", title: "名称", width: 120 },
  { key: "time", title: "时间", align: "end" as const },
];
const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `记录${i + 1}`, time: 1700000000 + i }));

function show(props: Partial<Parameters<typeof PagedTable>[0]> = {}) {
  return render(
    <HeroUIProvider>
      <PagedTable columns={columns} data={rows(25)} {...props} />
    </HeroUIProvider>,
  );
}

const bodyRows = () =>
  within(screen.getByRole("grid", { name: "table" }))
    .getAllByRole("row")
    .slice(1);
const cellTexts = () => bodyRows().map((row) => Array.from(row.querySelectorAll("td"), (cell) => cell.textContent));

describe("PagedTable", () => {
  it("shows 25 rows in three pages of 10, numbering them through the whole list", () => {
    show();
    expect(cellTexts().map((cells) => cells[0])).toEqual(["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]);
    expect(screen.getByRole("button", { name: "第 3 页" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "第 4 页" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "第 3 页" }));
    expect(cellTexts()).toEqual([21, 22, 23, 24, 25].map((n) => [String(n), `记录${n}`, String(1700000000 + n - 1)]));
  });

  it("takes the page size and a cell renderer; an element from it is the cell itself", () => {
    const seen: PagedRow[] = [];
    show({
      rowsPerPage: 4,
      renderCell: (row, key) => {
        seen.push(row);
        return key === "name" ? <button type="button">{row.name}</button> : row[key];
      },
    });
    expect(bodyRows()).toHaveLength(4);
    expect(screen.getAllByRole("button", { name: /^记录/ }).map((b) => b.textContent)).toEqual(["记录1", "记录2", "记录3", "记录4"]);
    expect(seen.every((row) => row.__index >= 1 && row.__index <= 4)).toBe(true);
    expect(screen.getByRole("button", { name: "第 7 页" })).toBeTruthy();
  });

  it("shows the empty state and no pager for no rows", () => {
    show({ data: [] });
    expect(screen.getByText("暂无数据")).toBeTruthy();
    expect(screen.queryByRole("navigation")).toBeNull();
  });

  it("shows the spinner's label while loading", () => {
    show({ data: [], loading: true });
    expect(screen.getAllByText("数据加载中...").length).toBeGreaterThan(0);
    expect(screen.queryByText("暂无数据")).toBeNull();
  });

  it("keeps the page when the data change", () => {
    const { rerender } = show();
    fireEvent.click(screen.getByRole("button", { name: "第 2 页" }));
    rerender(
      <HeroUIProvider>
        <PagedTable columns={columns} data={rows(30)} />
      </HeroUIProvider>,
    );
    expect(cellTexts()[0][0]).toBe("11");
  });
});
