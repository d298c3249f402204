#!/usr/bin/env bash
# The main job: installs what is missing, builds the development host and the
# plug-in, and plays the built-in sample, showing the plug-in's window.
#
#   scripts/run.sh                    on this display; without one, the rows
#                                     are printed and the window written as
#                                     devhost-window.png
#   scripts/run.sh [options] [file]   any devhost arguments (devhost --help)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The tests need tools the main job does not install: a build folder made
# here leaves them out, until scripts/check.sh (which installs the tools)
# turns them on; one where they are on keeps them.
tests=OFF
if grep -qx 'FILEINFO_BUILD_TESTS:BOOL=ON' build/default/CMakeCache.txt 2>/dev/null; then
  tests=ON
fi
cmake --preset default -DFILEINFO_BUILD_TESTS=$tests -DFILEINFO_BUILD_BENCHMARKS=$tests >/dev/null
cmake --build --preset default --target devhost FileInfoPlugin

devhost=build/default/devhost/devhost

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  "$devhost" --print --screenshot devhost-window.png
  echo "No display: the window was written to $(pwd)/devhost-window.png"
else
  exec "$devhost" "$@"
fi
