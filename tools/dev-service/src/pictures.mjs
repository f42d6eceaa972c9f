// Every picture the service names is drawn here as SVG, so the service
// needs no files of its own.
import { createHash } from 'node:crypto';

function escapeXml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);
}

function hue(seed) {
  return (createHash('sha256').update(String(seed)).digest()[0] * 360) / 256;
}

// A banner or cover: two-colour gradient with a caption.
export function banner(width, height, caption, seed = caption) {
  const h = Math.round(hue(seed));
  const size = Math.max(12, Math.round(Math.min(width / Math.max(1, String(caption).length * 1.2), height / 3)));
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">` +
    `<stop offset="0" stop-color="hsl(${h},70%,35%)"/><stop offset="1" stop-color="hsl(${(h + 60) % 360},80%,55%)"/>` +
    `</linearGradient></defs><rect width="100%" height="100%" fill="url(#g)"/>` +
    `<circle cx="${width * 0.8}" cy="${height * 0.3}" r="${height * 0.25}" fill="#ffffff" opacity="0.12"/>` +
    `<text x="50%" y="55%" font-family="PingFang, sans-serif" font-size="${size}" font-weight="bold" fill="#ffffff" text-anchor="middle">${escapeXml(caption)}</text></svg>`
  );
}

// A square code picture: finder squares in three corners and modules drawn
// from a hash of the text. It looks like a QR code; nothing scans it.
export function codePicture(text, modules = 29, scale = 8) {
  let bits = Buffer.alloc(0);
  for (let i = 0; bits.length * 8 < modules * modules; i++) {
    bits = Buffer.concat([bits, createHash('sha256').update(`${text}#${i}`).digest()]);
  }
  const inFinder = (x, y) =>
    [
      [0, 0],
      [modules - 7, 0],
      [0, modules - 7],
    ].some(([fx, fy]) => x >= fx && x < fx + 7 && y >= fy && y < fy + 7);
  const rects = [];
  for (let y = 0; y < modules; y++) {
    for (let x = 0; x < modules; x++) {
      const i = y * modules + x;
      if (!inFinder(x, y) && (bits[i >> 3] >> (i & 7)) & 1) rects.push(`<rect x="${x}" y="${y}" width="1" height="1"/>`);
    }
  }
  const finder = ([fx, fy]) =>
    `<rect x="${fx}" y="${fy}" width="7" height="7"/><rect x="${fx + 1}" y="${fy + 1}" width="5" height="5" fill="#fff"/><rect x="${fx + 2}" y="${fy + 2}" width="3" height="3"/>`;
  const side = (modules + 4) * scale;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}" viewBox="-2 -2 ${modules + 4} ${modules + 4}" shape-rendering="crispEdges">` +
    `<rect x="-2" y="-2" width="${modules + 4}" height="${modules + 4}" fill="#fff"/><g fill="#000">` +
    [
      [0, 0],
      [modules - 7, 0],
      [0, modules - 7],
    ]
      .map(finder)
      .join('') +
    rects.join('') +
    `</g></svg>`
  );
}

// A round badge with a short caption (avatars, membership marks, tags).
export function badge(size, caption, seed = caption) {
  const h = Math.round(hue(seed));
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 100 100">` +
    `<circle cx="50" cy="50" r="48" fill="hsl(${h},75%,45%)" stroke="#ffd36b" stroke-width="4"/>` +
    `<text x="50" y="62" font-family="PingFang, sans-serif" font-size="${caption.length > 2 ? 22 : 34}" font-weight="bold" fill="#fff" text-anchor="middle">${escapeXml(caption)}</text></svg>`
  );
}

// Picture paths the sample data uses, below /uploads/. The name decides the
// drawing: "qr-" pictures are codes, "avatar-", "mark-" and "tag-" badges,
// anything else a banner.
export function drawUpload(name, captions) {
  const stem = name.replace(/\.svg$/, '');
  const caption = captions.get(stem) ?? stem;
  if (stem.startsWith('qr-')) return codePicture(stem);
  if (stem.startsWith('avatar-') || stem.startsWith('mark-')) return badge(160, caption, stem);
  if (stem.startsWith('tag-')) return badge(48, caption, stem);
  if (stem === 'logo') return banner(200, 45, caption, stem);
  if (stem.startsWith('cover-') || stem.startsWith('tool-')) return banner(400, 240, caption, stem);
  if (stem.startsWith('shot-')) return banner(960, 300, caption, stem);
  return banner(1200, 320, caption, stem);
}
