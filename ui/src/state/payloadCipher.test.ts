import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
// The substitute service's own frame cipher (node:crypto): the peer the channel must speak with.
import * as serviceCipher from "@dev-service/cipher.mjs";
import { PayloadCipher } from "./payloadCipher";

const key = "Tv7Ludora2Push16";
const keyHex = Buffer.from(key, "utf8").toString("hex");

function opensslEncrypt(text: string) {
  return execFileSync("openssl", ["enc", "-aes-128-ecb", "-K", keyHex, "-base64", "-A"], { input: text }).toString().trim();
}

const frames = [
  '{"event":"ping"}',
  '{"event":"authInfo","data":{"os":"Linux 6.1","id":42,"ip":"127.0.0.1"}}',
  '{"event":"updateInfo","data":{"id":0}}',
  "",
  "0123456789abcdef", // exactly one block: a whole block of padding follows
  '{"event":"notice","data":"开服通知：新区今晚八点开放"}',
];

describe("PayloadCipher", () => {
  it.each(frames)("enciphers %j exactly as openssl and the substitute service do", (text) => {
    const frame = PayloadCipher.encrypt(text, key);
    expect(frame).toBe(opensslEncrypt(text));
    expect(frame).toBe(serviceCipher.encryptText(text, key));
    expect(serviceCipher.decryptText(frame, key)).toBe(text);
    expect(PayloadCipher.decrypt(serviceCipher.encryptText(text, key), key)).toBe(text);
  });

  it("uses the build's channel key by default", () => {
    expect(PayloadCipher.decrypt(PayloadCipher.encrypt('{"event":"ping"}'), key)).toBe('{"event":"ping"}');
  });

  it.each([
    ["text that is not Base64", "not base64!"],
    ["Base64 that is not whole blocks", Buffer.from("short").toString("base64")],
    ["the empty text", ""],
    ["a frame under another key", serviceCipher.encryptText('{"event":"kick"}', "AnotherKey123456")],
    ["a frame whose padding was cut off", Buffer.from(Buffer.from(opensslEncrypt("x".repeat(20)), "base64").subarray(0, 16)).toString("base64")],
  ])("refuses %s", (_name, frame) => {
    expect(() => PayloadCipher.decrypt(frame, key)).toThrow();
  });
});
