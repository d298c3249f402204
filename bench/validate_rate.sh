#!/usr/bin/env bash
# How many cases a second `devhost --validate` runs, each in a child process
# of its own: 1,000 scenario files with --jobs 1 and with --jobs 2, and a
# fuzzing run of 2,000 cases. Times, so run it on a quiet machine; builds
# what it needs with the default preset.
#
#   bench/validate_rate.sh [library.so]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target devhost FileInfoPlugin >/dev/null
devhost=build/default/devhost/devhost
library=()
[ $# -gt 0 ] && library=(--library "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 1000); do
  printf '{"player": {"videoRenderer": "V%d", "streams": [{"kind": "video", "fourCC": "XVID"}]},
  "messages": ["Playback.Playing.New", "Playback.Stopped", "Playback.Closed"]}\n' "$i" \
    >"$work/case-$i.json"
done

# rate LABEL COUNT ARGS...: runs the host, prints cases a second.
rate() {
  local label=$1 count=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  "$devhost" "${library[@]}" --validate --only-failed "$@" >"$work/out.txt"
  end=$(date +%s.%N)
  tail -n 1 "$work/out.txt" | grep -q "^$count passed, 0 failed$" ||
    { echo "validate_rate: $label did not pass:" >&2; cat "$work/out.txt" >&2; exit 1; }
  awk -v label="$label" -v n="$count" -v s="$start" -v e="$end" \
    'BEGIN { printf "%-32s %6d cases %7.2f s %8.1f cases/s\n", label, n, e - s, n / (e - s) }'
}

rate "1,000 files, --jobs 1" 1000 "$work" --jobs 1
rate "1,000 files, --jobs 2" 1000 "$work" --jobs 2
rate "1,000 files, --in-process" 1000 "$work" --in-process
rate "--fuzz 2000 --seed 1, --jobs 2" 2000 --fuzz 2000 --seed 1 --jobs 2
