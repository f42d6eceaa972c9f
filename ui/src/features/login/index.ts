export { QrLoginDialog } from "./QrLoginDialog";
