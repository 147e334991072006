#!/usr/bin/env bash
# Installs everything the project needs to build, run and test on Debian 12, and nothing twice:
# Debian packages are looked up first and apt runs (with one `apt-get update`) only for the missing
# ones; npm packages are installed again only when package-lock.json changed.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)

pacchetti=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  gstreamer1.0-plugins-good gstreamer1.0-libav
  xvfb xauth x11-utils imagemagick
  chromium
  curl libarchive-tools osslsigncode
  python3
  clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix wine wine64
)
command -v node >/dev/null 2>&1 || pacchetti+=(nodejs)
command -v npm >/dev/null 2>&1 || pacchetti+=(npm)

mancanti=()
for p in "${pacchetti[@]}"; do
  stato=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$stato" == "install ok installed" ]] || mancanti+=("$p")
done

if ((${#mancanti[@]})); then
  echo "prepara: installo ${mancanti[*]}"
  sudo_=""
  [[ $(id -u) -eq 0 ]] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
fi

# npm packages: the page-test driver and the fonts that the front end embeds.
cd "$radice"
impronta=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f node_modules/.impronta-lock || "$(cat node_modules/.impronta-lock)" != "$impronta" ]]; then
  echo "prepara: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$impronta" > node_modules/.impronta-lock
fi
