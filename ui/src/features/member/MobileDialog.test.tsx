import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { MobileDialog } from "./MobileDialog";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const sent = (key: string) => JSON.stringify({ status: 200, key, msg: "验证码已发送" });

function mount(model = 0, replies: Record<string, unknown> = {}) {
  const shell = installFakeShell({ get_verify_code: sent("ticket-1"), bind_mobile: JSON.stringify({ status: 200, data: null, msg: "手机号绑定成功" }), ...replies });
  const onOpenChange = vi.fn();
  const view = renderForMember(<MobileDialog model={model} isOpen onOpenChange={onOpenChange} />);
  const reopen = (isOpen: boolean) => view.rerender(<MobileDialog model={model} isOpen={isOpen} onOpenChange={onOpenChange} />);
  return { shell, view, onOpenChange, reopen };
}

const type = (placeholder: string, value: string) => fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });
const press = async (name: string | RegExp) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await act(async () => {});
};
const tick = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  toasts.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("MobileDialog", () => {
  it.each([
    ["eleven digits", "13812345678", true],
    ["behind +86", "+8613812345678", true],
    ["behind 0086", "008613812345678", true],
    ["second digit 2", "12812345678", false],
    ["second digit 0", "10812345678", false],
    ["with a space", "138 12345678", false],
    ["with a hyphen", "138-12345678", false],
    ["ten digits", "1381234567", false],
  ])("a number %s %s asks for a code", async (_, mobile, valid) => {
    const { shell } = mount();
    type("请输入手机号码.", mobile);
    await press("获取验证码");
    expect(shell.argsOf("get_verify_code")).toEqual(valid ? [{ mobile }] : []);
    expect(toasts.at(-1)).toEqual(valid ? ["success", "验证码已发送"] : ["error", "手机号格式错误,请输入有效的手机号码!"]);
  });

  it("counts 60 seconds down to 1 after a code was sent, keeps counting through a reopening, then offers a new code", async () => {
    vi.useFakeTimers();
    const { reopen } = mount();
    type("请输入手机号码.", "13812345678");
    await press("获取验证码");
    expect(screen.getByRole("button", { name: "60秒后重发" }).hasAttribute("disabled")).toBe(true);
    await tick(1000);
    expect(screen.getByRole("button", { name: "59秒后重发" })).toBeTruthy();
    reopen(false);
    await tick(10_000);
    reopen(true);
    await tick(0);
    expect(screen.getByRole("button", { name: "49秒后重发" })).toBeTruthy();
    await tick(48_000);
    expect(screen.getByRole("button", { name: "1秒后重发" })).toBeTruthy();
    await tick(1000);
    expect(screen.getByRole("button", { name: "获取验证码" }).hasAttribute("disabled")).toBe(false);
  });

  it("a failed code request starts no countdown", async () => {
    mount(0, { get_verify_code: JSON.stringify({ status: 400, key: "", msg: "发送过于频繁" }) });
    type("请输入手机号码.", "13812345678");
    await press("获取验证码");
    expect(toasts).toEqual([["error", "发送过于频繁"]]);
    expect(screen.getByRole("button", { name: "获取验证码" })).toBeTruthy();
  });

  it.each([
    [0, "绑定手机号"],
    [1, "更改手机号"],
  ])("model %i sends its record, keys in order, with the code's ticket, then closes and refreshes", async (model, title) => {
    const { shell, onOpenChange, view } = mount(model);
    expect(screen.getByText(title)).toBeTruthy();
    type("请输入手机号码.", "13912345678");
    await press("获取验证码");
    type("请输入手机验证码.", "042517");
    await press("提交绑定");
    expect(shell.argsOf("bind_mobile")).toEqual([
      { data: `{"infostatus":${model},"memberlist_id":10086,"mobile":"13912345678","verify":"042517","verify_id":"ticket-1"}` },
    ]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(view.refreshes.count).toBe(1);
    expect(toasts.at(-1)).toEqual(["success", "手机号绑定成功"]);
  });

  it("sends nothing before a code was requested, nor for a member id 0, and shows the service's refusal", async () => {
    const { shell } = mount(0, { bind_mobile: JSON.stringify({ status: 400, data: null, msg: "验证码错误或已失效" }) });
    type("请输入手机验证码.", "123456");
    await press("提交绑定");
    expect(toasts.at(-1)).toEqual(["error", "请先获取手机短信验证码.!"]);
    expect(shell.argsOf("bind_mobile")).toEqual([]);
    type("请输入手机号码.", "13912345678");
    await press("获取验证码");
    await press("提交绑定");
    expect(toasts.at(-1)).toEqual(["error", "验证码错误或已失效"]);
    cleanup();
    toasts.length = 0;
    installFakeShell({});
    renderForMember(<MobileDialog model={0} isOpen onOpenChange={() => {}} />, { member: { memberlist_id: 0 } });
    await press("提交绑定");
    expect(toasts).toEqual([["error", "会员信息获取失败,请点击 左上角 刷新图标刷新登录信息.!"]]);
  });
});
