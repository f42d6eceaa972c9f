/** The first run of eleven digits keeps its first three and last four; anything else shows as it is. */
export function maskMobile(mobile: string): string {
  return mobile.replace(/(\d{3})\d{4}(\d{4})/, "$1****$2");
}

/** The first three characters and six asterisks; nothing for no number. */
export function maskQq(qq: string): string {
  return qq === "" ? "" : qq.slice(0, 3) + "******";
}
