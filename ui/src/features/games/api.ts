// The games' service calls; each resolves to the command's result record.
import { callBackend, CommandNames, invoke, startable } from "@/api";
import { callAsMember } from "@/state/serviceCall";

export const loadGames = startable(() => callBackend(CommandNames.app.getGameList));
export const loadRecentGames = startable(() => callBackend(CommandNames.app.getLatelyGames));
export const loadGame = startable((id: unknown) => callBackend(CommandNames.app.getGameInfo, { id: String(id) }));
export const loadCarousel = startable(() => callBackend(CommandNames.app.getCarouselList));
export const loadFavourites = startable(() => callAsMember(CommandNames.user.getUserFavorites));

/** Answers nothing; rejects when the desktop has no browser for the address. */
export const openInBrowser = (href: string) => invoke("plugin:opener|open_url", { url: href });
