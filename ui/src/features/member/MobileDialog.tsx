import { useState } from "react";
import { Button, Input } from "@heroui/react";
import { failureText } from "@/api";
import { TitledModal } from "@/components/TitledModal";
import { closeSoon } from "@/lib/closeSoon";
import { scaleMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { currentMemberId } from "@/state/member";
import { useMemberAction } from "@/state/useMemberAction";
import { bindMobile, sendVerifyCode } from "./api";
import { fieldClasses } from "./formRecord";
import { useCountdown } from "./useCountdown";

export const MOBILE_PATTERN = /^(?:(?:\+|00)86)?1[3-9]\d{9}$/;

/** The record `bind_mobile` takes, its keys in the order the service reads them. */
interface MobileRecord {
  infostatus: number;
  memberlist_id: number;
  mobile: string;
  verify: string;
  verify_id: string;
}

const freshRecord = (model: number): MobileRecord => ({ infostatus: model, memberlist_id: currentMemberId(), mobile: "", verify: "", verify_id: "" });

interface MobileDialogProps {
  /** 0 binds a first number, 1 changes the bound one. */
  model: number;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Binds or changes the member's mobile number with a code sent by SMS. */
export function MobileDialog({ model, isOpen, onOpenChange }: MobileDialogProps) {
  const [record, setRecord] = useState<MobileRecord>(() => freshRecord(model));
  const { busy: submitting, run: bind } = useMemberAction(bindMobile);
  const countdown = useCountdown(60);

  // Every opening starts a new record; the countdown carries on.
  const [wasOpen, setWasOpen] = useState(isOpen);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setRecord(freshRecord(model));
  }

  const update = (key: "mobile" | "verify", value: string) => setRecord((r) => ({ ...r, [key]: value }));

  const sendCode = async () => {
    if (!MOBILE_PATTERN.test(record.mobile)) {
      toast.error("手机号格式错误,请输入有效的手机号码!");
      return;
    }
    const result = await sendVerifyCode(record.mobile);
    if (result.code === 0) {
      setRecord((r) => ({ ...r, verify_id: String(result.data?.key ?? "") }));
      toast.success("验证码已发送");
      countdown.start();
    } else toast.error(failureText(result));
  };

  const submit = async () => {
    // The member of this moment, not the one the dialog opened for.
    const sent = { ...record, memberlist_id: currentMemberId() };
    if (sent.memberlist_id === 0) {
      toast.error("会员信息获取失败,请点击 左上角 刷新图标刷新登录信息.!");
      return;
    }
    if (record.verify_id === "") {
      toast.error("请先获取手机短信验证码.!");
      return;
    }
    if (await bind(sent)) onOpenChange(false);
  };

  return (
    <TitledModal
      title={model === 0 ? "绑定手机号" : "更改手机号"}
      isOpen={isOpen}
      onClose={() => closeSoon(onOpenChange)}
      width={600}
      motion={scaleMotion}
      footer={
        <Button color="primary" size="lg" fullWidth isLoading={submitting} onPress={submit}>
          提交绑定
        </Button>
      }
    >
      {model === 0 && (
        <div className="mb-5 text-center">
          <p className="text-[#333] dark:text-default-600">绑定手机号可以使用手机号登录</p>
          <p className="text-small text-[#c4b7aa]">已注册过的手机号无法绑定</p>
        </div>
      )}
      <div className="flex flex-col items-center gap-5">
        <div className="flex items-center">
          <Input
            label="手机号"
            labelPlacement="outside-left"
            isRequired
            placeholder="请输入手机号码."
            value={record.mobile}
            onValueChange={(value) => update("mobile", value)}
            classNames={fieldClasses("w-[150px]", "rounded-r-none h-10")}
          />
          <Button color="primary" className="h-10 w-20 min-w-20 rounded-l-none px-0" isDisabled={countdown.running} onPress={sendCode}>
            {countdown.running ? `${countdown.seconds}秒后重发` : "获取验证码"}
          </Button>
        </div>
        <Input
          label="验证码"
          labelPlacement="outside-left"
          isRequired
          placeholder="请输入手机验证码."
          value={record.verify}
          onValueChange={(value) => update("verify", value)}
          classNames={fieldClasses("w-[230px]")}
        />
      </div>
    </TitledModal>
  );
}
