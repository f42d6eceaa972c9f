// The downloads' calls. "download" answers nothing and tells its progress on the channel.
import { Channel, callBackend, CommandNames, invoke } from "@/api";

export const startProgram = (path: string) => callBackend(CommandNames.app.startProcedure, { path });

/** Rejects only when the bridge refuses the call; the outcome comes as the channel's last event. */
export const startDownload = (target: { url: string; file: string }, model: number, onEvent: Channel<any>) =>
  invoke("download", { url: target.url, file: target.file, model: String(model), onEvent });
