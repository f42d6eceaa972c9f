import { useState } from "react";
import { Modal, ModalBody, ModalContent } from "@heroui/react";
import kefu from "@/assets/pictures/kefu.svg";
import { boundedDialog } from "@/components/ErrorBoundary";
import { modalMotion } from "@/lib/motion";
import { pictureUrl, SiteConfig } from "@/state/siteConfig";
import { modalCloseButton } from "@/components/ModalCloseButton";
import { noScrollLock } from "@/lib/overlays";

/** The customer-service QR code on its card; only the title bar opens it. */
function ServiceDialogView({ isOpen, onOpenChange }: { isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const [qrcode, setQrcode] = useState(() => SiteConfig.qrcode);
  const [wasOpen, setWasOpen] = useState(isOpen);
  // The picture is taken at the opening, from the configuration as it then stands.
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setQrcode(SiteConfig.qrcode);
  }

  return (
    <Modal
      {...noScrollLock}
      closeButton={modalCloseButton}
      isOpen={isOpen}
      onOpenChange={onOpenChange}
      isDismissable={false}
      placement="center"
      backdrop="blur"
      motionProps={modalMotion}
      classNames={{
        backdrop: "bg-black/50 flat:bg-black/65",
        base: "h-[525px] w-[410px] max-w-none border border-[#292f46] bg-cover bg-center shadow-none",
        closeButton: "top-[15px] right-[12px] text-white hover:bg-white/10",
      }}
      style={{ backgroundImage: `url(${kefu})` }}
    >
      <ModalContent>
        {/* The pictures sit in the dialog's own box: a positioned body would lie over the close button. */}
        <ModalBody className="py-6">
          <div className="absolute top-[175px] right-[80px] h-[180px] w-[180px] rounded-[5px] border border-[rgba(191,34,17,0.4)] bg-white">
            {qrcode && <img src={pictureUrl(qrcode)} alt="QR Code" className="h-full w-full" />}
          </div>
          <p className="absolute top-[425px] right-[40px] w-[260px] text-center font-bold text-[#666666]">
            微信扫描二维码
            <br />
            即可联系在线客服
          </p>
        </ModalBody>
      </ModalContent>
    </Modal>
  );
}

export const ServiceDialog = boundedDialog(ServiceDialogView);
