// Push-channel frame cipher: AES-128-ECB with PKCS#7 padding, ciphertext as
// standard Base64. The key is the 16 ASCII characters of the channel key.
import { createCipheriv, createDecipheriv } from 'node:crypto';

export function checkChannelKey(key) {
  if (typeof key !== 'string' || !/^[\x20-\x7e]{16}$/.test(key)) {
    throw new Error('push channel key must be 16 printable ASCII characters');
  }
  return Buffer.from(key, 'utf8');
}

export function encryptText(text, key) {
  const cipher = createCipheriv('aes-128-ecb', checkChannelKey(key), null);
  return Buffer.concat([cipher.update(text, 'utf8'), cipher.final()]).toString('base64');
}

// Throws when the text is not Base64 of a whole number of blocks, or the
// padding does not check out under the key.
export function decryptText(base64, key) {
  if (typeof base64 !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(base64)) {
    throw new Error('frame is not Base64 text');
  }
  const bytes = Buffer.from(base64, 'base64');
  if (bytes.length === 0 || bytes.length % 16 !== 0) {
    throw new Error('frame is not a whole number of cipher blocks');
  }
  const decipher = createDecipheriv('aes-128-ecb', checkChannelKey(key), null);
  const plain = Buffer.concat([decipher.update(bytes), decipher.final()]);
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}

export function encodeFrame(event, data, key) {
  const frame = data === undefined ? { event } : { event, data };
  return encryptText(JSON.stringify(frame), key);
}

// Gives the parsed {event, data} object; throws on a frame that does not
// decipher or is not a JSON object with a text event.
export function decodeFrame(base64, key) {
  const value = JSON.parse(decryptText(base64, key));
  if (value === null || typeof value !== 'object' || Array.isArray(value) || typeof value.event !== 'string') {
    throw new Error('frame is not an event object');
  }
  return value;
}
