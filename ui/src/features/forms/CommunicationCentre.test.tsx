import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { SiteConfig } from "@/state/siteConfig";
import { toasts } from "@/test/toastRecorder";
import { installFakeShell, storePlugin, type FakeReply } from "@/test/fakeShell";
import { CommunicationCentre } from "./CommunicationCentre";
import { RebuiltContent, renderPage } from "./testHost";
import { useCommunicationCentre } from "./useCommunicationCentre";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const NOON = 1765857600; // 2025-12-16 12:00:00 in the tests' time zone
const NOON_TEXT = "2025-12-16 12:00:00";
const sealed = (text: string) => Buffer.from("sealed:" + text, "utf8").toString("base64");
const envelope = (data: unknown, status = 200, msg = "获取成功") => JSON.stringify({ status, data, msg });
const ipAnswer = envelope({ ip: "1.2.3.4(浙江-杭州)", os: "linux" });

beforeEach(() => {
  SiteConfig.wish_notice = "许愿的游戏会在审核后尽快上架\n每位会员每天最多提交五条许愿\n请填写准确的游戏名称";
});
afterEach(() => {
  cleanup();
  toasts.length = 0;
});

function Page() {
  const centre = useCommunicationCentre();
  return (
    <RebuiltContent>
      <CommunicationCentre {...centre} />
    </RebuiltContent>
  );
}

async function show(replies: Record<string, FakeReply> = {}) {
  const shell = installFakeShell({
    ...storePlugin({ user: { token: sealed("tok-7") } }),
    get_user_ip: ipAnswer,
    submit_wish: envelope(null, 200, "许愿提交成功,感谢您的支持"),
    submit_suggest: envelope(null, 200, "建议提交成功,感谢您的反馈"),
    ...replies,
  });
  renderPage(<Page />);
  await settle();
  return shell;
}

const settle = () => act(async () => {});
const tab = (title: string) => act(async () => void fireEvent.click(screen.getByRole("tab", { name: title })));
const selectedTab = () => screen.getAllByRole("tab").find((t) => t.getAttribute("aria-selected") === "true")?.textContent;
const textbox = (name: RegExp) => screen.getByRole("textbox", { name });
const type = (name: RegExp, value: string) => fireEvent.change(textbox(name), { target: { value } });
const press = (name: string) => act(async () => void fireEvent.click(screen.getByRole("button", { name })));
const sent = (shell: Awaited<ReturnType<typeof show>>, command: string) =>
  shell.argsOf(command).map((args) => ({ token: args?.token, data: JSON.parse(String(args?.data)) }));
const notice = () =>
  Array.from(screen.getByText("许愿须知:").parentElement!.querySelectorAll("li"), (li) => [li.querySelector("[data-notice-bullet]") !== null, li.textContent]);
const tableRows = () =>
  within(screen.getByRole("grid", { name: "table" }))
    .getAllByRole("row")
    .slice(1)
    .map((row) => Array.from(row.querySelectorAll("td"), (td) => td.textContent));

describe("wish form", () => {
  it("offers the two wish types, 上架新游 first and chosen, and lists the notice one item per line", async () => {
    await show();
    const radios = screen.getAllByRole("radio");
    expect(radios.map((r) => [r.getAttribute("value"), r.closest("label")?.textContent, (r as HTMLInputElement).checked])).toEqual([
      ["1", "上架新游", true],
      ["2", "更新版本", false],
    ]);
    expect(notice()).toEqual([
      [true, "许愿的游戏会在审核后尽快上架"],
      [true, "每位会员每天最多提交五条许愿"],
      [true, "请填写准确的游戏名称"],
    ]);
  });

  it("an empty notice shows one bullet without text", async () => {
    SiteConfig.wish_notice = "";
    await show();
    expect(notice()).toEqual([[true, ""]]);
  });

  it.each([
    ["no game name", false, "", ""],
    ["a name of 31 characters", false, "名".repeat(31), ""],
    ["requirements of 151 characters", false, "名", "要".repeat(151)],
    ["a name of 30 and requirements of 150 characters", true, "名".repeat(30), "要".repeat(150)],
    ["a name and no requirements", true, "龙城霸业", ""],
  ])("%s: sent %s", async (_, ok, name, req) => {
    const shell = await show();
    type(/游戏名称/, name);
    type(/其他要求/, req);
    await press("提交许愿");
    expect(sent(shell, "submit_wish")).toEqual(ok ? [{ token: "tok-7", data: { type: "1", name, req } }] : []);
  });

  it.each([
    ["before", true],
    ["after", false],
  ])("the type chosen %s the texts keeps them all", async (_, typeFirst) => {
    const shell = await show();
    const chooseType = () => fireEvent.click(screen.getByRole("radio", { name: "更新版本" }));
    if (typeFirst) chooseType();
    type(/游戏名称/, "天剑奇缘");
    type(/其他要求/, "求新区");
    if (!typeFirst) chooseType();
    expect([textbox(/游戏名称/), textbox(/其他要求/)].map((f) => (f as HTMLInputElement).value)).toEqual(["天剑奇缘", "求新区"]);
    await press("提交许愿");
    expect(sent(shell, "submit_wish")).toEqual([{ token: "tok-7", data: { type: "2", name: "天剑奇缘", req: "求新区" } }]);
  });

  it("shows each limit's message as soon as a field is over it", async () => {
    await show();
    type(/游戏名称/, "名".repeat(31));
    type(/其他要求/, "要".repeat(151));
    expect(screen.getByText("输入的内容不能大于30个字.")).toBeTruthy();
    expect(screen.getByText("输入的内容不能大于150个字.")).toBeTruthy();
  });

  it("sends the chosen type, then refreshes, empties the form and stays on 游戏许愿, whatever the answer", async () => {
    for (const [reply, toast] of [
      [envelope(null, 200, "许愿提交成功,感谢您的支持"), ["success", "许愿提交成功,感谢您的支持"]],
      [envelope(null, 400, "请选择许愿类型"), ["error", "请选择许愿类型"]],
    ]) {
      const shell = await show({ submit_wish: reply });
      fireEvent.click(screen.getByRole("radio", { name: "更新版本" }));
      type(/游戏名称/, "天剑奇缘");
      type(/其他要求/, "求新区");
      await press("提交许愿");
      expect(sent(shell, "submit_wish")).toEqual([{ token: "tok-7", data: { type: "2", name: "天剑奇缘", req: "求新区" } }]);
      expect(toasts).toEqual([toast]);
      expect(screen.getByTestId("page-refresh").textContent).toBe("1");
      expect(selectedTab()).toBe("游戏许愿");
      expect([textbox(/游戏名称/), textbox(/其他要求/)].map((f) => (f as HTMLInputElement).value)).toEqual(["", ""]);
      expect((screen.getByRole("radio", { name: "上架新游" }) as HTMLInputElement).checked).toBe(true);
      cleanup();
      toasts.length = 0;
    }
  });
});

describe("suggestion form", () => {
  it.each([
    ["no QQ", false, "", "建议"],
    ["a QQ of 14 characters", false, "1".repeat(14), "建议"],
    ["no content", false, "28374651", ""],
    ["content of 301 characters", false, "28374651", "议".repeat(301)],
    ["a QQ of 13 and content of 300 characters", true, "1".repeat(13), "议".repeat(300)],
  ])("%s: sent %s", async (_, ok, qq, content) => {
    const shell = await show();
    await tab("游戏建议");
    type(/联系QQ/, qq);
    type(/建议内容/, content);
    await press("提交建议");
    expect(sent(shell, "submit_suggest")).toEqual(ok ? [{ token: "tok-7", data: { qq, content, ip: "1.2.3.4(浙江-杭州)" } }] : []);
  });

  it("sends the address from get_user_ip, returns to 游戏建议 emptied, and asks for the address again", async () => {
    const shell = await show();
    expect(shell.argsOf("get_user_ip")).toHaveLength(1);
    await tab("游戏建议");
    expect(screen.getByText(/不得发表不文明/).textContent).toBe("不得发表不文明、色情、暴力、反动、赌博、恐怖等内容，违者将受到封号处理。");
    type(/联系QQ/, "28374651");
    type(/建议内容/, "下载速度有时较慢");
    await press("提交建议");
    expect(toasts).toEqual([["success", "建议提交成功,感谢您的反馈"]]);
    expect(selectedTab()).toBe("游戏建议");
    expect([textbox(/联系QQ/), textbox(/建议内容/)].map((f) => (f as HTMLInputElement).value)).toEqual(["", ""]);
    expect(shell.argsOf("get_user_ip")).toHaveLength(2);
  });

  it("a tab chosen while the suggestion is under way gives way to 游戏建议 once it is answered", async () => {
    let finish: (text: string) => void = () => {};
    await show({ submit_suggest: () => new Promise<string>((resolve) => (finish = resolve)), get_user_data: envelope([]) });
    await tab("游戏建议");
    type(/联系QQ/, "28374651");
    type(/建议内容/, "建议");
    await press("提交建议");
    expect(screen.getByRole("button", { name: /提交中/ }).getAttribute("data-loading")).toBe("true");
    await tab("我的许愿");
    await act(async () => finish(envelope(null, 200, "建议提交成功,感谢您的反馈")));
    expect(selectedTab()).toBe("游戏建议");
  });

  it("without an address a suggestion still goes, with an empty ip, after the error toast", async () => {
    const shell = await show({ get_user_ip: envelope(null, 500, "网络请求失败") });
    expect(toasts).toEqual([["error", "获取系统信息失败,请稍后重试."]]);
    await tab("游戏建议");
    type(/联系QQ/, "28374651");
    type(/建议内容/, "建议");
    await press("提交建议");
    expect(sent(shell, "submit_suggest")).toEqual([{ token: "tok-7", data: { qq: "28374651", content: "建议", ip: "" } }]);
  });
});

describe("the member's wishes and suggestions", () => {
  const wishes = [
    { type: 1, name: "梦幻西游", req: "希望支持多开", time: NOON },
    { type: "2", name: "龙城霸业", req: "", time: 0 },
    { type: 7, name: "三国志", req: "", time: NOON },
  ];
  const suggestions = [
    { content: "希望增加\n夜间模式", addTime: NOON, req: "感谢建议，已安排在下个版本。", reqTime: NOON },
    { content: "下载速度有时较慢", addTime: NOON, req: "", reqTime: 0 },
  ];
  const lists = { get_user_data: ({ data }: { data: string }) => envelope(data === "wish" ? wishes : suggestions) };

  it("我的许愿 loads kind wish each time it is selected and shows the type chips and times", async () => {
    const shell = await show(lists);
    expect(shell.argsOf("get_user_data")).toEqual([]);
    await tab("我的许愿");
    expect(shell.argsOf("get_user_data")).toEqual([{ token: "tok-7", data: "wish" }]);
    const headers = screen.getAllByRole("columnheader").map((h) => h.textContent);
    expect(headers).toEqual(["许愿类型", "游戏名称", "其他要求", "许愿时间"]);
    expect(tableRows()).toEqual([
      ["上架新游", "梦幻西游", "希望支持多开", NOON_TEXT],
      ["更新版本", "龙城霸业", "", ""],
      ["7", "三国志", "", NOON_TEXT],
    ]);
    const chip = (text: string) => (screen.getByText(text).closest(".max-w-fit") as HTMLElement).style.backgroundColor;
    expect([chip("上架新游"), chip("更新版本")]).toEqual(["rgb(16, 142, 233)", "rgb(255, 85, 0)"]);
    await tab("游戏许愿");
    await tab("我的许愿");
    expect(shell.argsOf("get_user_data")).toHaveLength(2);
  });

  it.each([
    ["a refusal", envelope(null, 401, "登录状态已失效,请重新登录"), "登录状态已失效,请重新登录"],
    ["a success whose data is not a list", envelope("none"), "获取用户数据失败,请稍后重试."],
  ])("%s while loading a list gives its toast", async (_, reply, text) => {
    await show({ get_user_data: reply });
    await tab("我的建议");
    expect(toasts).toEqual([["error", text]]);
  });

  it("我的建议 lists the suggestions, and 查看详情 shows one with its reply or the empty state", async () => {
    await show(lists);
    await tab("我的建议");
    expect(screen.getAllByRole("columnheader").map((h) => h.textContent)).toEqual(["建议内容", "提交时间", "回复内容", "回复时间", "操作"]);
    expect(tableRows()).toEqual([
      ["希望增加\n夜间模式", NOON_TEXT, "感谢建议，已安排在下个版本。", NOON_TEXT, "查看详情"],
      ["下载速度有时较慢", NOON_TEXT, "", "", "查看详情"],
    ]);

    const details = () => within(screen.getByRole("dialog"));
    await act(async () => void fireEvent.click(screen.getAllByRole("button", { name: "查看详情" })[0]));
    expect(details().getByText("建议详情")).toBeTruthy();
    expect(details().getByText(/希望增加/).textContent).toBe("希望增加\n夜间模式");
    expect(details().getByText("感谢建议，已安排在下个版本。")).toBeTruthy();
    expect(
      details()
        .getAllByText(/^提交时间:/)
        .map((p) => p.textContent),
    ).toEqual([`提交时间: ${NOON_TEXT}`, `提交时间: ${NOON_TEXT}`]);
    await act(async () => void fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" }));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 400)));
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(async () => void fireEvent.click(screen.getAllByRole("button", { name: "查看详情" })[1]));
    expect(details().getByText("暂无数据")).toBeTruthy();
    expect(
      details()
        .getAllByText(/^提交时间:/)
        .map((p) => p.textContent),
    ).toEqual([`提交时间: ${NOON_TEXT}`, "提交时间: "]);
  });
});
