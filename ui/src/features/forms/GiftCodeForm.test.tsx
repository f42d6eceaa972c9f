import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { toasts } from "@/test/toastRecorder";
import { installFakeShell, storePlugin, type FakeReply } from "@/test/fakeShell";
import { GiftCodeForm } from "./GiftCodeForm";
import { RebuiltContent, renderPage } from "./testHost";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

afterEach(() => {
  cleanup();
  toasts.length = 0;
});

const sealed = (text: string) => Buffer.from("sealed:" + text, "utf8").toString("base64");
const answer = (status: number, msg: string) => JSON.stringify({ status, data: null, msg });

async function show(reply: FakeReply) {
  const shell = installFakeShell({ ...storePlugin({ user: { token: sealed("tok-9") } }), submit_gift_code: reply });
  renderPage(
    <RebuiltContent>
      <GiftCodeForm />
    </RebuiltContent>,
  );
  await act(async () => {});
  return shell;
}

const field = () => screen.getByRole("textbox", { name: /兑换福利/ });
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const submit = () => act(async () => void fireEvent.click(screen.getByRole("button", { name: "立即兑换" })));
const refreshes = () => Number(screen.getByTestId("page-refresh").textContent);

describe("GiftCodeForm", () => {
  it.each([
    ["a blank code", false, ""],
    ["a code of 31 characters", false, "A".repeat(31)],
    ["a code of exactly 30 characters", true, "B".repeat(30)],
  ])("%s: sent %s", async (_, sent, code) => {
    const shell = await show(answer(200, "兑换成功"));
    type(code);
    expect(screen.queryByText("输入的内容不能大于30个字.") !== null).toBe(code.length > 30);
    await submit();
    expect(shell.argsOf("submit_gift_code")).toEqual(sent ? [{ token: "tok-9", data: JSON.stringify({ code }) }] : []);
  });

  it.each([
    ["a first redemption", answer(200, "兑换成功,获得 福利金 +88"), ["success", "兑换成功,获得 福利金 +88"]],
    ["a code used once already", answer(400, "兑换码已被使用"), ["error", "兑换码已被使用"]],
  ])("%s: the service's msg, then the field emptied and the page refreshed", async (_, reply, toast) => {
    await show(reply);
    type("LUDORA2026");
    await submit();
    expect(toasts).toEqual([toast]);
    expect(field()).toHaveProperty("value", "");
    expect(refreshes()).toBe(1);
    expect(screen.getByRole("button", { name: "立即兑换" }).getAttribute("data-loading")).toBeNull();
  });

  it("reads 兑换中... and is busy while the answer is awaited, and takes no second press", async () => {
    let finish: (text: string) => void = () => {};
    const shell = await show(() => new Promise<string>((resolve) => (finish = resolve)));
    type("LUDORA2026");
    await submit();
    const busy = screen.getByRole("button", { name: /兑换中/ });
    expect(busy.getAttribute("data-loading")).toBe("true");
    await act(async () => void fireEvent.click(busy));
    expect(shell.argsOf("submit_gift_code")).toHaveLength(1);
    await act(async () => finish(answer(200, "兑换成功")));
    expect(screen.getByRole("button", { name: "立即兑换" })).toBeTruthy();
  });
});
