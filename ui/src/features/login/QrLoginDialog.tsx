import { Link, Modal, ModalContent, Spinner } from "@heroui/react";
import { RedoOutlined } from "@ant-design/icons";
import loginBackground from "@/assets/pictures/login-Bg1.svg";
import { boundedDialog } from "@/components/ErrorBoundary";
import { buildSettings } from "@/lib/buildSettings";
import { modalMotion } from "@/lib/motion";
import { pictureUrl, SiteConfig } from "@/state/siteConfig";
import { DialogBody } from "@/components/DialogBody";
import { useQrLogin } from "./useQrLogin";
import { modalCloseButton } from "@/components/ModalCloseButton";
import { noScrollLock } from "@/lib/overlays";

const agreementLink = "text-small text-slate-300 underline-offset-2";

/** Logging in by scanning a QR code with the phone; the client never sees a password. */
function QrLoginDialogView({ isOpen, onOpenChange }: { isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const { loading, qrUrl, failure, notice, refresh, close } = useQrLogin(isOpen, onOpenChange);

  return (
    <Modal
      {...noScrollLock}
      closeButton={modalCloseButton}
      isOpen={isOpen}
      onOpenChange={(open) => (open ? onOpenChange(true) : close())}
      isDismissable={false}
      placement="center"
      backdrop="blur"
      motionProps={modalMotion}
      classNames={{
        backdrop: "flat:bg-overlay/50",
        base: "h-[480px] w-[392px] max-w-none border border-[rgba(191,34,17,0.4)] bg-center bg-no-repeat",
      }}
      style={{ backgroundImage: `url(${loginBackground})` }}
    >
      <ModalContent>
        <DialogBody className="flex flex-col items-center p-0">
          <div className="mt-[60px] mb-[18px] h-[45px] w-[185px]">
            {SiteConfig.logo && <img src={pictureUrl(SiteConfig.logo)} alt="" className="h-full w-full" />}
          </div>
          <div className="h-[250px] w-[250px] rounded-[5px] border border-[rgba(191,34,17,0.4)] bg-white">
            {loading ? (
              <div className="flex flex-col items-center pt-[80px]">
                <Spinner variant="simple" aria-label="二维码加载中..." />
                <span className="mt-4 text-default-500">二维码加载中...</span>
              </div>
            ) : failure ? (
              <div className="flex h-full items-center justify-center px-4 text-center text-danger" data-testid="qr-refresh-state">
                {failure}
              </div>
            ) : (
              <img src={qrUrl} alt="微信二维码" className="h-full w-full rounded-[5px]" />
            )}
          </div>
          <Link className="mt-2 cursor-pointer gap-1" onPress={refresh}>
            点击刷新二维码
            <RedoOutlined />
          </Link>
          <p className="mt-1 text-small text-slate-300">
            微信扫码登录,登录即表示同意
            <a href={buildSettings.agreementPageUrl} target="_blank" rel="noreferrer" className={agreementLink + " ml-2"}>
              用户协议
            </a>
            、
            <a href={buildSettings.agreementPageUrl} target="_blank" rel="noreferrer" className={agreementLink}>
              隐私声明
            </a>
          </p>
          {/* The service's word on the ticket, under the agreement so that the code's own lines keep their places. */}
          {notice && !loading && !failure && <p className="mt-1 text-tiny text-default-500">{notice}</p>}
        </DialogBody>
      </ModalContent>
    </Modal>
  );
}

export const QrLoginDialog = boundedDialog(QrLoginDialogView);
