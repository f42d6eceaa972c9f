// The service's game objects and the rules by which lists of them are built, filtered and
// prepared for the pages.

import { isObject, readCode, readList, readText } from "@/lib/types";

interface GamePicture {
  url: string;
  name: string;
}

/** A game as the service sends it; the interface changes only the picture paths. */
export interface GameRecord {
  gamelist_id: number | string;
  name?: string;
  yxms?: string;
  gameclass_id?: string;
  thumbnail?: string;
  imgs?: GamePicture[];
  isad?: number | string;
  hot?: number | string;
  showtime?: number | string;
  otime?: number | string;
  show_r_tag?: number | string;
  tag_r_img?: string;
  cdkey?: string;
  bs?: string;
  content?: string;
  downs?: string;
  down?: string;
  web?: string;
  [field: string]: unknown;
}

export type GameTab = "allGame" | "top" | "new";

export const gameTabs: { key: GameTab; title: string }[] = [
  { key: "allGame", title: "全部游戏" },
  { key: "top", title: "推荐游戏" },
  { key: "new", title: "最新上架" },
];

const gameTexts = ["name", "yxms", "gameclass_id", "thumbnail", "tag_r_img", "bs", "content", "downs", "down", "web"] as const;
const gameCodes = ["gamelist_id", "isad", "hot", "showtime", "otime", "show_r_tag"] as const;

function readPicture(value: unknown): GamePicture | null {
  return isObject(value) ? { url: readText(value.url), name: readText(value.name) } : null;
}

/**
 * A game of a service answer with every field the pages draw of its type; the other fields pass
 * unchanged. None for an answer that is no object.
 */
export function readGame(value: unknown): GameRecord | null {
  if (!isObject(value)) return null;
  const game: GameRecord = { ...value, gamelist_id: readCode(value.gamelist_id) };
  for (const field of gameTexts) game[field] = readText(value[field]);
  for (const field of gameCodes) game[field] = readCode(value[field]);
  // A gift code is a text or none; a number is not one.
  game.cdkey = typeof value.cdkey === "string" ? value.cdkey : "";
  if ("imgs" in value) game.imgs = readList(value.imgs, readPicture);
  return game;
}

/** One featured game of the home page's slideshow; `img` is a full address once the page has it. */
export interface CarouselEntry {
  gamelist_id: number | string;
  name?: string;
  yxms?: string;
  gameclass_id?: string;
  img?: string;
}

/** A slideshow entry of a `get_carousel_list` answer, its picture path made an address. */
export function readCarouselEntry(value: unknown, baseUrl: string): CarouselEntry | null {
  if (!isObject(value)) return null;
  return {
    gamelist_id: readCode(value.gamelist_id),
    name: readText(value.name),
    yxms: readText(value.yxms),
    gameclass_id: readText(value.gameclass_id),
    img: baseUrl + readText(value.img),
  };
}

/**
 * The home page's full list: only games whose `isad` is the number 1 (a text "1" does not
 * count), each with its cover address. Throws when data is not a list.
 */
export function listedGames(data: unknown, baseUrl: string): GameRecord[] {
  if (!Array.isArray(data)) throw new TypeError("game list is not a list");
  return readList(data, readGame)
    .filter((game) => game.isad === 1)
    .map((game) => ({ ...game, thumbnail: game.thumbnail ? baseUrl + game.thumbnail : "" }));
}

/** Games of the list whose name or description contains the text, compared in lower case. */
export function searchGames(list: GameRecord[], text: string): GameRecord[] {
  if (text.trim() === "") return list;
  const wanted = text.toLowerCase();
  const holds = (value: unknown) => typeof value === "string" && value.toLowerCase().includes(wanted);
  return list.filter((game) => holds(game.name) || holds(game.yxms));
}

/** What a tab shows of the full list; the search text is not applied. */
export function tabGames(list: GameRecord[], tab: GameTab): GameRecord[] {
  switch (tab) {
    case "top":
      // A loose test: the number 1 and the text "1" both count.
      return list.filter((game) => game.hot == 1);
    case "new":
      return list.slice(0, 4);
    default:
      return list;
  }
}

/** Installed games of the full list, matched exactly by name, in the full list's order. */
export function recentGames(list: GameRecord[], installedNames: unknown): GameRecord[] {
  const names = new Set(Array.isArray(installedNames) ? installedNames.map(String) : []);
  return list.filter((game) => typeof game.name === "string" && names.has(game.name));
}

/** The tags of a `gameclass_id` text, trimmed; none for an empty or missing text. */
export function gameTags(value: unknown): string[] {
  if (typeof value !== "string" || value.trim() === "") return [];
  return value
    .split(",")
    .map((tag) => tag.trim())
    .filter((tag) => tag !== "");
}

/** A gift code worth offering: a text that is not blank. */
export function giftCode(value: unknown): string {
  return typeof value === "string" && value.trim() !== "" ? value : "";
}

/**
 * The details page's record: pictures fall back to the cover when the answer has none, and a
 * blank gift code counts as none.
 */
export function detailsRecord(data: GameRecord): GameRecord {
  const pictures = Array.isArray(data.imgs) && data.imgs.length > 0 ? data.imgs : null;
  const thumbnail = data.thumbnail ?? "";
  return {
    ...data,
    imgs: pictures ? pictures.map((picture) => ({ ...picture, url: typeof picture?.url === "string" ? picture.url : "" })) : [{ url: thumbnail, name: thumbnail }],
    cdkey: giftCode(data.cdkey),
  };
}

/** The corner tag's picture path, when the record asks for one. */
export function cornerTag(game: GameRecord): string {
  return game.show_r_tag === 1 && typeof game.tag_r_img === "string" && game.tag_r_img !== "" ? game.tag_r_img : "";
}
