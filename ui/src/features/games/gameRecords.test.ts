import { describe, expect, it } from "vitest";
import { detailsRecord, gameTags, giftCode, listedGames, readCarouselEntry, readGame, recentGames, searchGames, tabGames, type GameRecord } from "./gameRecords";

const huge = "传".repeat(300_000);

describe("reading a game of the service", () => {
  // Each wrong value in every drawn field: texts become empty, codes 0, pictures a list.
  it.each([
    ["an object", { zh: "x" }, "", 0],
    ["a list", ["x"], "", 0],
    ["null", null, "", 0],
    ["a huge text", huge, huge, huge],
    ["a number", 7, "7", 7],
  ])("%s in every field", (_name, value, text, code) => {
    const fields = ["name", "yxms", "gameclass_id", "thumbnail", "tag_r_img", "bs", "content", "downs", "down", "web", "hot", "showtime", "otime", "show_r_tag"];
    const game = readGame({ gamelist_id: 101, isad: 1, cdkey: value, imgs: value, ...Object.fromEntries(fields.map((f) => [f, value])), payChan: value })!;
    expect(game).toMatchObject({ gamelist_id: 101, isad: 1, name: text, yxms: text, gameclass_id: text, thumbnail: text, content: text, downs: text });
    expect(game).toMatchObject({ hot: code, showtime: code, otime: code, show_r_tag: code });
    // A gift code is a text or nothing; the pictures are always a list.
    expect(game.cdkey).toBe(typeof value === "string" ? value : "");
    expect(game.imgs).toEqual([]);
    // What the pages do not draw passes as it came.
    expect(game.payChan).toBe(value);
  });

  it("pictures: records kept with text fields, other elements left out", () => {
    expect(readGame({ gamelist_id: 1, imgs: [{ url: "/a.svg", name: 3 }, null, "b", { url: {} }] })!.imgs).toEqual([
      { url: "/a.svg", name: "3" },
      { url: "", name: "" },
    ]);
  });

  it.each([null, 5, "game", [{ gamelist_id: 1 }], true])("no game for %j", (value) => {
    expect(readGame(value)).toBeNull();
  });

  it("a hostile list lists only its records, each drawn field of its type", () => {
    const list = listedGames([null, 42, "x", [1], { gamelist_id: 1, isad: 1, name: { a: 1 }, thumbnail: ["/c.svg"] }, { gamelist_id: 2, isad: "1" }], "http://b");
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ gamelist_id: 1, name: "", thumbnail: "" });
  });

  it.each([
    [
      "sane",
      { gamelist_id: 3, name: "龙城", yxms: "复古", gameclass_id: "传奇", img: "/s.svg" },
      { gamelist_id: 3, name: "龙城", yxms: "复古", gameclass_id: "传奇", img: "http://b/s.svg" },
    ],
    [
      "every field wrong",
      { gamelist_id: { id: 3 }, name: ["龙城"], yxms: null, gameclass_id: { t: 1 }, img: 12 },
      { gamelist_id: 0, name: "", yxms: "", gameclass_id: "", img: "http://b12" },
    ],
    ["a huge name", { gamelist_id: 3, name: huge }, { gamelist_id: 3, name: huge, yxms: "", gameclass_id: "", img: "http://b" }],
  ])("a carousel entry, %s", (_name, value, expected) => {
    expect(readCarouselEntry(value, "http://b")).toEqual(expected);
  });

  it.each([null, 1, "slide", []])("no carousel entry for %j", (value) => {
    expect(readCarouselEntry(value, "http://b")).toBeNull();
  });
});

const game = (id: number, fields: Partial<GameRecord> = {}): GameRecord => ({ gamelist_id: id, name: `游戏${id}`, yxms: "", isad: 1, ...fields });

describe("the home page's full list", () => {
  it.each([
    ["the number 1", 1, true],
    ["the text 1", "1", false],
    ["0", 0, false],
    ["missing", undefined, false],
    ["true", true, false],
  ])("isad %s listed: %s", (_name, isad, listed) => {
    expect(listedGames([game(1, { isad: isad as number })], "http://b").length).toBe(listed ? 1 : 0);
  });

  it("keeps the service's order and prefixes covers, an empty cover stays empty", () => {
    const list = listedGames([game(3, { thumbnail: "/c3.svg" }), game(1, { isad: "1" }), game(2, { thumbnail: "" })], "http://b:1");
    expect(list.map((g) => [g.gamelist_id, g.thumbnail])).toEqual([
      [3, "http://b:1/c3.svg"],
      [2, ""],
    ]);
  });

  it("throws for data that is not a list", () => {
    expect(() => listedGames({ a: 1 }, "")).toThrow();
  });
});

describe("search", () => {
  const list = [
    game(1, { name: "龙城霸业", yxms: "经典复古传奇" }),
    game(2, { name: "Star Fleet", yxms: "科幻 星际" }),
    game(3, { name: "天剑奇缘", yxms: "唯美仙侠" }),
    game(4, { name: "星海远征", yxms: undefined }),
  ];
  it.each([
    ["an empty text: the whole list", "", [1, 2, 3, 4]],
    ["spaces only: the whole list", "   ", [1, 2, 3, 4]],
    ["a part of a name", "霸业", [1]],
    ["a part of a description", "仙侠", [3]],
    ["name or description", "星", [2, 4]],
    ["case does not matter", "sTAR", [2]],
    ["a leading space is kept", " 星际", [2]],
    ["a leading space that no text holds", " 霸业", []],
    ["no match", "不存在的游戏", []],
  ])("%s", (_name, text, ids) => {
    expect(searchGames(list, text).map((g) => g.gamelist_id)).toEqual(ids);
  });
});

describe("tabs", () => {
  const list = [game(1, { hot: 1 }), game(2, { hot: "1" }), game(3, { hot: 0 }), game(4), game(5, { hot: 1 })];
  it.each([
    ["allGame", list, [1, 2, 3, 4, 5]],
    ["top", list, [1, 2, 5]],
    ["new", list, [1, 2, 3, 4]],
    ["new", list.slice(0, 3), [1, 2, 3]],
    ["top", [], []],
  ] as const)("%s over %#", (tab, games, ids) => {
    expect(tabGames([...games], tab).map((g) => g.gamelist_id)).toEqual(ids);
  });
});

describe("installed games", () => {
  const list = [game(1, { name: "龙城" }), game(2, { name: "天剑" }), game(3, { name: "龙城" }), game(4, { name: "Demo" })];
  it.each([
    ["exact names, in the list's order, twins both", ["天剑", "龙城"], [1, 2, 3]],
    ["case counts", ["demo"], []],
    ["names not listed are dropped", ["别的游戏", "Demo"], [4]],
    ["no answer", null, []],
  ])("%s", (_name, names, ids) => {
    expect(recentGames(list, names).map((g) => g.gamelist_id)).toEqual(ids);
  });
});

describe("the details record", () => {
  it.each([
    ["no pictures: the cover", undefined, [{ url: "/c.svg", name: "/c.svg" }]],
    ["an empty list: the cover", [], [{ url: "/c.svg", name: "/c.svg" }]],
    ["pictures kept", [{ url: "/s1.svg", name: "一" }], [{ url: "/s1.svg", name: "一" }]],
    ["a picture without url gets an empty one", [{ name: "二" }], [{ name: "二", url: "" }]],
  ])("imgs, %s", (_name, imgs, expected) => {
    expect(detailsRecord(game(1, { thumbnail: "/c.svg", imgs: imgs as GameRecord["imgs"] })).imgs).toEqual(expected);
  });

  it.each([
    ["a code", "LCBY2026", "LCBY2026"],
    ["spaces only", "   ", ""],
    ["empty", "", ""],
    ["not a text", 123, ""],
  ])("cdkey, %s", (_name, cdkey, expected) => {
    expect(detailsRecord(game(1, { cdkey: cdkey as string })).cdkey).toBe(expected);
    expect(giftCode(cdkey)).toBe(expected);
  });
});

it.each([
  ["传奇, 复古 ,PK", ["传奇", "复古", "PK"]],
  ["", []],
  [undefined, []],
])("tags of %s", (text, tags) => {
  expect(gameTags(text)).toEqual(tags);
});
