import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Input } from "@heroui/react";
import "./shineBorder.css";

const SETTLE_MS = 300;

/**
 * The search field over a shine border. onSearch gets the text once it has stood for 300 ms,
 * and "" at once when the field is cleared.
 */
export function GameSearchBox({ onSearch }: { onSearch: (text: string) => void }) {
  const [typed, setTyped] = useState("");
  const [settled, setSettled] = useState("");
  const search = useRef(onSearch);
  useLayoutEffect(() => {
    search.current = onSearch;
  });

  useEffect(() => {
    const timer = setTimeout(() => setSettled(typed), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  // Also when the host's list changes (a new onSearch), so a finished fetch re-applies the search.
  useEffect(() => {
    onSearch(settled);
  }, [settled, onSearch]);

  return (
    <div className="relative h-[35px] w-[320px]">
      <Input
        size="sm"
        isClearable
        aria-label="搜索游戏"
        placeholder="输入游戏名称以搜索..."
        value={typed}
        onValueChange={setTyped}
        onClear={() => {
          setTyped("");
          setSettled("");
          search.current("");
        }}
        classNames={{ inputWrapper: "h-[35px] min-h-[35px]" }}
      />
      <div aria-hidden className="shine-border pointer-events-none absolute inset-x-0 top-0 h-[34px] rounded-[0.75rem]" />
    </div>
  );
}
