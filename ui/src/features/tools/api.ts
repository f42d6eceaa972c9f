// The game tools' service calls; each resolves to the command's result record.
import { callBackend, CommandNames, startable } from "@/api";

export const loadTools = startable(() => callBackend(CommandNames.app.getGameToolList));
/** Counts a view of the tool on the service. */
export const viewTool = startable((toolId: unknown) => callBackend(CommandNames.app.getGameToolDetail, { id: String(toolId) }));
/** Counts an install of the tool on the service. */
export const countInstall = (toolId: unknown) => callBackend(CommandNames.app.exGameToolDown, { id: String(toolId) });
