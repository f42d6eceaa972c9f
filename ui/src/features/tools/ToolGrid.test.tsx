import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { ToolGrid } from "./ToolGrid";

afterEach(cleanup);

describe("a tool card", () => {
  const tool = { tool_id: 1, title: "多开助手", img: "/tool.png", down: "http://127.0.0.1:8787/tool.exe" };

  function showTools() {
    const shell = installFakeShell({ get_game_tool_detail: JSON.stringify({ status: 200, data: {}, msg: "" }), download_game_tool: "{}" });
    const downloads: boolean[] = [];
    const DownloadDialog = ({ isOpen }: { isOpen: boolean }) => {
      downloads.push(isOpen);
      return null;
    };
    renderForMember(<ToolGrid data={[tool]} />, { slots: { DownloadDialog } });
    return { shell, downloads, card: document.querySelector<HTMLElement>("[data-tool-card]")! };
  }

  it("pressed on its title opens the quick view and counts one view", async () => {
    const { card, shell } = showTools();
    fireEvent.click(within(card).getByText("多开助手"));
    expect(await screen.findByRole("dialog")).toBeTruthy();
    await waitFor(() => expect(shell.argsOf("get_game_tool_detail")).toEqual([{ id: "1" }]));
  });

  it("pressed on 安装 installs the tool and opens no quick view", async () => {
    const { card, shell, downloads } = showTools();
    fireEvent.click(within(card).getByRole("button", { name: "安装" }));
    await waitFor(() => expect(downloads.at(-1)).toBe(true));
    expect(shell.argsOf("download_game_tool")).toEqual([{ id: "1" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
