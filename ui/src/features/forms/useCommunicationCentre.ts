import { useCallback, useEffect, useState } from "react";
import { failureText, type CallResult } from "@/api";
import { formatTime } from "@/lib/time";
import { toast } from "@/lib/toast";
import { readFlatRecord, readList, readObject, readText } from "@/lib/types";
import { useRefresh } from "@/state/refresh";
import { tellResult } from "@/state/serviceCall";
import { loadSubmitted, loadUserIp, sendSuggestion, sendWish } from "./api";
import { suggestionFields, wishFields } from "./formFields";
import { fieldsReady } from "./limitedFields";

export type Tab = "1" | "2" | "3" | "4";
export type WishForm = { type: "1" | "2"; name: string; req: string };
type SuggestionForm = { qq: string; content: string; ip: string };
export type ListRecord = Record<string, any>;

const emptyWish: WishForm = { type: "1", name: "", req: "" };
const emptySuggestion: SuggestionForm = { qq: "", content: "", ip: "" };

// Each list kind with the time fields it shows as text.
const listTimes = { wish: ["time"], suggest: ["addTime", "reqTime"] } as const;
type ListKind = keyof typeof listTimes;

/**
 * The communication centre's state, held by the page above its content so that the selected
 * tab and the emptied forms survive the rebuild that follows a submission.
 */
export function useCommunicationCentre() {
  const { pageRefreshKey, refreshContent } = useRefresh();
  const [tab, setTab] = useState<Tab>("1");
  const [wishes, setWishes] = useState<ListRecord[]>([]);
  const [suggestions, setSuggestions] = useState<ListRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [submitting, setSubmitting] = useState(false);
  const [wish, setWish] = useState<WishForm>(emptyWish);
  const [suggestion, setSuggestion] = useState<SuggestionForm>(emptySuggestion);
  const [detail, setDetail] = useState<ListRecord | null>(null);
  const [detailOpen, setDetailOpen] = useState(false);

  useEffect(() => {
    let current = true;
    void loadUserIp().then((result) => {
      if (!current) return;
      if (result.code === 0) setSuggestion((s) => ({ ...s, ip: readText(readObject(result.data).ip) }));
      else toast.error("获取系统信息失败,请稍后重试.");
    });
    return () => {
      current = false;
    };
  }, [pageRefreshKey]);

  const loadList = useCallback(async (kind: ListKind) => {
    setLoading(true);
    try {
      const result = await loadSubmitted(kind);
      if (result.code === 0) {
        if (!Array.isArray(result.data)) throw new TypeError("the answer holds no list");
        const shown = readList(result.data, readFlatRecord).map((record) => {
          const row: ListRecord = { ...record };
          for (const field of listTimes[kind]) row[field] = formatTime(record[field]);
          return row;
        });
        (kind === "wish" ? setWishes : setSuggestions)(shown);
      } else toast.error(failureText(result));
    } catch {
      toast.error("获取用户数据失败,请稍后重试.");
    } finally {
      setLoading(false);
    }
  }, []);

  const selectTab = useCallback(
    (key: Tab) => {
      if (key === "2") {
        setWishes([]);
        void loadList("wish");
      } else if (key === "4") {
        setSuggestions([]);
        void loadList("suggest");
      }
      setTab(key);
    },
    [loadList],
  );

  // Sends one form; whatever the answer, the page refreshes, the form empties and its tab shows.
  async function send(submit: () => Promise<CallResult>, reset: () => void, back: Tab) {
    setSubmitting(true);
    try {
      tellResult(await submit());
    } finally {
      refreshContent();
      reset();
      setTab(back);
      setSubmitting(false);
    }
  }

  const submitWish = () => {
    if (submitting || (wish.type !== "1" && wish.type !== "2") || !fieldsReady(wishFields, wish)) return;
    void send(
      () => sendWish(wish),
      () => setWish(emptyWish),
      "1",
    );
  };
  const submitSuggestion = () => {
    if (submitting || !fieldsReady(suggestionFields, suggestion)) return;
    void send(
      () => sendSuggestion(suggestion),
      () => setSuggestion(emptySuggestion),
      "3",
    );
  };

  const showDetail = useCallback((record: ListRecord) => {
    setDetail(record);
    setDetailOpen(true);
  }, []);

  return {
    tab,
    selectTab,
    wishes,
    suggestions,
    loading,
    submitting,
    wish,
    setWish,
    submitWish,
    suggestion,
    setSuggestion,
    submitSuggestion,
    detail,
    detailOpen,
    setDetailOpen,
    showDetail,
  };
}

export type CommunicationCentreState = ReturnType<typeof useCommunicationCentre>;
