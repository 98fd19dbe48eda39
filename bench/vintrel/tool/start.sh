#!/usr/bin/env bash
# start.sh OPEN PEER FOLDER [PAIRS]: the authoring program's start to its main window painted
# (OPEN = zr_vintrel_open, run as `OPEN FOLDER start` on the bundle `OPEN FOLDER make 1` made)
# beside the minimal Qt programs of PEER (zr_startup_peer), which end once painted too:
# `PEER --app`, a main window with a menu bar and a line of text, and `PEER 1`, one plain window
# without text. Whole processes under /usr/bin/time -v, offscreen unless QT_QPA_PLATFORM says
# otherwise, in turns PAIRS times (default 15). Prints the medians of cpu seconds (perf's task
# clock, or user + system), wall seconds, minor page faults and peak resident memory of each, and
# the ratios of ours to each peer.
set -euo pipefail

if [[ $# -lt 3 ]]; then
    echo "usage: start.sh OPEN PEER FOLDER [PAIRS]" >&2
    exit 2
fi
open=$(realpath "$1")
peer=$(realpath "$2")
folder=$(realpath "$3")
pairs=${4:-15}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: "cpu wall minor-faults peak-KiB" appended to the side's file. /usr/bin/time counts
# in hundredths of a second, coarse beside a start of a tenth: when perf can count, the cpu time
# is its task clock and the wall time its elapsed time, from the start of the run to its end.
run_once() {
    local side=$1
    shift
    local counter=()
    [[ $use_perf == yes ]] && counter=(perf stat -e task-clock -o "$work/perf.log" --)
    if ! "${counter[@]}" /usr/bin/time -v -o "$work/time.log" "$@" >/dev/null 2>&1; then
        echo "start.sh: $side failed: $*" >&2
        exit 1
    fi
    local times
    times=$(awk -F': ' '
        /User time/ { u = $2 } /System time/ { s = $2 }
        /Elapsed/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; ++i) w = w * 60 + p[i] }
        END { print u + s, w }' "$work/time.log")
    [[ $use_perf == yes ]] && times=$(awk '
        / task-clock/ { c = $1 / 1000 } / seconds time elapsed/ { w = $1 }
        END { print c, w }' "$work/perf.log")
    awk -F': ' -v times="$times" '
        /Minor/ { f = $2 } /Maximum resident/ { m = $2 }
        END { print times, f, m }' "$work/time.log" >>"$work/$side.txt"
}

use_perf=no
if command -v perf >/dev/null && perf stat -e task-clock -o /dev/null -- true 2>/dev/null; then
    use_perf=yes
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((i = 0; i < pairs; ++i)); do
    run_once ours "$open" "$folder" start
    run_once app "$peer" --app
    run_once plain "$peer" 1
done

declare -A m=()
printf '%-6s %8s %8s %8s %9s\n' side cpu_s wall_s faults peak_MiB
for side in ours app plain; do
    for col in 1 2 3 4; do
        m[$side$col]=$(awk -v c=$col '{ print $c }' "$work/$side.txt" | median)
    done
    printf '%-6s %8.4f %8.4f %8d %9.1f\n' $side "${m[${side}1]}" "${m[${side}2]}" \
        "${m[${side}3]}" "$(awk -v k="${m[${side}4]}" 'BEGIN { print k / 1024 }')"
done
for side in app plain; do
    awk -v c="${m[ours1]}" -v C="${m[${side}1]}" -v w="${m[ours2]}" -v W="${m[${side}2]}" \
        -v f="${m[ours3]}" -v F="${m[${side}3]}" -v p="${m[ours4]}" -v P="${m[${side}4]}" \
        -v s=$side 'BEGIN { printf "ours/%-5s cpu %.2f  wall %.2f  faults %.2f  peak %.2f\n",
            s, c / C, w / W, f / F, p / P }'
done
