#!/usr/bin/env bash
# steps.sh OURS PEER FILE [RUNS] [STEPS...]: times zr_vintrel_open (OURS) beside another build of
# it (PEER, e.g. the last release's) as whole processes, each opening its own copy of the project
# FILE and then taking the steps of each chain ("open", "open rename save close", ...), the two
# run in turn RUNS times (default 7). Prints per chain and build the medians of user and system
# seconds, wall seconds, minor page faults and peak resident memory (/usr/bin/time -v), of the
# resident memory after the chain's last step as the tool prints it (what a system monitor reads,
# pages lazily freed counted), and the ratios of the medians. A step chain is one quoted argument;
# the default chains are below ("open close idle" needs a peer that knows the idle step).
set -euo pipefail

if [[ $# -lt 3 ]]; then
    echo "usage: steps.sh OURS PEER FILE [RUNS] [STEPS...]" >&2
    exit 2
fi
ours=$(realpath "$1")
peer=$(realpath "$2")
file=$(realpath "$3")
runs=${4:-7}
shift $(($# < 4 ? $# : 4))
chains=("$@")
if [[ ${#chains[@]} -eq 0 ]]; then
    chains=("open" "open rename" "open rename save" "open rename save close" "open close reopen"
        "open reopen" "open close idle")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each build gets its own copy of the bundle and the project: a save rewrites it in place.
for build in ours peer; do
    mkdir -p "$work/$build"
    cp -r "$(dirname "$file")/Vintrel.app" "$work/$build/"
    cp "$file" "$work/$build/project.vntl"
done

# One run under /usr/bin/time: "user system wall minor-faults peak-KiB last-KiB", or nothing on
# failure.
run_once() {
    local tool=$1 build=$2 chain=$3 log="$work/time.log" out="$work/steps.log"
    # shellcheck disable=SC2086 # the chain is split into steps on purpose
    if ! /usr/bin/time -f "%U %S %e %R %M" -o "$log" \
        "$tool" "$work/$build" open "$work/$build/project.vntl" ${chain#open} >"$out" \
        2>/dev/null; then
        echo "steps.sh: $build failed: $chain" >&2
        return 1
    fi
    echo "$(tail -n 1 "$log") $(tail -n 1 "$out" | awk '{ print $2 }')"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-26s %-5s %8s %8s %8s %9s %10s %10s\n' chain build user_s sys_s wall_s faults peak_MiB \
    last_MiB
for chain in "${chains[@]}"; do
    : >"$work/ours.txt"
    : >"$work/peer.txt"
    for ((i = 0; i < runs; ++i)); do
        run_once "$ours" ours "$chain" >>"$work/ours.txt"
        run_once "$peer" peer "$chain" >>"$work/peer.txt"
    done
    declare -A m=()
    for build in ours peer; do
        for col in 1 2 3 4 5 6; do
            m[$build$col]=$(awk -v c=$col '{ print $c }' "$work/$build.txt" | median)
        done
        printf '%-26s %-5s %8.3f %8.3f %8.3f %9d %10.1f %10.1f\n' "$chain" $build \
            "${m[${build}1]}" "${m[${build}2]}" "${m[${build}3]}" "${m[${build}4]}" \
            "$(awk -v k="${m[${build}5]}" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="${m[${build}6]}" 'BEGIN { print k / 1024 }')"
    done
    awk -v u="${m[ours1]}" -v U="${m[peer1]}" -v s="${m[ours2]}" -v S="${m[peer2]}" \
        -v w="${m[ours3]}" -v W="${m[peer3]}" -v f="${m[ours4]}" -v F="${m[peer4]}" \
        -v p="${m[ours5]}" -v P="${m[peer5]}" -v l="${m[ours6]}" -v L="${m[peer6]}" 'BEGIN {
            printf "%-26s %-5s %8.2f %8.2f %8.2f %9.2f %10.2f %10.2f   cpu %.2f\n", "", "ratio",
                u / U, s / S, w / W, f / F, p / P, l / L, (u + s) / (U + S) }'
done
