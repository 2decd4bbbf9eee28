#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running RAVN5 need.
# Idempotent and quiet: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libsqlite3-dev zlib1g-dev libjsoncpp-dev libmbedtls-dev libssl-dev
  libcurl4-openssl-dev libasio-dev libcpp-httplib-dev libpugixml-dev
  libzip-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-webengine-dev qt6-webchannel-dev
  fonts-wqy-microhei fontconfig
  qt6-translations-l10n
  xvfb libx11-dev libxtst-dev
  # the window manager some journeys run under besides the bare screen
  metacity
  # the libFuzzer build of the fuzz targets (tests/fuzz/README.md)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
