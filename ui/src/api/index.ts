// Every command call of the interface goes through here: `callBackend` for the commands that
// answer with a status envelope, `invoke` for the five that answer nothing (the window
// commands, "set_complete" and "download"). A feature calls them only from its own api.ts.
export { CommandNames, type CommandName } from "./commandNames";
export { callBackend, type CallResult } from "./callBackend";
export { answered, exceptionText, failureSentences, failureText, nativeFailureText } from "./failureText";
export { Channel, invoke } from "@/native";
export { dropStartedCalls, startable } from "./startAhead";
