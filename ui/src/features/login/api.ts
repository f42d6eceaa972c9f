// The QR login's service calls; each resolves to the command's result record.
import { callBackend, CommandNames, startable } from "@/api";

export const requestQrCode = startable(() => callBackend(CommandNames.app.getUniaccQrcode));
/** Asks after a QR ticket; the ticket travels in the token argument. */
export const askLoginStatus = (ticket: string) => callBackend(CommandNames.app.getLoginStatus, { token: ticket });
