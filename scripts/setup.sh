#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when all
# packages are present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache clang lld pkg-config git
  libclang-rt-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # display for GL tests, and the window manager of the whole-program tests
  xvfb xauth libgl1-mesa-dri mesa-utils openbox
  # toolkit, GL, sound
  libwxgtk3.2-dev libwxgtk-media3.2-dev
  # the media control's player (GStreamer: AVI, MJPEG, X video output)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x
  libglew-dev libglu1-mesa-dev libgl-dev
  libopenal-dev libopenal1
  # compression and images
  zlib1g-dev libjpeg-dev libpng-dev libgif-dev
  # font maker and fixtures
  libfreetype-dev fonts-dejavu-core imagemagick libjpeg-turbo-progs
  # the media probe that reads the host's movies back (the level tour)
  ffmpeg
  # keyboard snapshots and scripted key presses
  libx11-dev libxtst-dev
  # speech recognition, its model, and the voices of its test recordings
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us espeak-ng sox
  # camera capture and face detection, and the test picture
  libopencv-dev opencv-data python3-skimage
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
