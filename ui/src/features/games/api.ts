// The games' service calls; each resolves to the command's result record.
import { callBackend, CommandNames, invoke } from "@/api";
import { callAsMember } from "@/state/serviceCall";

export const loadGames = () => callBackend(CommandNames.app.getGameList);
export const loadRecentGames = () => callBackend(CommandNames.app.getLatelyGames);
export const loadGame = (id: unknown) => callBackend(CommandNames.app.getGameInfo, { id: String(id) });
export const loadCarousel = () => callBackend(CommandNames.app.getCarouselList);
export const loadFavourites = () => callAsMember(CommandNames.user.getUserFavorites);

/** Answers nothing; rejects when the desktop has no browser for the address. */
export const openInBrowser = (href: string) => invoke("plugin:opener|open_url", { url: href });
