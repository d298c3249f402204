#!/usr/bin/env bash
# Builds the Debian package from the default configuration's build folder
# (scripts/check.sh builds it), shows its dependencies, and runs the host
# from the package's contents unpacked into a folder and then moved: it must
# find its plug-in there and print the sample's six rows. lintian checks the
# package where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
[ -f "$build/CPackConfig.cmake" ] || { echo "package: configure and build $build first" >&2; exit 1; }
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/fileinfo-devhost_*.deb)
dpkg-deb --info "$package"
dpkg-deb --field "$package" Depends | grep -q . || { echo "package: no dependencies listed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/unpacked"
mv "$work/unpacked" "$work/moved"
rows=$("$work/moved/usr/bin/devhost" --print)
echo "$rows"
[ "$(printf '%s\n' "$rows" | grep -c ': ')" -eq 6 ] || { echo "package: the moved host did not print six rows" >&2; exit 1; }

if command -v lintian >/dev/null; then
  # Errors fail the job; warnings are shown.
  lintian --fail-on error "$package"
fi
