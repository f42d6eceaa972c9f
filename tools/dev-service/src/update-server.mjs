// The update server: the version manifest and, once a release has been
// staged, the signed new executable at the manifest's url.
import { execFile } from 'node:child_process';
import { mkdtemp, rm, readFile, copyFile, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { send, sendJson } from './http-kit.mjs';

const run = promisify(execFile);

export const MANIFEST_PATH = '/ludora/v2/latest.json';
export const PRODUCT_NAME = 'TevrinLudora';
export const CURRENT_VERSION = '2.2.0';

export class UpdateServer {
  // signer: path of the signing tool (called as SIGNER KEY INPUT OUTPUT
  // PRODUCT VERSION); signingKey: the publisher's private key file.
  constructor({ signer = null, signingKey = null } = {}) {
    this.signer = signer;
    this.signingKey = signingKey;
    this.release = null;
    this.manifestOverride = null;
    this.dir = null;
  }

  releasePath(version) {
    return `/ludora/v2/releases/${encodeURIComponent(`${PRODUCT_NAME}${version}.exe`)}`;
  }

  manifest(base) {
    if (this.manifestOverride !== null) return this.manifestOverride;
    const version = this.release?.version ?? CURRENT_VERSION;
    return { ludora: { [PRODUCT_NAME]: { version, url: `${base}${this.releasePath(version)}` } } };
  }

  // Stages a release: the file is signed with the signing tool for the
  // product and version (or copied unchanged with sign false) and served
  // from then on. signedVersion and signedProduct sign it as something else
  // than the manifest announces, as a replayed old release would be.
  async stage({ version, file, sign = true, signedVersion = version, signedProduct = PRODUCT_NAME }) {
    if (typeof version !== 'string' || version === '') throw new Error('version must be a non-empty text');
    if (typeof file !== 'string' || file === '') throw new Error('file must name the executable to serve');
    for (const [name, value] of [
      ['signedVersion', signedVersion],
      ['signedProduct', signedProduct],
    ]) {
      if (typeof value !== 'string' || value === '') throw new Error(`${name} must be a non-empty text`);
    }
    await stat(file);
    if (!this.dir) this.dir = await mkdtemp(join(tmpdir(), 'ludora-release-'));
    const output = join(this.dir, `release-${Date.now()}-${Math.random().toString(16).slice(2)}`);
    if (sign) {
      if (!this.signer || !this.signingKey) throw new Error('no signing tool or key configured (--signer, --signing-key)');
      try {
        await run(this.signer, [this.signingKey, file, output, signedProduct, signedVersion]);
      } catch (err) {
        throw new Error(`signing failed: ${(err.stderr || err.message).toString().trim()}`);
      }
    } else {
      await copyFile(file, output);
    }
    this.release = { version, path: output, signed: sign, bytes: await readFile(output) };
    this.manifestOverride = null;
    const signedAs = sign ? { signedProduct, signedVersion } : {};
    return { version, signed: sign, ...signedAs, size: this.release.bytes.length, path: this.releasePath(version) };
  }

  withdraw() {
    this.release = null;
    this.manifestOverride = null;
  }

  setManifest(value) {
    this.manifestOverride = value;
  }

  handler(base) {
    return async (req, res, url) => {
      if (req.method === 'GET' && url.pathname === MANIFEST_PATH) {
        const value = this.manifest(base());
        if (typeof value === 'string') send(res, null, 'application/json; charset=utf-8', value);
        else sendJson(res, value);
        return;
      }
      if (req.method === 'GET' && this.release && url.pathname === this.releasePath(this.release.version)) {
        send(res, null, 'application/octet-stream', this.release.bytes);
        return;
      }
      send(res, 404, 'text/plain; charset=utf-8', 'not found');
    };
  }

  async close() {
    if (this.dir) await rm(this.dir, { recursive: true, force: true });
    this.dir = null;
  }
}
