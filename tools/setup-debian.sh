#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop program
# need, when they are missing. Runs apt-get as root (through sudo otherwise).
set -euo pipefail

packages=(
  build-essential clang cmake pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libturbojpeg0-dev
  lua5.4 liblua5.4-dev
  libsdl2-dev libimgui-dev libfreetype-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth x11-utils x11-apps procps xdotool openbox
  libclang-rt-14-dev
  libfluidsynth-dev timgm6mb-soundfont
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
