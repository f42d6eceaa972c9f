// The record pages' service calls; each resolves to the command's result record.
import { CommandNames, startable } from "@/api";
import { callAsMember } from "@/state/serviceCall";
import type { RecordKind } from "./recordKinds";

export const loadRecords = startable((kind: RecordKind) => callAsMember(CommandNames.user.getUserData, { data: kind }));
export const claimTransferReward = (id: unknown) => callAsMember(CommandNames.user.getTransferReward, { data: JSON.stringify({ id }) });
