import { useMemo } from "react";
import { sanitizeHtml } from "@/lib/sanitizeHtml";
import { mergeClasses } from "@/lib/mergeClasses";

/** HTML from the service, shown only after the sanitiser has had it. */
export function ServiceHtml({ html, className }: { html: string; className?: string }) {
  const clean = useMemo(() => sanitizeHtml(html), [html]);
  return (
    <div
      className={mergeClasses(
        "service-html break-words text-small leading-relaxed [&_a]:text-primary [&_a]:underline [&_h2]:text-lg [&_h2]:font-bold [&_h3]:text-base [&_h3]:font-bold [&_img]:max-w-full [&_li]:ml-5 [&_ol]:list-decimal [&_table]:border-collapse [&_td]:border [&_td]:border-default-300 [&_td]:px-2 [&_th]:border [&_th]:border-default-300 [&_th]:px-2 [&_ul]:list-disc",
        className,
      )}
      dangerouslySetInnerHTML={{ __html: clean }}
    />
  );
}
