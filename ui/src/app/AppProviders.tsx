import type { ReactNode } from "react";
import { useHref, useNavigate } from "react-router";
import { HeroUIProvider, ToastProvider } from "@heroui/react";
import { usePushChannel } from "./usePushChannel";

// Frames other than "ping" and "kick" reach the interface here; nothing acts on them further.
const ignoreFrame = () => {};

/** The kit's provider with its toast region, and the push channel, around the children. */
export function AppProviders({ children }: { children: ReactNode }) {
  const navigate = useNavigate();
  usePushChannel(ignoreFrame);
  return (
    <HeroUIProvider className="hero-ui-provider" locale="zh-CN" navigate={navigate} useHref={useHref}>
      <ToastProvider placement="top-center" toastOffset={70} />
      {children}
    </HeroUIProvider>
  );
}
