#!/usr/bin/env bash
# Installs everything the build, the launcher and the tests need. Cheap when run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config ninja-build
  libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev
  libicu-dev libssl-dev libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev librsvg2-bin libegl-dev libgles-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  fonts-noto-cjk fonts-noto-color-emoji python3-fonttools python3-brotli
  xvfb xauth openbox dbus dbus-x11 x11-utils xdotool xclip imagemagick webkit2gtk-driver
  nginx-light tinyproxy desktop-file-utils openssl curl
  clang-tidy clang-format
)
# Node.js comes with the machine; Debian's only where there is none.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Installing needs root: a normal user goes through sudo.
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "setup: installing packages needs root or sudo: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm trees: reinstall only when the lock file changed since the last install.
for dir in ui tools/dev-service tests/ui-e2e; do
  [ -f "$root/$dir/package.json" ] || continue
  stamp="$root/$dir/node_modules/.installed-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/$dir/package-lock.json" "$stamp"; then
    echo "setup: installing the npm packages of $dir (npm ci)"
    (cd "$root/$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$root/$dir/package-lock.json" "$stamp"
  fi
done
