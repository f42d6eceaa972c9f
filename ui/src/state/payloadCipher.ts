import CryptoJS from "crypto-js";
import { buildSettings } from "@/lib/buildSettings";

const options = { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.NoPadding };
const base64Text = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

// Checked by hand: the library's own unpadding trusts the last byte, so a frame under a wrong key
// would come out as garbage instead of failing.
function unpad(words: CryptoJS.lib.WordArray) {
  const bytes = new Uint8Array(words.sigBytes);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (words.words[i >>> 2] >>> (24 - (i % 4) * 8)) & 0xff;
  const n = bytes[bytes.length - 1];
  if (!n || n > 16 || n > bytes.length) throw new Error("bad padding");
  for (let i = bytes.length - n; i < bytes.length; i++) if (bytes[i] !== n) throw new Error("bad padding");
  return bytes.subarray(0, bytes.length - n);
}

/** The push channel's frame cipher: AES-128-ECB, PKCS#7, ciphertext as standard Base64. */
export const PayloadCipher = {
  encrypt(text: string, key: string = buildSettings.pushChannelKey): string {
    const sealed = CryptoJS.AES.encrypt(CryptoJS.enc.Utf8.parse(text), CryptoJS.enc.Utf8.parse(key), {
      mode: CryptoJS.mode.ECB,
      padding: CryptoJS.pad.Pkcs7,
    });
    return sealed.ciphertext.toString(CryptoJS.enc.Base64);
  },

  /** The deciphered text; throws for text that is not Base64 ciphertext under the key. */
  decrypt(frame: string, key: string = buildSettings.pushChannelKey): string {
    if (!base64Text.test(frame)) throw new Error("not Base64 text");
    const ciphertext = CryptoJS.enc.Base64.parse(frame);
    if (ciphertext.sigBytes === 0 || ciphertext.sigBytes % 16 !== 0) throw new Error("not whole cipher blocks");
    const params = CryptoJS.lib.CipherParams.create({ ciphertext });
    const plain = CryptoJS.AES.decrypt(params, CryptoJS.enc.Utf8.parse(key), options);
    return new TextDecoder("utf-8", { fatal: true }).decode(unpad(plain));
  },
};
