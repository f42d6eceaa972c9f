import { useEffect, useState } from "react";
import { failureText } from "@/api";
import { useDialogSlots } from "@/components/DialogSlots";
import { readList } from "@/lib/types";
import { SiteConfig } from "@/state/siteConfig";
import { loadCarousel } from "./api";
import { GameDrawer, useGameDrawer } from "./GameDrawer";
import { requireLogin } from "./loginFirst";
import { readCarouselEntry, type CarouselEntry } from "./gameRecords";
import { Slideshow } from "./Slideshow";

// A refused carousel answer is asked for again after this pause; after the first attempts the
// slideshow shows why in its error state and goes on asking, less often, for as long as the page stays.
export const CAROUSEL_RETRY_MS = 3000;
export const CAROUSEL_ATTEMPTS = 3;
export const CAROUSEL_QUIET_RETRY_MS = 15_000;
/** How long the spinner waits for an answer before the error state shows. */
export const CAROUSEL_WAIT_LIMIT_MS = 15_000;
export const carouselSlowText = "精选游戏加载超时,请稍候...";

/** The featured games of the home page in the slideshow; a press opens the game's quick view. */
export function HomeCarousel() {
  const { LoginDialog } = useDialogSlots();
  const [items, setItems] = useState<CarouselEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | undefined>(undefined);
  const [loginOpen, setLoginOpen] = useState(false);
  const { open: openDrawer, drawer } = useGameDrawer();

  useEffect(() => {
    let current = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    let failures = 0;
    const showError = (text: string) => {
      setError(text);
      setLoading(false);
    };
    const limit = setTimeout(() => showError(carouselSlowText), CAROUSEL_WAIT_LIMIT_MS);
    const load = async () => {
      const result = await loadCarousel();
      if (!current) return;
      if (result.code !== 0) {
        failures++;
        if (failures >= CAROUSEL_ATTEMPTS) {
          clearTimeout(limit);
          showError(failureText(result));
        }
        retry = setTimeout(load, failures >= CAROUSEL_ATTEMPTS ? CAROUSEL_QUIET_RETRY_MS : CAROUSEL_RETRY_MS);
        return;
      }
      clearTimeout(limit);
      setItems(readList(result.data, (entry) => readCarouselEntry(entry, SiteConfig.links.BaseUrl)));
      setError(undefined);
      setLoading(false);
    };
    void load();
    return () => {
      current = false;
      clearTimeout(retry);
      clearTimeout(limit);
    };
  }, []);

  return (
    <>
      <Slideshow
        items={items}
        loading={loading}
        error={error}
        interval={3000}
        onSelect={(entry) => {
          if (requireLogin(() => setLoginOpen(true))) openDrawer(Number(entry.gamelist_id));
        }}
      />
      <LoginDialog isOpen={loginOpen} onOpenChange={setLoginOpen} />
      <GameDrawer {...drawer} />
    </>
  );
}
