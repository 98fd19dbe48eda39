#!/usr/bin/env bash
# Every export codec and container through the export command and through the ffmpeg program
# with the same settings: the source's size (640x480) and rate (30 per second), the same quality
# (quantizer scale 3, constant rate factor 18), pixel format and PCM sound, each library choosing
# its own threads. Every output's frames are counted by decoding it (ffprobe -count_frames); one
# frame missing fails the run. With RUNS above 0 each pair is then timed RUNS times in turn and
# the median wall seconds and their ratio printed (quote the ratio: the machine is shared).
#
# Usage: codecs.sh EXPORT_COMMAND [RUNS] [FOLDER]
#   EXPORT_COMMAND: build/bench/export_movie/zr_export_movie
set -euo pipefail

export_command=$(realpath "${1:?usage: codecs.sh EXPORT_COMMAND [RUNS] [FOLDER]}")
runs=${2:-0}
folder=${3:-$(mktemp -d "${TMPDIR:-/tmp}/zr-export-codecs-XXXXXX")}
mkdir -p "$folder"
cd "$folder"

rate=30
# name container codec seconds ffmpeg's video arguments (its sound follows the container)
cases=(
    "mjpeg-avi avi mjpeg 60 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p"
    "mjpeg-mov mov mjpeg 60 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p"
    "h264-mov mov h264 20 -c:v libx264 -crf 18 -pix_fmt yuv420p"
    "h264-avi avi h264 20 -c:v libx264 -crf 18 -bf 0 -pix_fmt yuv420p"
    "png-mov mov png 10 -c:v png -pix_fmt rgb24"
    "png-avi avi png 10 -c:v png -pix_fmt rgb24"
    "raw-mov mov raw 10 -c:v rawvideo -pix_fmt rgb24"
    "raw-avi avi raw 10 -c:v rawvideo -pix_fmt bgr24"
)

source_of() {
    local seconds=$1 file="source-$1.mp4"
    if [[ ! -s $file ]]; then
        ffmpeg -v error -nostdin -y \
            -f lavfi -i "testsrc2=size=640x480:rate=$rate:duration=$seconds" \
            -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
            -c:v libx264 -pix_fmt yuv420p -c:a aac "$file"
    fi
    echo "$file"
}

frames_of() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "$1"
}

# Wall seconds of one run of the command.
wall() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }'
}

failed=0
for line in "${cases[@]}"; do
    read -r name container codec seconds ffmpeg_video <<<"$line"
    source=$(source_of "$seconds")
    sound=pcm_s16le
    [[ $container == mov ]] && sound=pcm_s16be
    ours=("$export_command" "$container" "$codec" "$source" "ours-$name.$container")
    # shellcheck disable=SC2206
    theirs=(ffmpeg -v error -nostdin -y -i "$source" $ffmpeg_video -c:a "$sound" "ffmpeg-$name.$container")
    "${ours[@]}"
    "${theirs[@]}"
    want=$((seconds * rate))
    got_ours=$(frames_of "ours-$name.$container")
    got_theirs=$(frames_of "ffmpeg-$name.$container")
    status=ok
    if [[ $got_ours != "$want" || $got_theirs != "$want" ]]; then
        status=MISSING
        failed=1
    fi
    printf '%-10s frames: ours %s, ffmpeg %s of %s %s\n' "$name" "$got_ours" "$got_theirs" "$want" "$status"
    if ((runs > 0)); then
        a=() b=()
        for ((i = 0; i < runs; ++i)); do
            a+=("$(wall "${ours[@]}")")
            b+=("$(wall "${theirs[@]}")")
        done
        ma=$(printf '%s\n' "${a[@]}" | median)
        mb=$(printf '%s\n' "${b[@]}" | median)
        printf '%-10s wall median: ours %s s, ffmpeg %s s, ratio %.3f\n' "$name" "$ma" "$mb" \
            "$(echo "$ma / $mb" | bc -l)"
    fi
    rm -f "ours-$name.$container" "ffmpeg-$name.$container"
done
exit "$failed"
