import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { SiteConfig } from "@/state/siteConfig";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { InviteDialog } from "./InviteDialog";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const sealed = Buffer.from("sealed:tok-1", "utf8").toString("base64");

function mount(open: string | number, reply: unknown = JSON.stringify({ status: 200, data: null, msg: "绑定成功,获得 福利金 10" })) {
  SiteConfig.dist = { type: "福利金", open, num: "10" };
  const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), bind_invite_code: reply });
  const onOpenChange = vi.fn();
  const view = renderForMember(<InviteDialog isOpen onOpenChange={onOpenChange} />);
  return { shell, onOpenChange, view };
}

const submit = async (code: string) => {
  fireEvent.change(screen.getByPlaceholderText("请输入邀请码."), { target: { value: code } });
  fireEvent.click(screen.getByRole("button", { name: "提交绑定" }));
  await act(async () => new Promise((r) => setTimeout(r, 30)));
};

beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

describe("InviteDialog", () => {
  it("sends the token and {code}, shows the bonus line, then closes and refreshes", async () => {
    const { shell, onOpenChange, view } = mount("1");
    expect(screen.getByText(/绑定邀请码 赠送/).textContent).toBe("绑定邀请码 赠送 10 福利金");
    await submit("TV8888");
    expect(shell.argsOf("bind_invite_code")).toEqual([{ token: "tok-1", data: '{"code":"TV8888"}' }]);
    expect(toasts).toEqual([["success", "绑定成功,获得 福利金 10"]]);
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(view.refreshes.count).toBe(1);
  });

  it("refuses the empty code but sends spaces as they are", async () => {
    const { shell } = mount(1);
    await submit("");
    expect(toasts).toEqual([["error", "请输入邀请码.."]]);
    expect(shell.argsOf("bind_invite_code")).toEqual([]);
    await submit("   ");
    expect(shell.argsOf("bind_invite_code")).toEqual([{ token: "tok-1", data: '{"code":"   "}' }]);
  });

  it.each([0, "0"])("opened while the programme's open is %j, it tells so and closes at once", async (open) => {
    const { onOpenChange } = mount(open);
    await act(async () => {});
    expect(toasts).toEqual([["error", "邀请绑定功能暂未开启."]]);
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });

  it("shows the service's refusal and stays open", async () => {
    const { onOpenChange } = mount("1", JSON.stringify({ status: 400, data: null, msg: "邀请码不存在" }));
    await submit("WRONG");
    expect(toasts).toEqual([["error", "邀请码不存在"]]);
    expect(onOpenChange).not.toHaveBeenCalled();
  });
});
