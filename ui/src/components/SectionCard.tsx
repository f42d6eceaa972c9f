import type { ReactNode } from "react";
import { Card, CardBody, CardHeader, Divider, Link } from "@heroui/react";
import { ExportOutlined } from "@ant-design/icons";

/** A full-width page card with its title and the way back to the member centre. */
export function SectionCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card shadow="none" className="w-full">
      <CardHeader className="flex justify-between bg-content2 text-lg font-bold text-primary">
        <span>{title}</span>
        <Link href="/user/member" className="gap-1 text-primary">
          返回玩家中心 <ExportOutlined />
        </Link>
      </CardHeader>
      <Divider />
      <CardBody>{children}</CardBody>
    </Card>
  );
}
