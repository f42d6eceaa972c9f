import { useRef, useState, type ReactNode } from "react";
import { Avatar, Button, Chip, Form, Input, RadioGroup, Select, SelectItem } from "@heroui/react";
import { failureText } from "@/api";
import { CoinIcon, GoldIcon, MoneyBagIcon, StackedCoinsIcon } from "@/components/CurrencyIcons";
import { RadioCard, RadioCardCurrency, RadioCardNarrow } from "@/components/RadioCard";
import { TitledModal } from "@/components/TitledModal";
import { closeSoon } from "@/lib/closeSoon";
import { modalMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { useUserStore } from "@/state/member";
import { useRefresh } from "@/state/refresh";
import { tellResult } from "@/state/serviceCall";
import { pictureUrl } from "@/state/siteConfig";
import { exchangeRecharge, loadExchangeGame } from "./api";
import {
  balanceOfType,
  fieldError,
  gameCurrencies,
  gameId,
  hasChoices,
  initialRecord,
  paymentTypes,
  presetAmounts,
  type ExchangeGame,
  type ExchangeRecord,
} from "./exchangeRules";
import "./blink.css";

const typeIcon: Record<string, ReactNode> = {
  "1": <MoneyBagIcon width={25} height={25} />,
  "2": <CoinIcon width={25} height={25} />,
  "3": <StackedCoinsIcon width={25} height={25} />,
  "4": <GoldIcon className="h-[25px] w-[25px]" />,
  "5": <GoldIcon className="h-[25px] w-[25px]" />,
};

const groupError = "exchange-blink text-small text-danger";
// Every label stands in one column at the left, so that the fields and the options beside them
// start on one line.
const labelColumn = "w-[76px] shrink-0 ps-0 pe-2 text-small";
const fieldClasses = { label: labelColumn, mainWrapper: "w-[440px]" };
// The option groups: the label at the left with its red asterisk, the options beside it and the
// error text under the options.
const optionGroup = {
  base: "grid grid-cols-[76px_1fr] items-center gap-x-0 gap-y-1",
  label: `${labelColumn} text-foreground after:ml-0.5 after:text-danger after:content-['*']`,
  wrapper: "gap-2",
  errorMessage: "col-start-2",
};

function GameLine({ game, bordered = false }: { game: ExchangeGame; bordered?: boolean }) {
  return (
    <span className="flex items-center gap-2">
      <Avatar src={pictureUrl(game.thumbnail)} size="sm" isBordered={bordered} className="shrink-0" />
      <span className="flex flex-col">
        <span className="text-small">{game.name}</span>
        <span className="text-tiny text-default-400">{game.yxms}</span>
      </span>
    </span>
  );
}

interface RechargeExchangeDialogProps {
  /** 1: for the one game given; 2: the member chooses among `games`. */
  model?: 1 | 2;
  games?: ExchangeGame[];
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Turns the member's currency into a recharge of a game account. */
export function RechargeExchangeDialog({ model = 1, games = [], isOpen, onOpenChange }: RechargeExchangeDialogProps) {
  const { refreshContent } = useRefresh();
  const user = useUserStore((s) => s.userData);
  const [shown, setShown] = useState<ExchangeGame | undefined>(model === 1 ? games[0] : undefined);
  const [chosenKey, setChosenKey] = useState<string>("");
  // Model 2: the selector's key whose details `shown` holds, and the key last asked for.
  const [shownKey, setShownKey] = useState<string>("");
  const asked = useRef("");
  const [record, setRecord] = useState<ExchangeRecord>(() => initialRecord(model === 1 && games.length > 0 ? gameId(games[0]) : "0"));
  const [errors, setErrors] = useState<Partial<Record<keyof ExchangeRecord, string>>>({});
  const [submitting, setSubmitting] = useState(false);
  // A new form at every "重置": the fields' own validation state (a required group's blinking
  // text) goes with the old one.
  const [formRound, setFormRound] = useState(0);
  const given = model === 1 ? games[0] : undefined;

  // Model 1 shows the game given, afresh whenever the given game or the model changes (hosts
  // may pass a new one-element list at every render).
  const [source, setSource] = useState({ first: games[0], model });
  if (source.first !== games[0] || source.model !== model) {
    setSource({ first: games[0], model });
    if (model === 1 && games.length > 0) {
      setShown(games[0]);
      setRecord(initialRecord(gameId(games[0])));
    }
  }

  const restart = () => {
    setRecord(initialRecord(model === 1 ? gameId(given) : "0"));
    setErrors({});
  };

  const change = (key: keyof ExchangeRecord, value: string) => {
    setRecord((r) => ({ ...r, [key]: value }));
    setErrors((e) => ({ ...e, [key]: fieldError(key, value) }));
  };

  const chooseGame = async (key: string) => {
    setChosenKey(key);
    if (key === "" || key === "0") {
      toast.error("请选择游戏");
      return;
    }
    asked.current = key;
    // Until the chosen game's details are in, the record names no game.
    setRecord(initialRecord("0"));
    setErrors({});
    const failed = () => {
      if (asked.current !== key) return;
      // Nothing of another game stays offered, and the selector can be chosen again.
      setChosenKey("");
    };
    const result = await loadExchangeGame(key);
    if (asked.current !== key) return;
    if (result.code === 0) {
      setShown(result.data);
      setShownKey(key);
      setRecord(initialRecord(gameId(result.data)));
      setErrors({});
    } else {
      failed();
      toast.error(failureText(result));
    }
  };

  const close = () => {
    restart();
    if (model === 2) setChosenKey("");
    closeSoon(onOpenChange);
  };

  const reset = () => {
    restart();
    setFormRound((round) => round + 1);
    // The choice goes with its id, so a request never names a game no longer chosen.
    if (model === 2) setChosenKey("");
  };

  const submit = async () => {
    setSubmitting(true);
    try {
      const found = (Object.keys(record) as (keyof ExchangeRecord)[])
        .map((key) => [key, fieldError(key, record[key])] as const)
        .filter(([, error]) => error !== undefined);
      if (found.length > 0) {
        setErrors(Object.fromEntries(found));
        return;
      }
      const result = await exchangeRecharge(record);
      if (!result) {
        toast.error("您还没有登录,请先登录账号");
        return;
      }
      if (tellResult(result)) {
        refreshContent();
        close();
      }
    } finally {
      setSubmitting(false);
    }
  };

  // What the fields offer: in model 2 only the details of the game chosen now, once they are in.
  const offered = model === 2 && (chosenKey === "" || shownKey !== chosenKey) ? undefined : shown;
  const types = hasChoices(offered) ? paymentTypes(offered) : [];
  const chosenTypeName = types.find((t) => t.type === record.type)?.name ?? "";
  const selectorKeys = model === 1 ? (given ? [String(given.gamelist_id)] : []) : chosenKey ? [chosenKey] : [];
  const listed = model === 1 ? (given ? [given] : []) : games;

  return (
    <TitledModal
      title="充值兑换"
      titleBackdrop
      isOpen={isOpen}
      onClose={close}
      width={600}
      motion={modalMotion}
      className="rounded-small shadow-none"
      footer={
        <>
          <Button color="primary" variant="light" onPress={reset}>
            重置
          </Button>
          <Button
            color="primary"
            type="submit"
            form="exchange-form"
            className="shadow-lg shadow-primary/40"
            isLoading={submitting}
            isDisabled={offered === undefined}
          >
            {submitting ? "提交中..." : "立即充值"}
          </Button>
        </>
      }
    >
      <Form
        key={formRound}
        id="exchange-form"
        validationBehavior="native"
        className="gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          if (offered !== undefined) void submit();
        }}
      >
        <Select
          label="充值游戏"
          labelPlacement="outside-left"
          placeholder="请选择充值游戏"
          isRequired={model !== 1}
          isDisabled={model === 1}
          selectedKeys={selectorKeys}
          onSelectionChange={(keys) => void chooseGame(keys === "all" ? "" : String([...keys][0] ?? ""))}
          classNames={{ ...fieldClasses, trigger: "h-12 min-h-12", listbox: "max-h-[400px]" }}
          popoverProps={{ motionProps: { variants: {} } }}
          items={listed}
          renderValue={(items) => items.map((item) => item.data && <GameLine key={item.key} game={item.data} bordered />)}
        >
          {(game) => (
            <SelectItem key={String(game.gamelist_id)} textValue={String(game.name ?? "")}>
              <GameLine game={game} />
            </SelectItem>
          )}
        </Select>
        <Select
          label="充值通道"
          labelPlacement="outside-left"
          placeholder="请选择游戏充值通道"
          isRequired
          selectedKeys={record.payChan ? [record.payChan] : []}
          onSelectionChange={(keys) => change("payChan", keys === "all" ? "" : String([...keys][0] ?? ""))}
          classNames={fieldClasses}
          items={offered?.payChan ?? []}
        >
          {(channel) => <SelectItem key={String(channel.id)}>{channel.name}</SelectItem>}
        </Select>
        <Input
          label="充值账号"
          labelPlacement="outside-left"
          placeholder="请输入您的游戏账号"
          isRequired
          isClearable
          value={record.account}
          onValueChange={(value) => change("account", value)}
          onClear={() => change("account", "")}
          // Its own rules' text when one fails, else the web view's own (an empty required field).
          isInvalid={errors.account !== undefined || undefined}
          errorMessage={errors.account}
          classNames={fieldClasses}
        />
        {hasChoices(offered) && (
          <RadioGroup
            label="充值货币"
            orientation="horizontal"
            isRequired
            value={record.hbtype}
            onValueChange={(value) => change("hbtype", value)}
            errorMessage={() => <span className={groupError}>请选择充值货币,充值货币不能为空.</span>}
            classNames={optionGroup}
          >
            {gameCurrencies(offered).map(({ value, label }) => (
              <RadioCard key={value} value={value}>
                {label}
              </RadioCard>
            ))}
          </RadioGroup>
        )}
        <Input
          label="充值金额"
          labelPlacement="outside-left"
          type="number"
          placeholder="请输入充值金额"
          isRequired
          value={String(record.h1amount)}
          onValueChange={(value) => change("h1amount", value)}
          classNames={fieldClasses}
        />
        <RadioGroup
          label="选择金额"
          orientation="horizontal"
          value={String(record.h1amount)}
          onValueChange={(value) => change("h1amount", value)}
          classNames={optionGroup}
        >
          {presetAmounts.map((amount) => (
            <RadioCardNarrow key={`amount-${amount}`} value={String(amount)}>
              {amount}元
            </RadioCardNarrow>
          ))}
        </RadioGroup>
        {hasChoices(offered) && (
          <RadioGroup
            label="支付方式"
            orientation="horizontal"
            isRequired
            value={record.type}
            onValueChange={(value) => change("type", value)}
            errorMessage={() => <span className={groupError}>请选择使用支付的货币.</span>}
            classNames={optionGroup}
          >
            {types.map(({ type, name }) => (
              <RadioCardCurrency key={type} value={type}>
                <span className="flex flex-col items-center">
                  <span className="flex h-[25px] items-center gap-1">
                    {typeIcon[type]}
                    {name}
                  </span>
                  <span className="text-tiny">可用：{String(user[balanceOfType[type]] ?? "")}</span>
                </span>
              </RadioCardCurrency>
            ))}
          </RadioGroup>
        )}
        <div className="flex w-full items-center justify-between">
          <span className="text-small after:ml-0.5 after:text-danger after:content-['*']">支付金额:</span>
          <Chip color="primary" variant="flat" className="h-auto py-1 text-[1.5rem]" data-testid="payment-line">
            <span className="font-black">
              {chosenTypeName}：{String(record.h1amount)}
            </span>
          </Chip>
        </div>
      </Form>
    </TitledModal>
  );
}
