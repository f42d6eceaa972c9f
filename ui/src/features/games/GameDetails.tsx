import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Button, Card, CardBody, Chip, Spinner, Tab, Tabs, Tooltip } from "@heroui/react";
import { CopyOutlined, GiftOutlined, GooglePlusOutlined, ShareAltOutlined, TransactionOutlined } from "@ant-design/icons";
import Autoplay from "embla-carousel-autoplay";
import dayjs from "dayjs";
import { failureText } from "@/api";
import { Carousel, CarouselContent, CarouselItem, CarouselNext, CarouselPrevious, type CarouselApi } from "@/components/template/Carousel";
import { useDialogSlots, useRearmedOpen } from "@/components/DialogSlots";
import { EmptyState } from "@/components/EmptyState";
import { ServiceHtml } from "@/components/ServiceHtml";
import { ShimmerText } from "@/components/template/ShimmerText";
import { toast } from "@/lib/toast";
import { pictureUrl } from "@/state/siteConfig";
import { loadGame } from "./api";
import { copyGiftCode } from "./copyGiftCode";
import { OpenTimeBadge } from "./OpenTimeBadge";
import { openOutside } from "./openOutside";
import { useOpenTimeTicker } from "./useOpenTimeTicker";
import { cornerTag, detailsRecord, gameTags, readGame, type GameRecord } from "./gameRecords";

/**
 * The record of the route's game, loaded when the page mounts and whenever the id changes. The
 * page holds it outside its content, so a content refresh shows it again without a request.
 */
export function useGameDetails() {
  const { id } = useParams();
  const navigate = useNavigate();
  const [shown, setShown] = useState<{ id: string | undefined; game: GameRecord | null } | null>(null);
  const loading = shown?.id !== id;
  useEffect(() => {
    let current = true;
    (async () => {
      let game: GameRecord | null = null;
      // Through a number and back: "007" asks for 7, and a non-number names no game.
      const result = await loadGame(Number(id));
      if (!current) return;
      if (result.code === 0) {
        game = detailsRecord(readGame(result.data) ?? { gamelist_id: Number(id) });
      } else {
        toast.error(failureText(result));
        navigate("/");
      }
      setShown({ id, game });
    })();
    return () => {
      current = false;
    };
  }, [id, navigate]);
  return { game: loading ? null : (shown?.game ?? null), loading };
}

function Pictures({ game }: { game: GameRecord }) {
  const pictures = game.imgs ?? [];
  // Stops for good once the user takes hold of the carousel or points at it.
  const autoplay = useMemo(() => Autoplay({ delay: 2000, stopOnInteraction: true, stopOnMouseEnter: true, stopOnLastSnap: false }), []);
  const [api, setApi] = useState<CarouselApi>();
  const held = useRef(false);
  // The plug-in watches the slides only; the arrows beside them and the keys count as taking
  // hold too. A re-initialisation (a resize) starts the plug-in again, so it is stopped again.
  const hold = useCallback(() => {
    held.current = true;
    autoplay.stop();
  }, [autoplay]);
  useEffect(() => {
    if (!api) return;
    const keepHeld = () => {
      if (held.current) autoplay.stop();
    };
    api.on("reInit", keepHeld);
    return () => {
      api.off("reInit", keepHeld);
    };
  }, [api, autoplay]);
  const tag = cornerTag(game);
  return (
    <Card className="relative h-[300px] w-9/12 overflow-hidden">
      <Carousel
        opts={{ loop: false }}
        plugins={pictures.length > 1 ? [autoplay] : []}
        setApi={setApi}
        onPointerEnter={hold}
        onPointerDownCapture={hold}
        onKeyDown={hold}
        className="h-full"
      >
        <CarouselContent className="h-[300px]">
          {pictures.map((picture, index) => (
            <CarouselItem key={`${picture.url}-${index}`}>
              <img src={pictureUrl(picture.url)} alt={picture.name} loading="lazy" className="max-h-[300px] w-full object-cover" />
            </CarouselItem>
          ))}
        </CarouselContent>
        <CarouselPrevious className="left-2" />
        <CarouselNext className="right-2" />
      </Carousel>
      {tag && <img src={pictureUrl(tag)} alt="R tag" className="absolute right-0 top-0 z-10" />}
      {game.showtime == 1 && <OpenTimeBadge otime={game.otime} writeAtOnce className="bottom-[10px] left-[30px] z-10" />}
    </Card>
  );
}

/** The content of one game's page: pictures, actions, gift code and the details text. */
export function GameDetails({ game, loading }: { game: GameRecord | null; loading: boolean }) {
  const navigate = useNavigate();
  const { DownloadDialog, ExchangeDialog } = useDialogSlots();
  const [exchangeOpen, setExchangeOpen] = useState(false);
  const download = useRearmedOpen<GameRecord>({ gamelist_id: 0 });
  useOpenTimeTicker();

  if (loading || !game) {
    return (
      <div className="flex h-[400px] items-center justify-center">
        <Spinner size="lg" label="数据加载中..." classNames={{ wrapper: "h-16 w-16" }} />
      </div>
    );
  }

  const cdkey = game.cdkey ?? "";
  return (
    <div className="flex flex-col gap-3">
      <div className="flex h-[300px] gap-2">
        <Pictures game={game} />
        <Card className="h-[300px] w-3/12">
          {/* Nothing shrinks when wrapped chips or buttons fill the card: the body scrolls instead. */}
          <CardBody className="flex flex-col gap-2 [&>*]:shrink-0">
            <h1 className="text-2xl font-bold">
              <ShimmerText>{game.name ?? ""}</ShimmerText>
            </h1>
            <div className="flex flex-wrap gap-1">
              {gameTags(game.gameclass_id).map((tag) => (
                <Chip key={tag} size="sm" color="warning" variant="flat">
                  {tag}
                </Chip>
              ))}
            </div>
            <p className="text-tiny uppercase text-default-500">{game.yxms}</p>
            <p className="text-small">上架时间:{Number(game.otime) > 0 ? dayjs.unix(Number(game.otime)).format("YYYY-MM-DD") : ""}</p>
            <Button color="primary" startContent={<GooglePlusOutlined />} onPress={() => download.open(game)}>
              启动游戏
            </Button>
            <div className="flex flex-wrap gap-1">
              <Button className="h-9 w-40 min-w-0" startContent={<TransactionOutlined />} onPress={() => setExchangeOpen(true)}>
                兑换充值
              </Button>
              <Button className="h-9 w-40 min-w-0" endContent={<ShareAltOutlined />} onPress={() => openOutside(game.down)}>
                游戏攻略
              </Button>
              <Button className="h-9 w-40 min-w-0" endContent={<ShareAltOutlined />} onPress={() => openOutside(game.web)}>
                游戏官网
              </Button>
            </div>
          </CardBody>
        </Card>
      </div>
      {cdkey !== "" && (
        <div className="flex items-center justify-between rounded-xl bg-content1 px-4 py-2 text-primary">
          <span className="flex items-center gap-2">
            <GiftOutlined /> 福利礼包
          </span>
          <Tooltip content="点击复制礼包码." placement="bottom">
            <span
              role="button"
              tabIndex={0}
              aria-label="复制礼包码"
              className="flex cursor-pointer items-center gap-1"
              onClick={() => copyGiftCode(cdkey)}
              onKeyDown={(event) => {
                // Enter and Space copy as a click does.
                if (event.key === "Enter" || event.key === " ") {
                  event.preventDefault();
                  void copyGiftCode(cdkey);
                }
              }}
            >
              礼包码：{cdkey} <CopyOutlined />
            </span>
          </Tooltip>
          <Tooltip content={game.bs}>
            <span className="max-w-[225px] truncate">
              <span className="text-danger">礼包内容： </span>
              <span className="text-default-500">{game.bs}</span>
            </span>
          </Tooltip>
        </div>
      )}
      <Tabs
        aria-label="Options"
        color="primary"
        variant="bordered"
        defaultSelectedKey="info"
        onSelectionChange={(key) => {
          if (key === "back") navigate("/");
        }}
      >
        <Tab key="back" title="返回" />
        <Tab key="info" title="游戏详情">
          <Card>
            <CardBody>{game.content ? <ServiceHtml html={game.content} /> : <EmptyState />}</CardBody>
          </Card>
        </Tab>
      </Tabs>
      {ExchangeDialog && <ExchangeDialog model={1} games={[game]} isOpen={exchangeOpen} onOpenChange={setExchangeOpen} />}
      <DownloadDialog model={1} data={download.subject} isOpen={download.isOpen} onOpenChange={download.onOpenChange} />
    </div>
  );
}
