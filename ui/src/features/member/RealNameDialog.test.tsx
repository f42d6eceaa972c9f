import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { RealNameDialog } from "./RealNameDialog";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const ok = JSON.stringify({ status: 200, data: null, msg: "实名认证成功" });
const valid = { name: "李·白", id: "33010619900101123x", qq: "12345" };

async function openForm(reply: unknown = ok) {
  const shell = installFakeShell({ real_name_auth: reply });
  const onOpenChange = vi.fn();
  const view = renderForMember(<RealNameDialog isOpen onOpenChange={onOpenChange} />);
  expect(screen.getByText("实名提示")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "去认证" }));
  await act(async () => new Promise((r) => setTimeout(r, 5)));
  await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  return { shell, onOpenChange, view };
}

async function fillAndSubmit({ name, id, qq }: { name: string; id: string; qq: string }) {
  fireEvent.change(screen.getByPlaceholderText("请输入真实姓名."), { target: { value: name } });
  fireEvent.change(screen.getByPlaceholderText("请输入身份证号."), { target: { value: id } });
  fireEvent.change(screen.getByLabelText("联系QQ"), { target: { value: qq } });
  fireEvent.click(screen.getByRole("button", { name: "提交认证" }));
  await act(async () => {});
}

beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

describe("RealNameDialog", () => {
  it("sends the record with its keys in order after the notice, then reports itself closed and refreshes", async () => {
    const { shell, onOpenChange, view } = await openForm();
    onOpenChange.mockClear();
    await fillAndSubmit(valid);
    expect(shell.argsOf("real_name_auth")).toEqual([{ data: '{"memberlist_id":10086,"real_name":"李·白","sfnum":"33010619900101123x","qq":"12345"}' }]);
    expect(toasts).toEqual([["success", "实名认证成功"]]);
    await act(async () => new Promise((r) => setTimeout(r, 5)));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(view.refreshes.count).toBe(1);
  });

  const nameError = "真实姓名必须为汉字且不少于2位";
  const idError = "身份证输入错误,请输入18位正确身份证号码";
  const qqError = "QQ号输入错误,请输入正确QQ号";
  it.each([
    ["one ideograph", { name: "李" }, nameError],
    ["Latin letters", { name: "Li Bai" }, nameError],
    ["an ideograph and a space", { name: "李 白" }, nameError],
    ["month 13", { id: "330106199013011234" }, idError],
    ["day 32", { id: "330106199001321234" }, idError],
    ["17 characters", { id: "33010619900101123" }, idError],
    ["19 characters", { id: "3301061990010112345" }, idError],
    ["a QQ number beginning with 0", { qq: "01234" }, qqError],
    ["a QQ number of 4 digits", { qq: "1234" }, qqError],
    ["a QQ number of 12 digits", { qq: "123456789012" }, qqError],
    ["every field wrong: the name is told first", { name: "x", id: "1", qq: "0" }, nameError],
  ])("refuses %s and sends nothing", async (_, change, error) => {
    const { shell } = await openForm();
    await fillAndSubmit({ ...valid, ...change });
    expect(toasts).toEqual([["error", error]]);
    expect(shell.argsOf("real_name_auth")).toEqual([]);
  });

  it.each([
    ["upper-case X", "33010619900101123X"],
    ["day 31 of any month", "330106199002311234"],
    ["a year of the 1800s", "330106189001011234"],
  ])("takes an ID number with %s", async (_, id) => {
    const { shell } = await openForm();
    await fillAndSubmit({ ...valid, id });
    expect(shell.argsOf("real_name_auth")).toHaveLength(1);
  });

  it("shows the service's refusal and keeps the form open", async () => {
    await openForm(JSON.stringify({ status: 400, data: null, msg: "已完成实名认证,无需重复提交" }));
    await fillAndSubmit(valid);
    expect(toasts).toEqual([["error", "已完成实名认证,无需重复提交"]]);
    expect(screen.getByText("防沉迷认证")).toBeTruthy();
  });
});
