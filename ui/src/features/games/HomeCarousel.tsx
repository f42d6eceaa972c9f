import { useEffect, useState } from "react";
import { callBackend, CommandNames } from "@/api";
import { useDialogSlots } from "@/components/DialogSlots";
import { readList } from "@/lib/types";
import { SiteConfig } from "@/state/siteConfig";
import { GameDrawer } from "./GameDrawer";
import { requireLogin } from "./loginFirst";
import { readCarouselEntry, type CarouselEntry } from "./gameRecords";
import { Slideshow } from "./Slideshow";

// A refused carousel answer is asked for again after this pause, for as long as the page stays.
export const CAROUSEL_RETRY_MS = 3000;

/** The featured games of the home page in the slideshow; a press opens the game's quick view. */
export function HomeCarousel() {
  const { LoginDialog } = useDialogSlots();
  const [items, setItems] = useState<CarouselEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [loginOpen, setLoginOpen] = useState(false);
  const [drawer, setDrawer] = useState({ isOpen: false, id: 0 });

  useEffect(() => {
    let current = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const load = async () => {
      const result = await callBackend(CommandNames.app.getCarouselList);
      if (!current) return;
      if (result.code !== 0) {
        retry = setTimeout(load, CAROUSEL_RETRY_MS);
        return;
      }
      setItems(readList(result.data, (entry) => readCarouselEntry(entry, SiteConfig.links.BaseUrl)));
      setLoading(false);
    };
    void load();
    return () => {
      current = false;
      clearTimeout(retry);
    };
  }, []);

  return (
    <>
      <Slideshow
        items={items}
        loading={loading}
        interval={3000}
        onSelect={(entry) => {
          if (requireLogin(() => setLoginOpen(true))) setDrawer({ isOpen: true, id: Number(entry.gamelist_id) });
        }}
      />
      <LoginDialog isOpen={loginOpen} onOpenChange={setLoginOpen} />
      <GameDrawer id={drawer.id} isOpen={drawer.isOpen} onOpenChange={(isOpen) => setDrawer(isOpen ? (d) => ({ ...d, isOpen }) : { isOpen: false, id: 0 })} />
    </>
  );
}
