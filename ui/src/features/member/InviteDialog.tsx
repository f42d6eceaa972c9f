import { useEffect, useState } from "react";
import { Button, Input } from "@heroui/react";
import { TitledModal } from "@/components/TitledModal";
import { closeSoon } from "@/lib/closeSoon";
import { modalMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { looseNumber } from "@/lib/types";
import { SiteConfig } from "@/state/siteConfig";
import { useMemberAction } from "@/state/useMemberAction";
import { bindInviteCode } from "./api";
import { fieldClasses } from "./formRecord";

/** Binds an invite code while the site's invite programme runs. */
export function InviteDialog({ isOpen, onOpenChange }: { isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const { run: bind } = useMemberAction(bindInviteCode);
  // Kept across closes; only a rebuild of the page clears it.
  const [code, setCode] = useState("");
  const programme = SiteConfig.dist;
  const running = looseNumber(programme?.open) === 1;

  useEffect(() => {
    if (isOpen && looseNumber(SiteConfig.dist?.open) === 0) {
      toast.error("邀请绑定功能暂未开启.");
      onOpenChange(false);
    }
  }, [isOpen, onOpenChange]);

  const submit = async () => {
    if (code === "") {
      toast.error("请输入邀请码..");
      return;
    }
    if (await bind(code)) closeSoon(onOpenChange);
  };

  return (
    <TitledModal
      title="绑定邀请码得好礼"
      isOpen={isOpen}
      onClose={() => closeSoon(onOpenChange)}
      width={520}
      motion={modalMotion}
      footer={
        <Button color="warning" size="lg" fullWidth className="text-white" onPress={submit}>
          提交绑定
        </Button>
      }
    >
      <div className="flex flex-col items-center gap-5">
        <Input
          label="邀请码"
          labelPlacement="outside-left"
          isRequired
          placeholder="请输入邀请码."
          value={code}
          onValueChange={setCode}
          classNames={fieldClasses("w-[280px]")}
        />
        {running && (
          <p className="text-small font-bold text-primary-600">
            绑定邀请码 赠送 <span className="text-danger">{programme?.num}</span> {programme?.type}
          </p>
        )}
      </div>
    </TitledModal>
  );
}
