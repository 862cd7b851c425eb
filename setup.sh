#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need (only those missing) and
# configures and builds it in ./build. Used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
          libgl-dev fonts-wqy-microhei libgtest-dev libtag1-dev python3-mutagen
          qt6-translations-l10n desktop-file-utils appstream dpkg-dev lintian
          eyed3 id3v2 kid3-cli ffmpeg libpcre2-dev libicu-dev
          libexiv2-dev libimage-exiftool-perl imagemagick libopencc-dev libopencc-data)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TQ_CMAKE_ARGS:-}
cmake --build build -j"$(nproc)"
