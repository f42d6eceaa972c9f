import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, within, waitFor } from "@testing-library/react";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { RechargeExchangeDialog } from "./RechargeExchangeDialog";
import type { ExchangeGame } from "./exchangeRules";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const sealed = Buffer.from("sealed:tok-1", "utf8").toString("base64");
const game = (id: number, extra: Partial<ExchangeGame> = {}): ExchangeGame => ({
  gamelist_id: id,
  name: `游戏${id}`,
  yxms: "描述",
  payChan: [{ id: `${id}01`, name: "官方充值通道" }],
  h1name: "元宝",
  htype: 2,
  h2name: "绑定元宝",
  zftype: "1,7,3",
  gamezftype: [
    { type: "1", name: "苍穹币" },
    { type: "3", name: "会员币" },
  ],
  ...extra,
});
const envelope = (data: unknown, msg = "充值成功", status = 200) => JSON.stringify({ status, data, msg });
const settle = () => act(async () => new Promise((r) => setTimeout(r, 30)));

function mount(model: 1 | 2, games: ExchangeGame[], replies: Record<string, unknown> = {}) {
  const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), ex_game_recharge: envelope(null), ...replies });
  const onOpenChange = vi.fn();
  const view = renderForMember(<RechargeExchangeDialog model={model} games={games} isOpen onOpenChange={onOpenChange} />, {
    member: { bal: "1280", integral: "360" },
  });
  return { shell, onOpenChange, view };
}

const form = () => document.getElementById("exchange-form") as HTMLFormElement;
const option = (name: string | RegExp) => within(form()).getByRole("radio", { name });
const radios = (group: string) => within(screen.getByRole("radiogroup", { name: group })).queryAllByRole("radio");
const amountInput = () => screen.getByPlaceholderText("请输入充值金额") as HTMLInputElement;
const typeAccount = (value: string) => fireEvent.change(screen.getByPlaceholderText("请输入您的游戏账号"), { target: { value } });
/** Opens the select labelled `label` and presses the option `name` in its list. */
const choose = async (label: string, name: string) => {
  const trigger = [...form().querySelectorAll<HTMLButtonElement>("button[data-slot=trigger]")].find((t) =>
    t.closest("[data-slot=base]")?.querySelector("[data-slot=label]")?.textContent?.startsWith(label),
  );
  // The arrow key opens the list, as for a person at the keyboard.
  fireEvent.keyDown(trigger!, { key: "ArrowDown" });
  await act(async () => {});
  // The list lies outside the modal, which hides the rest of the page from the accessibility tree.
  // The newest list: one closed just before may still be leaving.
  const list = (await screen.findAllByRole("listbox", { hidden: true })).at(-1)!;
  fireEvent.click(within(list).getByRole("option", { name: new RegExp(name), hidden: true }));
  await act(async () => {});
};
const chooseChannel = (name: string) => choose("充值通道", name);
const submit = async () => {
  fireEvent.submit(form());
  await settle();
};
const sentRecords = (shell: ReturnType<typeof installFakeShell>) => shell.argsOf("ex_game_recharge").map((a) => a!.data as string);

beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

describe("RechargeExchangeDialog, model 1", () => {
  it("offers the payment types of zftype 1,7,3 as 1 and 3 with the member's balances, and both currencies for htype 2", () => {
    mount(1, [game(101)]);
    expect(radios("支付方式").map((r) => r.getAttribute("value"))).toEqual(["1", "3"]);
    expect(screen.getByText("可用：1280")).toBeTruthy();
    expect(screen.getByText("可用：360")).toBeTruthy();
    expect(radios("充值货币").map((r) => r.getAttribute("value"))).toEqual(["1", "2"]);
    expect((option("元宝") as HTMLInputElement).checked).toBe(true);
  });

  it("a game with htype 1 and zftype '1, 3' offers one currency and one payment type", () => {
    mount(1, [game(102, { htype: 1, zftype: "1, 3" })]);
    expect(radios("充值货币").map((r) => r.getAttribute("value"))).toEqual(["1"]);
    expect(radios("支付方式").map((r) => r.getAttribute("value"))).toEqual(["1"]);
  });

  it("the preset 500 fills the amount; a typed 450 leaves no preset chosen; the payment line follows", () => {
    mount(1, [game(101)]);
    expect(screen.getByTestId("payment-line").textContent).toBe("：0");
    fireEvent.click(option("500元"));
    expect(amountInput().value).toBe("500");
    fireEvent.click(option(/苍穹币/));
    expect(screen.getByTestId("payment-line").textContent).toBe("苍穹币：500");
    fireEvent.change(amountInput(), { target: { value: "450" } });
    expect(radios("选择金额").filter((r) => (r as HTMLInputElement).checked)).toEqual([]);
    expect(screen.getByTestId("payment-line").textContent).toBe("苍穹币：450");
  });

  it("sends the token and the record, keys in order, the untouched amount as the number 0; then refreshes and closes", async () => {
    const { shell, onOpenChange, view } = mount(1, [game(101)]);
    await chooseChannel("官方充值通道");
    typeAccount("yx8888");
    fireEvent.click(option(/会员币/));
    await submit();
    expect(shell.argsOf("ex_game_recharge")).toEqual([
      { token: "tok-1", data: '{"gid":101,"payChan":"10101","hbtype":"1","type":"3","account":"yx8888","h1amount":0,"h2amount":"0","h1zs":0,"typeName":""}' },
    ]);
    expect(toasts).toEqual([["success", "充值成功"]]);
    expect(view.refreshes.count).toBe(1);
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });

  it("an account error stops the submission; the service's refusal keeps the entries", async () => {
    const { shell } = mount(1, [game(101)], { ex_game_recharge: envelope(null, "苍穹币余额不足", 400) });
    await chooseChannel("官方充值通道");
    fireEvent.click(option(/苍穹币/));
    typeAccount("中文账号");
    expect(screen.getByText("账号不能包含汉字")).toBeTruthy();
    await submit();
    expect(sentRecords(shell)).toEqual([]);
    typeAccount("yx8888");
    await submit();
    expect(toasts).toEqual([["error", "苍穹币余额不足"]]);
    expect((screen.getByPlaceholderText("请输入您的游戏账号") as HTMLInputElement).value).toBe("yx8888");
  });

  // The submit button, so that the form's own validation runs first, as in the web view.
  const pressSubmit = async () => {
    fireEvent.click(screen.getByRole("button", { name: "立即充值" }));
    await settle();
  };
  const accountField = () => screen.getByPlaceholderText("请输入您的游戏账号") as HTMLInputElement;

  it("an untouched empty account holds the submission back and shows the web view's own message under it", async () => {
    const { shell } = mount(1, [game(101)]);
    await chooseChannel("官方充值通道");
    fireEvent.click(option(/苍穹币/));
    await pressSubmit();
    expect(sentRecords(shell)).toEqual([]);
    expect(accountField().getAttribute("aria-invalid")).toBe("true");
    const message = accountField().validationMessage;
    expect(message).not.toBe("");
    expect(within(accountField().closest("[data-slot=base]") as HTMLElement).getByText(message)).toBeTruthy();
    // Filled in, the message goes and the form is sent.
    typeAccount("yx8888");
    await pressSubmit();
    expect(sentRecords(shell)).toHaveLength(1);
  });

  it("重置 takes away the blinking text of a payment type left unchosen", async () => {
    const { shell } = mount(1, [game(101)]);
    await chooseChannel("官方充值通道");
    typeAccount("yx8888");
    await pressSubmit();
    expect(sentRecords(shell)).toEqual([]);
    expect(screen.getByText("请选择使用支付的货币.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "重置" }));
    await settle();
    expect(screen.queryByText("请选择使用支付的货币.")).toBeNull();
    expect(accountField().getAttribute("aria-invalid")).toBeNull();
  });

  it("重置 and closing clear the entries but keep the given game's id", async () => {
    const { shell, view, onOpenChange } = mount(1, [game(101)]);
    const given = [game(101)];
    view.rerender(<RechargeExchangeDialog model={1} games={given} isOpen onOpenChange={onOpenChange} />);
    typeAccount("yx8888");
    fireEvent.click(screen.getByRole("button", { name: "重置" }));
    expect((screen.getByPlaceholderText("请输入您的游戏账号") as HTMLInputElement).value).toBe("");
    typeAccount("abc");
    fireEvent.keyDown(screen.getByPlaceholderText("请输入您的游戏账号"), { key: "Escape" });
    await settle();
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect((screen.getByPlaceholderText("请输入您的游戏账号") as HTMLInputElement).value).toBe("");
    await chooseChannel("官方充值通道");
    typeAccount("abcd");
    fireEvent.click(option(/苍穹币/));
    await submit();
    expect(JSON.parse(sentRecords(shell)[0]).gid).toBe(101);
  });
});

describe("RechargeExchangeDialog, model 2", () => {
  const list = [game(101), game(102)];

  it("before a game is chosen offers no currency nor payment options, and the required selector stops the submission", async () => {
    const { shell } = mount(2, list);
    expect(screen.queryByRole("radiogroup", { name: "充值货币" })).toBeNull();
    expect(screen.queryByRole("radiogroup", { name: "支付方式" })).toBeNull();
    typeAccount("yx8888");
    fireEvent.change(amountInput(), { target: { value: "100" } });
    expect(form().checkValidity()).toBe(false);
    expect(sentRecords(shell)).toEqual([]);
  });

  const submitButton = () => screen.getByRole("button", { name: "立即充值" }) as HTMLButtonElement;
  // The channels offered, as the channel select's own list holds them.
  const channels = () => [...(form().querySelectorAll("select")[1] as HTMLSelectElement).options].map((o) => o.textContent).filter(Boolean);

  it("choosing a game loads its details; 重置 clears the choice and with it everything of that game", async () => {
    const { shell } = mount(2, list, { get_game_detail: ({ id }: { id: string }) => envelope(game(Number(id), { zftype: "2" }), "获取成功") });
    const selector = () => form().querySelectorAll("select")[0] as HTMLSelectElement;
    expect(submitButton().disabled).toBe(true);
    await choose("充值游戏", "游戏102");
    await settle();
    expect(shell.argsOf("get_game_detail")).toEqual([{ id: "102" }]);
    expect(radios("支付方式").map((r) => r.getAttribute("value"))).toEqual(["2"]);
    expect(submitButton().disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "重置" }));
    expect(selector().value).toBe("");
    expect(screen.queryByRole("radiogroup", { name: "支付方式" })).toBeNull();
    expect(channels()).toEqual([]);
    expect(submitButton().disabled).toBe(true);
    typeAccount("abcd");
    await submit();
    expect(sentRecords(shell)).toEqual([]);
  });

  // The details of each game in turn: the first answers, the second fails, the third answers.
  const detailsInTurn =
    (...answers: string[]) =>
    () =>
      answers.shift();

  it.each([
    ["refused", envelope(null, "游戏不存在", 404), "游戏不存在"],
    ["unreadable", "not json", undefined],
  ])("a %s game detail clears what the game before offered and holds the submission until a game's details are in", async (_, failure, toastText) => {
    const { shell } = mount(2, list, { get_game_detail: detailsInTurn(envelope(game(101), "获取成功"), failure, envelope(game(102), "获取成功")) });
    await choose("充值游戏", "游戏101");
    await settle();
    expect(channels()).toEqual(["官方充值通道"]);
    await chooseChannel("官方充值通道");
    fireEvent.click(option(/苍穹币/));
    toasts.length = 0;
    await choose("充值游戏", "游戏102");
    await settle();
    if (toastText) expect(toasts).toEqual([["error", toastText]]);
    expect(toasts).toHaveLength(1);
    expect((form().querySelectorAll("select")[0] as HTMLSelectElement).value).toBe("");
    expect(screen.queryByRole("radiogroup", { name: "支付方式" })).toBeNull();
    expect(screen.queryByRole("radiogroup", { name: "充值货币" })).toBeNull();
    expect(channels()).toEqual([]);
    expect(screen.getByTestId("payment-line").textContent).toBe("：0");
    expect(submitButton().disabled).toBe(true);
    typeAccount("abcd");
    await submit();
    expect(sentRecords(shell)).toEqual([]);

    await choose("充值游戏", "游戏102");
    await settle();
    await chooseChannel("官方充值通道");
    typeAccount("abcd");
    fireEvent.click(option(/苍穹币/));
    expect(submitButton().disabled).toBe(false);
    await submit();
    expect(sentRecords(shell).map((t) => JSON.parse(t).gid)).toEqual([102]);
  });

  it("offers nothing of the game before while the chosen game's details are under way", async () => {
    let answer: (text: string) => void = () => {};
    mount(2, list, {
      get_game_detail: ({ id }: { id: string }) => (id === "101" ? envelope(game(101), "获取成功") : new Promise<string>((resolve) => (answer = resolve))),
    });
    await choose("充值游戏", "游戏101");
    await settle();
    expect(radios("支付方式")).toHaveLength(2);
    await choose("充值游戏", "游戏102");
    expect(screen.queryByRole("radiogroup", { name: "支付方式" })).toBeNull();
    expect(submitButton().disabled).toBe(true);
    answer(envelope(game(102, { zftype: "3" }), "获取成功"));
    await settle();
    expect(radios("支付方式").map((r) => r.getAttribute("value"))).toEqual(["3"]);
    expect(submitButton().disabled).toBe(false);
  });
});
