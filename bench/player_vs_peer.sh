#!/usr/bin/env bash
# The player window beside a peer player from Debian (mpv), on the same
# clips, under the same virtual X server (Xvfb), both playing to the same
# null sound sink (a PulseAudio server of the script's own, as the sound
# tests start one): for each, the processor time (user and system) and peak
# resident memory of the whole run, from GNU time, and the pictures shown
# and dropped, then the window's figures over mpv's.
#
#   bench/player_vs_peer.sh [--seconds N] [--runs N] [--items N]
#                           [--size WIDTHxHEIGHT] [--peer-option OPTION]...
#
# The clips are N seconds (30) of H.264 with stereo AAC at 48 kHz in MP4,
# 1280x720 and 1920x1080, made once by make_media into
# build/default/bench/clips/. Both players show the picture at the same
# size: the clip's own, or --size for both. The window runs as the host
# shows it, its plug-in loaded (bench/PlayerWindowRun.cpp); mpv runs with
# its defaults and no configuration, plus any --peer-option given (such as
# --vo=x11, its output without OpenGL, which Xvfb only emulates). The
# pictures of a clip are counted by the window, which shows or drops each
# one; mpv's shown pictures are that count less the pictures mpv says it
# dropped (in output and in decoding). With --items N each player plays a
# playlist of the clip N times over, in one run (the peak then shows what a
# playlist holds on to); with --runs N each player makes N runs and the
# median of each figure is printed. It times, so run it on a quiet machine;
# it builds what it needs with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
runs=1
items=1
size=
peer=()
arguments=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --items) items=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --peer-option) peer+=("$2"); shift 2 ;;
    *) echo "usage: bench/player_vs_peer.sh [--seconds N] [--runs N] [--items N]" \
         "[--size WIDTHxHEIGHT] [--peer-option OPTION]..." >&2
       exit 2 ;;
  esac
done

for tool in mpv /usr/bin/time xvfb-run pulseaudio pacat; do
  if ! command -v "$tool" >/dev/null; then
    echo "player_vs_peer: $tool is missing; scripts/setup.sh --bench installs it" >&2
    exit 1
  fi
done

# Everything below runs on a virtual X server of its own, large enough for
# the window with a 1920x1080 picture and its controls.
if [ -z "${PLAYER_VS_PEER_DISPLAY:-}" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target make_media player_window_run >/dev/null
  export PLAYER_VS_PEER_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 2560x1600x24" "$0" "${arguments[@]}"
fi

build=build/default
clips=$build/bench/clips
mkdir -p "$clips"
work=$(mktemp -d)
sound=
silence=
cleanup() {
  [ -n "$silence" ] && kill "$silence" 2>/dev/null || true
  [ -n "$sound" ] && kill "$sound" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The null sink: a PulseAudio server whose settings, cookie and socket stay
# in the work folder, with a stream of silence asking for 20 ms of latency
# beside the players (a null sink with no such stream renders two seconds
# at a time).
HOME=$work XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --no-cpu-limit --load=module-null-sink \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
  2>"$work/server.log" &
sound=$!
for _ in $(seq 1 100); do
  [ -S "$work/native" ] && pacat --server="unix:$work/native" --list-sinks >/dev/null 2>&1 &&
    break
  sleep 0.1
done
export PULSE_SERVER="unix:$work/native"
export PULSE_COOKIE="$work/cookie"
pacat --playback --raw --latency-msec=20 /dev/zero 2>"$work/silence.log" &
silence=$!
sleep 1

cat >"$work/count.lua" <<'EOF'
-- Adds up mpv's dropped pictures (in output, in decoding) as each file
-- ends, and writes the sum.
local path = mp.get_opt("counts")
local dropped = 0
mp.add_hook("on_unload", 50, function()
    dropped = dropped + mp.get_property_number("frame-drop-count", 0) +
              mp.get_property_number("decoder-frame-drop-count", 0)
    local file = io.open(path, "w")
    file:write(string.format("%d\n", dropped))
    file:close()
end)
EOF

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: one run under GNU time; appends "cpu peak_mib" to
# $work/NAME.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%U %S %M" -o "$work/time" timeout 300 "$@" >"$work/out" 2>"$work/err" || {
    echo "player_vs_peer: $name failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  awk '{ printf "%.2f %.1f\n", $1 + $2, $3 / 1024 }' "$work/time" >>"$work/$name"
}

printf '%-24s %-8s %8s %9s %7s %8s\n' clip player cpu_s peak_MiB shown dropped
for geometry in 1280x720 1920x1080; do
  clip=$clips/clip-${geometry}-${seconds}s.mp4
  [ -f "$clip" ] || "$build/devhost/make_media" clip-mp4 "$clip" "$seconds" "$geometry"
  shown=${size:-$geometry}
  playlist=()
  for _ in $(seq 1 "$items"); do
    playlist+=("$clip")
  done
  rm -f "$work/window" "$work/mpv" "$work/window-counts" "$work/mpv-counts"
  for _ in $(seq 1 "$runs"); do
    measure window "$build/bench/player_window_run" "$shown" "${playlist[@]}"
    # "clip.mp4 ended at 0:29: 749 pictures shown, 0 dropped, 30.0 s of sound played", an
    # item a line
    sed -E 's/.*: ([0-9]+) pictures shown, ([0-9]+) dropped.*/\1 \2/' "$work/out" |
      awk '{ shown += $1; dropped += $2 } END { print shown, dropped }' >>"$work/window-counts"
    measure mpv mpv --no-config --really-quiet --ao=pulse --geometry="$shown" \
      --script="$work/count.lua" --script-opts="counts=$work/drops" "${peer[@]}" \
      "${playlist[@]}"
    cat "$work/drops" >>"$work/mpv-counts"
  done
  window_cpu=$(cut -d' ' -f1 "$work/window" | median)
  window_mib=$(cut -d' ' -f2 "$work/window" | median)
  window_shown=$(cut -d' ' -f1 "$work/window-counts" | median)
  window_dropped=$(cut -d' ' -f2 "$work/window-counts" | median)
  pictures=$(awk '{ print $1 + $2 }' "$work/window-counts" | median)
  mpv_cpu=$(cut -d' ' -f1 "$work/mpv" | median)
  mpv_mib=$(cut -d' ' -f2 "$work/mpv" | median)
  mpv_dropped=$(median <"$work/mpv-counts")
  mpv_shown=$(echo "$pictures $mpv_dropped" | awk '{ print $1 - $2 }')
  label="$geometry in $shown"
  [ "$items" -gt 1 ] && label="$label x$items"
  printf '%-24s %-8s %8s %9s %7s %8s\n' "$label" window "$window_cpu" "$window_mib" \
    "$window_shown" "$window_dropped"
  printf '%-24s %-8s %8s %9s %7s %8s\n' "$label" mpv "$mpv_cpu" "$mpv_mib" "$mpv_shown" \
    "$mpv_dropped"
  awk -v c1="$window_cpu" -v c2="$mpv_cpu" -v m1="$window_mib" -v m2="$mpv_mib" \
    -v s1="$window_shown" -v s2="$mpv_shown" -v label="$label" \
    'BEGIN { printf "%-24s window/mpv: cpu %.2f, peak memory %.2f, shown %.2f\n", label,
             c1 / c2, m1 / m2, s1 / s2 }'
done
