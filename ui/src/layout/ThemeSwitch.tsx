import { useEffect, useState } from "react";
import { Button, Tooltip } from "@heroui/react";
import { MoonOutlined, SunOutlined } from "@ant-design/icons";
import { applyTheme, storedTheme, watchSystemScheme, type Theme } from "./theme";

export function ThemeSwitch() {
  const [theme, setTheme] = useState<Theme>(storedTheme);

  useEffect(() => {
    applyTheme(theme);
    if (theme !== "system") return;
    return watchSystemScheme(() => applyTheme("system"));
  }, [theme]);

  const light = theme === "light";
  return (
    <Tooltip content={light ? "点击切换至 深色模式" : "点击切换至 浅色模式"}>
      <Button
        isIconOnly
        variant="light"
        className="p-2 data-[hover=true]:opacity-80"
        aria-label={light ? "Switch to dark mode" : "Switch to light mode"}
        onPress={() => setTheme(light ? "dark" : "light")}
      >
        {light ? <MoonOutlined style={{ fontSize: "1.1rem" }} /> : <SunOutlined style={{ fontSize: "1.1rem" }} />}
      </Button>
    </Tooltip>
  );
}
