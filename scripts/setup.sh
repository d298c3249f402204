#!/usr/bin/env bash
# Installs the Debian packages that building and running need, and with
# --tests those the tests and checks need too.
#
#   scripts/setup.sh           build and run: the main job (scripts/run.sh)
#   scripts/setup.sh --tests   also GoogleTest, Google Benchmark, Qt 5.15,
#                              Xvfb, a sound server, clang, valgrind, and
#                              lintian, man and bash-completion
#   scripts/setup.sh --bench   what --tests installs, and a peer player
#                              (mpv) and GNU time for
#                              bench/player_vs_peer.sh
#
# Safe to run again: packages already present are left as they are, and the
# package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # Qt 6 Widgets, and Qt Multimedia for the player window's sound
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-multimedia-dev
  # the context's recursive mutex
  libboost-thread-dev
  # media files in the development host, and the pictures it plays
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # readable text in offscreen screenshots
  fonts-dejavu-core
)

case "${1:-}" in
  "") ;;
  --tests | --bench)
    packages+=(
      # the test and benchmark frameworks
      libgtest-dev libgmock-dev libbenchmark-dev
      # Qt 5.15 (the qt5 configuration), with its audio plug-ins: Qt 5
      # reaches the sound server only through them
      qtbase5-dev qttools5-dev qttools5-dev-tools qtmultimedia5-dev
      libqt5multimedia5-plugins
      # a real display for the desktop tests, a sound server with a null
      # output for the sound tests
      xvfb xauth pulseaudio pulseaudio-utils
      # the fuzz targets (clang with libFuzzer), the memory check
      clang libclang-rt-14-dev valgrind
      # the package check: CPack's dependency list (dpkg-shlibdeps, file),
      # lintian, and the manual page and bash completion it tries
      dpkg-dev file lintian man-db bash-completion
    )
    if [ "$1" = --bench ]; then
      # the player window's benchmark: the player it is measured against,
      # and GNU time for the processor time and peak memory of each
      packages+=(mpv time)
    fi
    ;;
  *)
    echo "setup: unknown argument '$1' (none, --tests or --bench)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages already installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
