// The substitute service's cipher module (tools/dev-service/src/cipher.mjs).
declare module "@dev-service/cipher.mjs" {
  export function encryptText(text: string, key: string): string;
  export function decryptText(base64: string, key: string): string;
  export function encodeFrame(event: string, data: unknown, key: string): string;
  export function decodeFrame(base64: string, key: string): { event: string; data?: unknown };
}
