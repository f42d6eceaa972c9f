import type { FormEvent, ReactNode } from "react";
import { Button, Card, CardBody, Form, RadioGroup, Tab, Tabs } from "@heroui/react";
import { PagedTable, type PagedRow, type PagedTableColumn } from "@/components/PagedTable";
import { RadioCardCompact } from "@/components/RadioCard";
import { SectionCard } from "@/components/SectionCard";
import { Tag } from "@/components/Tag";
import { isCode } from "@/lib/types";
import { SiteConfig } from "@/state/siteConfig";
import { suggestionFields, wishFields } from "./formFields";
import { LimitedField } from "./limitedFields";
import { NoticeList } from "./NoticeBullet";
import { SuggestionDetail } from "./SuggestionDetail";
import type { CommunicationCentreState, Tab as TabKey, WishForm } from "./useCommunicationCentre";

const wishColumns: PagedTableColumn[] = [
  { title: "许愿类型", key: "type", width: 180 },
  { title: "游戏名称", key: "name" },
  { title: "其他要求", key: "req" },
  { title: "许愿时间", key: "time", width: 180 },
];

const suggestionColumns: PagedTableColumn[] = [
  { title: "建议内容", key: "content", width: 200 },
  { title: "提交时间", key: "addTime", width: 180 },
  { title: "回复内容", key: "req", width: 200 },
  { title: "回复时间", key: "reqTime", width: 180 },
  { title: "操作", key: "operation", width: 110 },
];

const wishTypes: [code: number, text: string, background: string][] = [
  [1, "上架新游", "#108ee9"],
  [2, "更新版本", "#f50"],
];

function wishCell(row: PagedRow, key: string) {
  if (key !== "type") return row[key];
  const found = wishTypes.find(([code]) => isCode(row.type, code));
  return found ? <Tag style={{ backgroundColor: found[2], color: "#ffffff" }}>{found[1]}</Tag> : row.type;
}

const suggestionRule = "不得发表不文明、色情、暴力、反动、赌博、恐怖等内容，违者将受到封号处理。";

function FormCard({ children }: { children: ReactNode }) {
  return (
    <Card shadow="sm" className="max-h-[677px] min-h-[520px]">
      <CardBody>{children}</CardBody>
    </Card>
  );
}

const onSubmit = (send: () => void) => (event: FormEvent<HTMLFormElement>) => {
  event.preventDefault();
  send();
};

/** Game wishes and suggestions: the two forms and the member's two lists, one tab each. */
export function CommunicationCentre(centre: CommunicationCentreState) {
  const { wish, setWish, suggestion, setSuggestion, submitting } = centre;
  const submitButton = (text: string) => (
    <Button type="submit" color="primary" size="sm" isLoading={submitting}>
      {submitting ? "提交中..." : text}
    </Button>
  );
  const suggestionCell = (row: PagedRow, key: string) =>
    key === "operation" ? (
      <Button color="default" size="sm" variant="flat" onPress={() => centre.showDetail(row)}>
        查看详情
      </Button>
    ) : (
      row[key]
    );

  return (
    <SectionCard title="交流中心">
      <Tabs
        aria-label="Options"
        color="primary"
        radius="lg"
        variant="solid"
        selectedKey={centre.tab}
        onSelectionChange={(key) => centre.selectTab(String(key) as TabKey)}
        // The selected title grows; it keeps the kit's colour on the solid cursor, where the
        // primary colour itself would not show.
        classNames={{ tabContent: "group-data-[selected=true]:text-base" }}
      >
        <Tab key="1" title="游戏许愿">
          <FormCard>
            <Form id="change-form" className="gap-4" onSubmit={onSubmit(centre.submitWish)}>
              <RadioGroup
                label="许愿类型："
                isRequired
                orientation="horizontal"
                value={wish.type}
                // From the form as it stands when the change comes: the kit's radio cards may call
                // a handler of an earlier render.
                onValueChange={(type) => setWish((form) => ({ ...form, type: type as WishForm["type"] }))}
                classNames={{ base: "flex-row items-center gap-3", wrapper: "gap-3" }}
              >
                <RadioCardCompact value="1">上架新游</RadioCardCompact>
                <RadioCardCompact value="2">更新版本</RadioCardCompact>
              </RadioGroup>
              {wishFields.map((field) => (
                <LimitedField key={field.name} field={field} value={wish[field.name]} onChange={(v) => setWish((form) => ({ ...form, [field.name]: v }))} />
              ))}
              {submitButton("提交许愿")}
            </Form>
            <NoticeList items={(SiteConfig.wish_notice ?? "").split("\n")} />
          </FormCard>
        </Tab>
        <Tab key="2" title="我的许愿">
          <PagedTable columns={wishColumns} data={centre.wishes} loading={centre.loading} renderCell={wishCell} />
        </Tab>
        <Tab key="3" title="游戏建议">
          <FormCard>
            <Form id="change-form" className="gap-4" onSubmit={onSubmit(centre.submitSuggestion)}>
              {suggestionFields.map((field) => (
                <LimitedField
                  key={field.name}
                  field={field}
                  value={suggestion[field.name]}
                  onChange={(v) => setSuggestion((form) => ({ ...form, [field.name]: v }))}
                />
              ))}
              {submitButton("提交建议")}
            </Form>
            <NoticeList items={[suggestionRule]} />
          </FormCard>
        </Tab>
        <Tab key="4" title="我的建议">
          <PagedTable columns={suggestionColumns} data={centre.suggestions} loading={centre.loading} renderCell={suggestionCell} />
          <SuggestionDetail suggestion={centre.detail} isOpen={centre.detailOpen} onOpenChange={centre.setDetailOpen} />
        </Tab>
      </Tabs>
    </SectionCard>
  );
}
