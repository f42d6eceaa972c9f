import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { PaymentDialog } from "./PaymentDialog";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const order = { outTradeNo: "TV001", payAmount: "30", QrCode: "http://127.0.0.1:8787/uploads/qr-pay-TV001.svg" };
const paid = JSON.stringify({ status: 200, data: { status: 1 }, msg: "支付成功,感谢您的支持" });
const unpaid = JSON.stringify({ status: 201, data: null, msg: "订单未支付" });
const tick = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

/** A status command whose answers the test hands out one by one, in any order. */
function heldAnswers() {
  const pending: ((text: string) => void)[] = [];
  return { pending, reply: () => new Promise<string>((resolve) => pending.push(resolve)) };
}

function mount(reply: unknown, isOpen = true) {
  const shell = installFakeShell({ check_order_status: reply });
  const onOpenChange = vi.fn();
  const view = renderForMember(<PaymentDialog orderInfo={order} payType="微信扫码" isOpen={isOpen} onOpenChange={onOpenChange} />);
  const setOpen = (open: boolean) => view.rerender(<PaymentDialog orderInfo={order} payType="微信扫码" isOpen={open} onOpenChange={onOpenChange} />);
  return { shell, onOpenChange, view, setOpen, polls: () => shell.argsOf("check_order_status").length };
}

beforeEach(() => {
  toasts.length = 0;
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("PaymentDialog", () => {
  it("shows the amount, the pay label and the QR image", () => {
    mount(unpaid);
    expect(screen.getByTestId("pay-amount").textContent).toBe("30");
    expect(screen.getByText("请使用 微信扫码，支付")).toBeTruthy();
    expect((screen.getByAltText("支付二维码") as HTMLImageElement).src).toBe(order.QrCode);
  });

  it("asks first 1,000 ms after opening, then once a second, with the order number; unpaid answers change nothing", async () => {
    const { shell, polls, onOpenChange } = mount(unpaid);
    await tick(999);
    expect(polls()).toBe(0);
    await tick(1);
    expect(shell.argsOf("check_order_status")).toEqual([{ data: '{"outTradeNo":"TV001"}' }]);
    await tick(4000);
    expect(polls()).toBe(5);
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(toasts).toEqual([]);
  });

  it("does not wait for earlier answers: with none answered, a request goes out every second", async () => {
    const held = heldAnswers();
    const { polls } = mount(held.reply);
    await tick(3000);
    expect(polls()).toBe(3);
    expect(held.pending).toHaveLength(3);
  });

  it("each code-0 answer shows one toast and one refresh, those under way after the stop included", async () => {
    const held = heldAnswers();
    const { polls, onOpenChange, view, setOpen } = mount(held.reply);
    await tick(3000);
    await act(async () => held.pending[1](paid));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(toasts).toEqual([["success", "支付成功,感谢您的支持"]]);
    expect(view.refreshes.count).toBe(1);
    setOpen(false);
    await tick(3000);
    expect(polls()).toBe(3);
    await act(async () => held.pending[2](paid));
    await act(async () => held.pending[0](unpaid));
    expect(toasts).toHaveLength(2);
    expect(view.refreshes.count).toBe(2);
  });

  it("the close button stops the requests and refreshes nothing", async () => {
    const { polls, onOpenChange, view, setOpen } = mount(paid);
    await tick(500);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    setOpen(false);
    await tick(5000);
    expect(polls()).toBe(0);
    expect(view.refreshes.count).toBe(0);
  });

  it("an order without a number polls with an empty record and does not stop by itself", async () => {
    const shell = installFakeShell({ check_order_status: unpaid });
    renderForMember(<PaymentDialog orderInfo={{}} payType="支付宝扫码" isOpen onOpenChange={() => {}} />);
    await tick(2000);
    expect(shell.argsOf("check_order_status")).toEqual([{ data: "{}" }, { data: "{}" }]);
    expect(screen.queryByAltText("支付二维码")).toBeNull();
  });
});
