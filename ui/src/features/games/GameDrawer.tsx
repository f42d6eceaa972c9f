import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Button, Chip, Drawer, DrawerBody, DrawerContent, DrawerFooter, DrawerHeader, Image } from "@heroui/react";
import { GiftOutlined, GooglePlusOutlined, ShareAltOutlined, TransactionOutlined } from "@ant-design/icons";
import { ArrowUpRight } from "lucide-react";
import { useDialogSlots, useRearmedOpen } from "@/components/DialogSlots";
import { EmptyState } from "@/components/EmptyState";
import { boundedDialog } from "@/components/ErrorBoundary";
import { DateBlock, QuickViewClose, QuickViewSkeleton, quickViewFrame } from "@/components/QuickView";
import { ServiceHtml } from "@/components/ServiceHtml";
import { ShimmerText } from "@/components/template/ShimmerText";
import { closeSoon } from "@/lib/closeSoon";
import { pictureUrl } from "@/state/siteConfig";
import { loadGame } from "./api";
import { copyGiftCode } from "./copyGiftCode";
import { OpenTimeBadge } from "./OpenTimeBadge";
import { openOutside } from "./openOutside";
import { cornerTag, gameTags, readGame, type GameRecord } from "./gameRecords";
import { noScrollLock } from "@/lib/overlays";

/** The quick view of one game, loaded afresh at every opening. */
function GameDrawerView({ id, isOpen, onOpenChange }: { id: number; isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const { DownloadDialog, ExchangeDialog } = useDialogSlots();
  const navigate = useNavigate();
  // None while the record is on its way (the drawer shows its skeleton), and after a close.
  const [game, setGame] = useState<GameRecord | null>(null);
  const loading = game === null;
  const [exchangeOpen, setExchangeOpen] = useState(false);
  const download = useRearmedOpen<GameRecord>({ gamelist_id: 0 });

  useEffect(() => {
    if (!isOpen || !id) return;
    let current = true;
    void loadGame(id).then((result) => {
      // Whatever the code: a refused answer leaves the fields empty.
      if (current) setGame(readGame(result.data) ?? { gamelist_id: id });
    });
    return () => {
      current = false;
    };
  }, [isOpen, id]);

  const close = () => {
    setGame(null);
    closeSoon(onOpenChange);
  };

  const shown: GameRecord = game ?? { gamelist_id: id };
  const cdkey = typeof shown.cdkey === "string" ? shown.cdkey : "";
  const tag = cornerTag(shown);
  const otime = Number(shown.otime);

  return (
    <>
      <Drawer {...quickViewFrame} {...noScrollLock} isOpen={isOpen} onOpenChange={(open) => !open && close()}>
        <DrawerContent>
          <DrawerHeader className="flex items-center gap-2">
            <QuickViewClose onClose={close} />
            {cdkey !== "" && (
              <Button size="sm" variant="flat" color="primary" startContent={<GiftOutlined />} onPress={() => copyGiftCode(cdkey)}>
                复制礼包码
              </Button>
            )}
            <Button size="sm" variant="flat" endContent={<ArrowUpRight size={16} />} onPress={() => navigate(`/game/details/${shown.gamelist_id}`)}>
              前往详情页
            </Button>
          </DrawerHeader>
          <DrawerBody className="pt-0">
            <div className="relative">
              <Image
                isBlurred
                isZoomed
                isLoading={loading}
                removeWrapper={false}
                src={shown.thumbnail ? pictureUrl(shown.thumbnail) : undefined}
                alt={shown.name}
                classNames={{ wrapper: "w-full !max-w-full", img: "h-[240px] w-full object-cover" }}
              />
              {tag && <img src={pictureUrl(tag)} alt="R tag" className="absolute right-[76px] top-4 z-10" />}
              {shown.showtime == 1 && <OpenTimeBadge otime={shown.otime} writeAtOnce className={`bottom-[10px] left-[85px] z-10 ${otime > 0 ? "" : "opacity-0"}`} />}
            </div>
            {loading ? (
              <QuickViewSkeleton />
            ) : (
              <div className="flex flex-col gap-3">
                <h2 className="text-2xl font-bold">
                  <ShimmerText>{shown.name ?? ""}</ShimmerText>
                </h2>
                <p className="text-small text-default-500">{shown.yxms}</p>
                <div className="flex flex-wrap gap-1">
                  {gameTags(shown.gameclass_id).map((tagText) => (
                    <Chip key={tagText} size="sm" color="warning" variant="flat">
                      {tagText}
                    </Chip>
                  ))}
                </div>
                {otime > 0 && <DateBlock seconds={otime} />}
                {cdkey !== "" && (
                  <div className="flex items-center gap-3 rounded-lg border border-default-200 p-3">
                    <span className="flex h-10 w-10 items-center justify-center rounded-lg border border-primary text-xl text-primary">
                      <GiftOutlined />
                    </span>
                    <span className="flex-1 text-small">{shown.bs}</span>
                    <Button size="sm" color="primary" variant="flat" onPress={() => copyGiftCode(cdkey)}>
                      复制礼包码
                    </Button>
                  </div>
                )}
                <h3 className="text-lg font-bold">详情介绍</h3>
                {shown.content ? <ServiceHtml html={shown.content} /> : <EmptyState />}
              </div>
            )}
          </DrawerBody>
          {!loading && (
            <DrawerFooter className="flex-wrap justify-start">
              <Button color="warning" startContent={<GooglePlusOutlined />} onPress={() => download.open(shown)}>
                启动游戏
              </Button>
              <Button color="danger" startContent={<TransactionOutlined />} onPress={() => setExchangeOpen(true)}>
                兑换充值
              </Button>
              <Button variant="flat" endContent={<ShareAltOutlined />} onPress={() => openOutside(shown.down)}>
                游戏攻略
              </Button>
              <Button variant="flat" endContent={<ShareAltOutlined />} onPress={() => openOutside(shown.web)}>
                游戏官网
              </Button>
            </DrawerFooter>
          )}
        </DrawerContent>
      </Drawer>
      {ExchangeDialog && <ExchangeDialog model={1} games={game ? [game] : []} isOpen={exchangeOpen} onOpenChange={setExchangeOpen} />}
      <DownloadDialog model={1} data={download.subject} isOpen={download.isOpen} onOpenChange={download.onOpenChange} />
    </>
  );
}

export const GameDrawer = boundedDialog(GameDrawerView);

/**
 * The drawer's state in its host: `open` sends the game's request with the press, so that the
 * answer comes while the drawer is drawn; `drawer` goes to the GameDrawer.
 */
export function useGameDrawer() {
  const [state, setState] = useState({ isOpen: false, id: 0 });
  const open = useCallback((id: number) => {
    if (id) loadGame.start(id);
    setState({ isOpen: true, id });
  }, []);
  const onOpenChange = useCallback((isOpen: boolean) => setState(isOpen ? (d) => ({ ...d, isOpen }) : { isOpen: false, id: 0 }), []);
  return { open, drawer: { ...state, onOpenChange } };
}
