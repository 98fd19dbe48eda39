#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Idempotent: does nothing but a dpkg query and a locale check when everything is present.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev llvm cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libssl-dev ca-certificates zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libgif-dev libtiff-dev libjpeg-turbo-progs
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  xvfb xauth clang-format nlohmann-json3-dev
  qt6-qpa-plugins libxcb-cursor0 locales mold
  pigz openbox xdotool x11-utils x11-apps libxcb1-dev libxcb-shape0-dev
  qt6-multimedia-dev pulseaudio libpugixml-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the tests that numbers are written alike in every locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
