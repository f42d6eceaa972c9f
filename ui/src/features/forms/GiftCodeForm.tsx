import { useState, type FormEvent } from "react";
import { Button, Card, CardBody, Form } from "@heroui/react";
import { SectionCard } from "@/components/SectionCard";
import { useRefresh } from "@/state/refresh";
import { tellResult } from "@/state/serviceCall";
import { submitGiftCode } from "./api";
import { giftCodeFields } from "./formFields";
import { fieldsReady, LimitedField } from "./limitedFields";

/** Redeems a gift code; the field is emptied and the page refreshed whatever the service answered. */
export function GiftCodeForm() {
  const { refreshContent } = useRefresh();
  const [values, setValues] = useState({ code: "" });
  const [submitting, setSubmitting] = useState(false);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (submitting || !fieldsReady(giftCodeFields, values)) return;
    setSubmitting(true);
    try {
      tellResult(await submitGiftCode(values.code));
    } finally {
      refreshContent();
      setValues({ code: "" });
      setSubmitting(false);
    }
  }

  return (
    <SectionCard title="福利兑换">
      <Card shadow="sm" className="max-h-[677px] min-h-[520px]">
        <CardBody>
          <Form id="cdkey-form" className="gap-4" onSubmit={submit}>
            {giftCodeFields.map((field) => (
              <LimitedField key={field.name} field={field} value={values[field.name]} onChange={(code) => setValues({ code })} />
            ))}
            <Button type="submit" color="primary" size="sm" isLoading={submitting}>
              {submitting ? "兑换中..." : "立即兑换"}
            </Button>
          </Form>
        </CardBody>
      </Card>
    </SectionCard>
  );
}
