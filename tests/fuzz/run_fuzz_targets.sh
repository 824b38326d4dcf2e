#!/usr/bin/env bash
# Makes the seed corpora from the shipped data folder and runs each fuzz target for a bounded time.
# A crash, a leak, an input running longer than 10 s or an unsound error fails the run.
# Usage: tests/fuzz/run_fuzz_targets.sh BUILD_FOLDER SECONDS_PER_TARGET
set -euo pipefail
build=$(readlink -f "$1")
seconds=$2
data="$(dirname "$(readlink -f "$0")")/../../data"
corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/data_file_fuzz" "$corpus/json_editor_fuzz"

# data_file_fuzz: a byte choosing the file (its place in this list), then the file's text.
# json_editor_fuzz: a byte choosing the array conversion, key paths up to a NUL, then the document.
choice=0
for file in config.json events.json gestures.json mode_controller.json in_air_keyboard.json \
    ml_models/body/default/squat_down.csv; do
    { printf "\\$(printf '%03o' "$choice")"; cat "$data/$file"; } >"$corpus/data_file_fuzz/$choice"
    if [[ $file == *.json ]]; then
        { printf '\001modes/area_of_interest\ngeneral/camera/camera_w\nkeys/a/x\000'; cat "$data/$file"; } \
            >"$corpus/json_editor_fuzz/$choice"
    fi
    choice=$((choice + 1))
done

for target in json_editor_fuzz data_file_fuzz; do
    echo "fuzz: $target for $seconds s"
    (cd "$build" && "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
        -print_final_stats=1 "corpus/$target" 2>"$target.log") || {
        tail -n 60 "$build/$target.log"
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/$target.log" || true
done
