import type { ReactNode } from "react";
import { Card, CardBody, CardHeader, Divider, Link } from "@heroui/react";
import { ExportOutlined } from "@ant-design/icons";

interface SectionCardProps {
  title: string;
  /** Shown in the header row before the way back. */
  extra?: ReactNode;
  bodyClassName?: string;
  children: ReactNode;
}

/** A full-width page card with its title and the way back to the member centre. */
export function SectionCard({ title, extra, bodyClassName, children }: SectionCardProps) {
  return (
    <Card shadow="none" className="w-full">
      <CardHeader className="flex justify-between gap-3 bg-content2 text-lg font-bold text-primary">
        <span>{title}</span>
        <span className="flex items-center gap-3">
          {extra}
          <Link href="/user/member" className="gap-1 text-primary">
            返回玩家中心 <ExportOutlined />
          </Link>
        </span>
      </CardHeader>
      <Divider />
      <CardBody className={bodyClassName}>{children}</CardBody>
    </Card>
  );
}
