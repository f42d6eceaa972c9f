// Whatever acts for a member acts for the member logged in at that moment, and whatever shows a
// member is built afresh when the member changes.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { defaultUserData, useUserStore } from "@/state/member";
import { MobileDialog } from "@/features/member/MobileDialog";
import { RealNameDialog } from "@/features/member/RealNameDialog";
import { StoredValue } from "@/features/payment/StoredValue";
import { RequireLogin } from "./RequireLogin";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));
vi.mock("@/state/pushChannel", () => ({ emit: vi.fn(), connectPushChannel: vi.fn() }));

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));
const become = (memberlist_id: number) =>
  act(() => useUserStore.getState().setUserData(memberlist_id > 0 ? { ...defaultUserData, memberlist_id } : defaultUserData));
const sentData = (shell: ReturnType<typeof installFakeShell>, cmd: string) => shell.argsOf(cmd).map((a) => JSON.parse(String(a!.data)));

beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

describe("a member page behind the guard", () => {
  const builds: number[] = [];
  function MemberPiece() {
    const id = useUserStore((s) => s.userData.memberlist_id);
    useEffect(() => void builds.push(id), [id]);
    return <p>page of {id}</p>;
  }
  function Where() {
    return <output data-testid="path">{useLocation().pathname}</output>;
  }
  const mount = () =>
    render(
      <MemoryRouter initialEntries={["/user/stored"]}>
        <RequireLogin>
          <MemberPiece />
        </RequireLogin>
        <Where />
      </MemoryRouter>,
    );

  beforeEach(() => {
    builds.length = 0;
  });

  it("is built afresh for another member", () => {
    become(10086);
    mount();
    const first = screen.getByText("page of 10086");
    become(10087);
    expect(screen.getByText("page of 10087")).not.toBe(first);
    expect(first.isConnected).toBe(false);
    expect(builds).toEqual([10086, 10087]);
  });

  it("leads to the home page with the guard's toast, once, as soon as the member logs out", () => {
    become(10086);
    mount();
    become(0);
    expect(screen.getByTestId("path").textContent).toBe("/");
    expect(screen.queryByText(/page of/)).toBeNull();
    expect(toasts).toEqual([["error", "您还没有登录,请先完成登录后前往."]]);
  });
});

describe("forms shown to one member and sent after another logged in", () => {
  const created = JSON.stringify({ status: 200, data: { outTradeNo: "T1", payAmount: "30", QrCode: "" }, msg: "订单创建成功" });

  it("a top-up order names the member logged in when it is sent", async () => {
    const shell = installFakeShell({
      ...storePlugin({ user: { token: Buffer.from("sealed:t", "utf8").toString("base64") } }),
      get_recharge_list: JSON.stringify({ status: 200, msg: "", vips: [], czzs: [{ num: "30", sum: "300", zs: "0", zsye: "0" }] }),
      create_order: created,
    });
    renderForMember(<StoredValue />, { member: { memberlist_id: 10086 } });
    await settle();
    fireEvent.click(screen.getByRole("radio", { name: /¥ 30元/ }));
    fireEvent.change(screen.getByPlaceholderText("请输入联系QQ"), { target: { value: "28374651" } });
    become(10087);
    fireEvent.submit(document.getElementById("change-form")!);
    await settle();
    expect(sentData(shell, "create_order").map((o) => o.memberlist_id)).toEqual([10087]);
  });

  it("the mobile binding names the member of the moment, and refuses when nobody is logged in", async () => {
    const shell = installFakeShell({
      get_verify_code: JSON.stringify({ status: 200, key: "k1", msg: "" }),
      bind_mobile: JSON.stringify({ status: 200, data: null, msg: "ok" }),
    });
    renderForMember(<MobileDialog model={0} isOpen onOpenChange={() => {}} />, { member: { memberlist_id: 10086 } });
    fireEvent.change(screen.getByPlaceholderText("请输入手机号码."), { target: { value: "13812345678" } });
    fireEvent.click(screen.getByRole("button", { name: "获取验证码" }));
    await settle();
    become(10087);
    fireEvent.click(screen.getByRole("button", { name: "提交绑定" }));
    await settle();
    become(0);
    fireEvent.click(screen.getByRole("button", { name: "提交绑定" }));
    await settle();
    expect(sentData(shell, "bind_mobile").map((r) => r.memberlist_id)).toEqual([10087]);
    expect(toasts.at(-1)).toEqual(["error", "会员信息获取失败,请点击 左上角 刷新图标刷新登录信息.!"]);
  });

  it("the real-name form names the member of the moment, its keys in their order", async () => {
    const shell = installFakeShell({ real_name_auth: JSON.stringify({ status: 200, data: null, msg: "ok" }) });
    renderForMember(<RealNameDialog isOpen onOpenChange={() => {}} />, { member: { memberlist_id: 10086 } });
    fireEvent.click(screen.getByRole("button", { name: "去认证" }));
    await settle();
    fireEvent.change(screen.getByPlaceholderText("请输入真实姓名."), { target: { value: "李白" } });
    fireEvent.change(screen.getByPlaceholderText("请输入身份证号."), { target: { value: "330106199001011234" } });
    fireEvent.change(screen.getByLabelText("联系QQ"), { target: { value: "28374651" } });
    become(10087);
    fireEvent.click(screen.getByRole("button", { name: "提交认证" }));
    await settle();
    expect(shell.argsOf("real_name_auth").map((a) => a!.data)).toEqual([
      JSON.stringify({ memberlist_id: 10087, real_name: "李白", sfnum: "330106199001011234", qq: "28374651" }),
    ]);
  });
});
