#!/usr/bin/env bash
# Instructions and heap blocks of one refresh, one creation and one query,
# counted with callgrind (stable where times on shared machines are not),
# each against its floor:
#   refresh   one playback message through the plug-in and the host's player,
#             against the same six texts set on six labels of a plain window
#             (and, for comparison, on a window laid out as the plug-in's);
#   creation  one plug-in object made through _getPlugin with a player
#             running, against the same window built with the toolkit alone;
#   query     one plug-in query, per live plug-in: the difference between
#             queries over 1,100 and over 100 live plug-ins, divided by 1,000,
#             so the query's fixed cost stays out.
# Builds what it needs with the default preset. The last line is
# "refresh/floor instructions: R".
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "instructions: valgrind is not installed" >&2; exit 2; }
cmake --preset default >/dev/null
cmake --build --preset default --target instruction_probe allocation_probe >/dev/null

probe=build/default/bench/instruction_probe
counter=build/default/bench/allocation_probe
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# run NAME TIMES ARGS...: instructions and heap blocks per operation.
run() {
  local name=$1 times=$2
  shift 2
  local file="$out/$name.out"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
    "$probe" "$@" "$times" >/dev/null 2>"$out/$name.err" ||
    { cat "$out/$name.err" >&2; exit 1; }
  "$counter" "$@" "$times" >"$out/$name.log"
  local total
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$file")
  instructions[$name]=$((total / times))
  allocations[$name]=$(sed -n 's/^allocations per operation: //p' "$out/$name.log")
}

declare -A instructions allocations
run refresh 200 refresh
run refresh-floor 200 refresh-floor
run refresh-window-floor 200 refresh-window-floor
run create 50 create
run create-floor 50 create-floor
run query-100 20 query 100
run query-1100 20 query 1100

# The plug-in library's own share of a refresh: its functions' exclusive
# instructions (the framework, the window and the name tables are compiled
# into it).
own=$(callgrind_annotate --threshold=100 "$out/refresh.out" 2>/dev/null |
  awk '/libFileInfoPlugin\.so\]/ { gsub(",", "", $1); sum += $1 } END { print sum + 0 }')
refresh_total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/refresh.out")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-21s %12s %12s\n' "" instructions allocations
for name in refresh refresh-floor refresh-window-floor create create-floor; do
  printf '%-21s %12d %12s\n' "$name" "${instructions[$name]}" "${allocations[$name]}"
done
per_live_instructions=$(((instructions[query-1100] - instructions[query-100]) / 1000))
per_live_allocations=$(awk -v a="${allocations[query-1100]}" -v b="${allocations[query-100]}" \
  'BEGIN { printf "%.2f", (a - b) / 1000 }')
printf '%-21s %12d %12s  (per live plug-in)\n' query "$per_live_instructions" \
  "$per_live_allocations"
echo "plug-in library's own share of a refresh: $(awk -v a="$own" -v b="$refresh_total" \
  'BEGIN { printf "%.1f%%", 100 * a / b }')"
echo "refresh/floor allocations: $(ratio "${allocations[refresh]}" "${allocations[refresh-floor]}")"
echo "creation/floor instructions: $(ratio "${instructions[create]}" "${instructions[create-floor]}")"
echo "refresh/window floor instructions: $(ratio "${instructions[refresh]}" "${instructions[refresh-window-floor]}")"
echo "refresh/floor instructions: $(ratio "${instructions[refresh]}" "${instructions[refresh-floor]}")"
