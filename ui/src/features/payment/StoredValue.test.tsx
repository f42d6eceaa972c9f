import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { useRefresh } from "@/state/refresh";
import { StoredValue } from "./StoredValue";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const sealed = Buffer.from("sealed:tok-1", "utf8").toString("base64");
const vips = [
  { membervips_id: 1, name: "白银会员", price: "30", youxiaoqi: "30", zsye: "30", lqye: "0", bg: "silver", mark: "/m1.svg", buy: { status: 2, price: "30" } },
  { membervips_id: 2, name: "黄金会员", price: "98", youxiaoqi: "30", zsye: "100", bg: "gold", mark: "/m2.svg", buy: { status: 1, price: "68" } },
  { membervips_id: 3, name: "钻石会员", price: "298", youxiaoqi: "90", bg: "diamond", mark: "/m3.svg", buy: { status: "1", price: "268" } },
];
const czzs = [{ membercz_id: 1, num: "30", sum: "300", zs: "15", zsye: "15" }];
const created = JSON.stringify({ status: 200, data: { outTradeNo: "TV9", payAmount: "68", QrCode: "http://x/qr.svg" }, msg: "订单创建成功,请扫码支付" });
const settle = () => act(async () => new Promise((r) => setTimeout(r, 30)));

async function mount(member: Record<string, unknown>, replies: Record<string, unknown> = {}) {
  const shell = installFakeShell({
    ...storePlugin({ user: { token: sealed } }),
    get_recharge_list: JSON.stringify({ status: 200, msg: "获取成功", vips, czzs }),
    create_order: created,
    ...replies,
  });
  const view = renderForMember(<StoredValue />, { member });
  await settle();
  return { shell, view, orders: () => shell.argsOf("create_order").map((a) => JSON.parse(a!.data as string)) };
}

const card = (id: number) => document.querySelector(`[data-tier-card="${id}"]`) as HTMLElement;
const buttonsOf = (id: number) =>
  within(card(id))
    .queryAllByRole("button")
    .map((b) => b.textContent);

beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

describe("StoredValue", () => {
  it("loads the tiers with the token; buttons follow buy.status only for the numbers 1 and 2", async () => {
    const { shell } = await mount({ membervips_id: 1 });
    expect(shell.argsOf("get_recharge_list")).toEqual([{ token: "tok-1" }]);
    expect([buttonsOf(1), buttonsOf(2), buttonsOf(3)]).toEqual([["续费会员"], ["升级会员（补差价 68 元）"], []]);
  });

  it("a non-member sees 开通会员 on every card", async () => {
    await mount({ membervips_id: 0 });
    expect([buttonsOf(1), buttonsOf(2), buttonsOf(3)]).toEqual([["开通会员"], ["开通会员"], ["开通会员"]]);
  });

  it("an upgrade orders buy.price; the method chosen in the dialog stays for the next tier", async () => {
    const { orders } = await mount({ membervips_id: 1, memberlist_id: 10086 });
    fireEvent.click(within(card(2)).getByRole("button"));
    await settle();
    expect(screen.getByText("68 元")).toBeTruthy();
    fireEvent.click(screen.getAllByRole("radio", { name: /微信/ }).at(-1)!);
    fireEvent.click(screen.getByRole("button", { name: "确定支付" }));
    await settle();
    expect(orders()).toEqual([
      {
        memberlist_id: 10086,
        membervips_id: 2,
        sum: "68",
        bg: "gold",
        name: "黄金会员",
        mark: "/m2.svg",
        type: 3,
        paytype: 2,
        qq: "null",
        typename: "微信",
        zsye: 0,
        sj: 0,
      },
    ]);
    expect(screen.getByText("支付界面")).toBeTruthy();
    expect(screen.getByText("请使用 微信扫码，支付")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    await settle();
    fireEvent.click(within(card(1)).getByRole("button"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "确定支付" }));
    await settle();
    expect(orders()[1]).toMatchObject({ membervips_id: 1, sum: "30", type: 3, typename: "微信" });
  });

  it("the top-up form sends nothing until an amount is chosen and the QQ field is filled", async () => {
    const { orders } = await mount({ membervips_id: 0, memberlist_id: 10086 });
    const form = document.getElementById("change-form") as HTMLFormElement;
    expect(form.checkValidity()).toBe(false);
    expect(screen.getByTestId("credited-total").textContent).toBe("0");
    fireEvent.click(screen.getByRole("radio", { name: /¥ 30元/ }));
    expect(screen.getByTestId("credited-total").textContent).toBe("315");
    expect(form.checkValidity()).toBe(false);
    fireEvent.change(screen.getByPlaceholderText("请输入联系QQ"), { target: { value: "28374651" } });
    expect(form.checkValidity()).toBe(true);
    fireEvent.submit(form);
    await settle();
    expect(orders()).toEqual([
      {
        memberlist_id: 10086,
        membervips_id: 0,
        sum: "30",
        bg: "",
        name: "",
        mark: "",
        type: 4,
        paytype: 1,
        qq: "28374651",
        typename: "支付宝",
        zsye: "15",
        sj: "300",
      },
    ]);
    expect(toasts).toEqual([["success", "订单创建成功,请扫码支付"]]);
  });

  it("a refused tier load shows the service's text", async () => {
    await mount({}, { get_recharge_list: JSON.stringify({ status: 401, msg: "登录状态已失效" }) });
    expect(toasts).toEqual([["error", "登录状态已失效"]]);
    expect(document.querySelectorAll("[data-tier-card]")).toHaveLength(0);
  });

  it.each([
    ["refused", JSON.stringify({ status: 500, msg: "服务繁忙" })],
    ["unreadable", "not json"],
  ])("a %s reload offers no tiers of the earlier load and holds both forms' submission until tiers are in again", async (_, failure) => {
    const answers = [JSON.stringify({ status: 200, msg: "获取成功", vips, czzs }), failure, JSON.stringify({ status: 200, msg: "获取成功", vips, czzs })];
    function Reload() {
      const { refreshContent } = useRefresh();
      return <button onClick={refreshContent}>reload</button>;
    }
    const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), get_recharge_list: () => answers.shift(), create_order: created });
    renderForMember(
      <>
        <StoredValue />
        <Reload />
      </>,
      { member: { membervips_id: 0 } },
    );
    await settle();
    fireEvent.click(screen.getByRole("radio", { name: /¥ 30元/ }));
    fireEvent.change(screen.getByPlaceholderText("请输入联系QQ"), { target: { value: "28374651" } });
    fireEvent.click(within(card(1)).getByRole("button"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "reload", hidden: true }));
    await settle();
    expect(document.querySelectorAll("[data-tier-card]")).toHaveLength(0);
    expect(screen.queryByRole("radio", { name: /¥ 30元/ })).toBeNull();
    const topUp = screen.getByRole("button", { name: "立即充值", hidden: true }) as HTMLButtonElement;
    expect(topUp.disabled).toBe(true);
    fireEvent.submit(document.getElementById("change-form")!);
    const pay = screen.queryByRole("button", { name: "确定支付" }) as HTMLButtonElement | null;
    if (pay) {
      expect(pay.disabled).toBe(true);
      fireEvent.click(pay);
    }
    await settle();
    expect(shell.argsOf("create_order")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "reload", hidden: true }));
    await settle();
    expect(document.querySelectorAll("[data-tier-card]")).toHaveLength(3);
    expect((screen.getByRole("button", { name: "立即充值", hidden: true }) as HTMLButtonElement).disabled).toBe(false);
  });
});
