import { useState } from "react";
import { Button, Image, Input } from "@heroui/react";
import noticePicture from "@/assets/pictures/real-name-notice.svg";
import { TitledModal } from "@/components/TitledModal";
import { closeSoon } from "@/lib/closeSoon";
import { modalMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { currentMemberId } from "@/state/member";
import { useMemberAction } from "@/state/useMemberAction";
import { verifyRealName } from "./api";
import { fieldClasses } from "./formRecord";

/** The record `real_name_auth` takes, its keys in the order the service reads them. */
interface RealNameRecord {
  memberlist_id: number;
  real_name: string;
  sfnum: string;
  qq: string;
}

type Field = "real_name" | "sfnum" | "qq";

/** Checked in this order; the first that fails is the one shown. */
export const realNameRules: [Field, RegExp, string][] = [
  ["real_name", /^(?:[\u4e00-\u9fa5·]{2,16})$/, "真实姓名必须为汉字且不少于2位"],
  ["sfnum", /^[1-9]\d{5}(?:18|19|20)\d{2}(?:0[1-9]|10|11|12)(?:0[1-9]|[1-2]\d|30|31)\d{3}[\dXx]$/, "身份证输入错误,请输入18位正确身份证号码"],
  ["qq", /^[1-9][0-9]{4,10}$/, "QQ号输入错误,请输入正确QQ号"],
];

const fields: { key: Field; label: string; ariaLabel: string; placeholder: string }[] = [
  { key: "real_name", label: "真实姓名", ariaLabel: "真实姓名", placeholder: "请输入真实姓名." },
  { key: "sfnum", label: "身份证号", ariaLabel: "身份证号", placeholder: "请输入身份证号." },
  { key: "qq", label: "联系 QQ ", ariaLabel: "联系QQ", placeholder: "请输入联系QQ." },
];

const freshRecord = (): RealNameRecord => ({ memberlist_id: currentMemberId(), real_name: "", sfnum: "", qq: "" });

/** The real-name notice (its open flag is the host's), then the anti-addiction form of its own. */
export function RealNameDialog({ isOpen, onOpenChange }: { isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const [formOpen, setFormOpen] = useState(false);
  const [record, setRecord] = useState<RealNameRecord>(freshRecord);
  const { busy: submitting, run: verify } = useMemberAction(verifyRealName);

  const [wasOpen, setWasOpen] = useState(isOpen);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setRecord(freshRecord());
  }

  const submit = async () => {
    const failed = realNameRules.find(([key, pattern]) => !pattern.test(record[key]));
    if (failed) {
      toast.error(failed[2]);
      return;
    }
    if (await verify(record)) closeSoon(onOpenChange);
  };

  return (
    <>
      <TitledModal
        title="实名提示"
        isOpen={isOpen}
        onClose={() => closeSoon(onOpenChange)}
        width={600}
        motion={modalMotion}
        footer={
          <Button
            color="warning"
            size="lg"
            fullWidth
            className="text-white"
            onPress={() => {
              closeSoon(onOpenChange);
              setFormOpen(true);
            }}
          >
            去认证
          </Button>
        }
      >
        <div className="flex justify-center">
          {/* The margin is the frame's: on the picture itself it would push the picture off centre. */}
          <Image src={noticePicture} alt="实名提示" width={90} height={80} isBlurred classNames={{ wrapper: "m-5" }} />
        </div>
      </TitledModal>
      <TitledModal
        title="防沉迷认证"
        isOpen={formOpen}
        onClose={() => setFormOpen(false)}
        width={600}
        motion={modalMotion}
        footer={
          <Button color="warning" size="lg" fullWidth className="text-white" isLoading={submitting} onPress={submit}>
            {submitting ? "认证中..." : "提交认证"}
          </Button>
        }
      >
        <div className="flex flex-col items-center gap-5">
          {fields.map(({ key, label, ariaLabel, placeholder }) => (
            <Input
              key={key}
              label={label}
              aria-label={ariaLabel}
              labelPlacement="outside-left"
              isRequired
              placeholder={placeholder}
              value={record[key]}
              onValueChange={(value) => setRecord((r) => ({ ...r, [key]: value }))}
              classNames={fieldClasses("w-[280px]")}
            />
          ))}
        </div>
      </TitledModal>
    </>
  );
}
