#!/usr/bin/env bash
# Renders the bundle icons from icon.svg (needs rsvg-convert from librsvg2-bin, and ImageMagick).
# The results are kept in the repository; run this again only after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48 64 128 256 512; do rsvg-convert -w $s -h $s icon.svg -o "$tmp/$s.png"; done
convert "$tmp/32.png" PNG32:32x32.png
convert "$tmp/128.png" PNG32:128x128.png
convert "$tmp/256.png" PNG32:128x128@2x.png
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/128.png" "$tmp/256.png" icon.ico
# ImageMagick writes no icns: chunks of type and length (big-endian, header included) around PNGs.
python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]
chunks = b""
for kind, size in [("icp4", 16), ("icp5", 32), ("ic12", 64), ("ic07", 128), ("ic08", 256), ("ic09", 512)]:
    data = open(f"{tmp}/{size}.png", "rb").read()
    chunks += kind.encode() + struct.pack(">I", len(data) + 8) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(chunks) + 8) + chunks)
PY
