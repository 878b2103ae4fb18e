#!/bin/sh
# The screens of 200 finds made by a seeded search into a temporary folder,
# then png_settings_bench on them, on one core.
#   png_bench.sh path/to/ifs-search path/to/png_settings_bench
set -e
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$1" --headless --quiet --seed 9 --jobs 8 --count 200 --output "$folder" > /dev/null
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
taskset -c "$core" "$2" "$folder"
