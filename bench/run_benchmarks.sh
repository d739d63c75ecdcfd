#!/usr/bin/env bash
# Benchmarks of zov_pre: builds the release program and the floor walk in build-bench,
# makes the synthetic megawad and the clustered-name directory when they are missing, and
# in one hyperfine run per input times `zov_pre -p` beside the floor walk and `cat` on
# freedoom2.wad and on the megawad, pinned to one core, and the first two again in turns
# (bench/in_turns.cpp). Prints the ratios of the medians,
# how warm `cat` was, the peak memory of both zov_pre runs, the callgrind instruction
# counts of zov_pre and the floor walk on freedoom2, the megawad and the clustered
# directory, the micro-benchmarks, and a summary table for the README.
#
# Usage: bench/run_benchmarks.sh [--profile] [--no-micro]
#   --profile   also print the top functions of the freedoom2 and megawad runs
#   --no-micro  skip the micro-benchmarks
# Environment: RUNS (20), WARMUP (3), TURNS (200), FREEDOOM2 (/usr/share/games/doom/freedoom2.wad).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=$build/bench-work
runs=${RUNS:-20}
warmup=${WARMUP:-3}
freedoom2=${FREEDOOM2:-/usr/share/games/doom/freedoom2.wad}
profile=0
micro=1
for arg in "$@"; do
    case $arg in
    --profile) profile=1 ;;
    --no-micro) micro=0 ;;
    *)
        echo "unknown option: $arg" >&2
        exit 2
        ;;
    esac
done

# Tools, installed when absent (the script runs as root).
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v valgrind >/dev/null || missing+=(valgrind)
command -v python3 >/dev/null || missing+=(python3)
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v cmake >/dev/null || missing+=(cmake)
[ -f "$freedoom2" ] || missing+=(freedoom)
if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    apt-get update -qq && apt-get install -y -qq "${missing[@]}"
fi

mkdir -p "$work"
echo "== building Release in $build"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
if ! { cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DZOV_BUILD_BENCHMARKS=ON -DZOV_BUILD_TESTS=OFF &&
    cmake --build "$build" --target zov_pre floor_walk in_turns make_megawad make_clustered_wad \
        zov_micro_bench; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    exit 1
fi
zov=$build/zov_pre
floor=$build/bench/floor_walk

# Working directories: each holds its zov.ini, and the TDT file is written there.
fd2_dir=$work/freedoom2
mega_dir=$work/megawad
clustered_dir=$work/clustered
mkdir -p "$fd2_dir" "$mega_dir" "$clustered_dir"
sed "s|^IWAD_FILE = .*|IWAD_FILE = $freedoom2|" "$root/bench/freedoom2.ini" >"$fd2_dir/zov.ini"
if [ ! -f "$mega_dir/megawad.wad" ] || [ "$build/bench/make_megawad" -nt "$mega_dir/megawad.wad" ]; then
    echo "== generating the megawad in $mega_dir"
    "$build/bench/make_megawad" "$mega_dir"
fi
mega_files=("$mega_dir/megawad.wad" "$mega_dir/megapwad.wad")
if [ ! -f "$clustered_dir/clustered.wad" ] ||
    [ "$build/bench/make_clustered_wad" -nt "$clustered_dir/clustered.wad" ]; then
    "$build/bench/make_clustered_wad" "$clustered_dir" >/dev/null
fi

# One core for every timed run, where taskset is at hand: the runs then don't move from
# core to core, and the three commands of a run are timed alike.
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c 0)
fi
echo "== hyperfine: $warmup warm-up runs, $runs runs each${pin[*]:+, under ${pin[*]}}"
# Without a shell (-N), whose start would weigh on every side of a 3 ms run: zov_pre, the
# floor walk of the same WADs and cat of them, timed from the folder that holds the
# zov.ini, output to /dev/null.
csv=$work/hyperfine.csv
time_run() { # dir name-suffix wad-files...
    local dir=$1 name=$2
    shift 2
    local files
    files=$(printf "'%s' " "$@")
    (cd "$dir" && "${pin[@]}" hyperfine -N --warmup "$warmup" --runs "$runs" --style basic \
        --output=null --export-csv "$work/hyperfine.$name.csv" \
        --export-json "$work/hyperfine.$name.json" \
        --export-markdown "$work/hyperfine.$name.md" -n "zov-$name" "'$zov' -p" \
        -n "floor-$name" "'$floor' $files" -n "cat-$name" "cat $files")
}
time_run "$fd2_dir" freedoom2 "$freedoom2"
time_run "$mega_dir" megawad "${mega_files[@]}"
cat "$work/hyperfine.freedoom2.csv" >"$csv"
tail -n +2 "$work/hyperfine.megawad.csv" >>"$csv"

# A column of a command's row, in seconds, from the CSV
# (command,mean,stddev,median,user,system,min,max).
column() { awk -F, -v name="$1" -v col="$2" '$1 == name { print $col }' "$csv"; }
median() { column "$1" 4; }
cpu() { # mean user and system time
    awk -v u="$(column "$1" 5)" -v s="$(column "$1" 6)" \
        'BEGIN { printf "user %.1f ms, system %.1f ms", u * 1000, s * 1000 }'
}
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# How warm cat's input was: its first timed run beside its last, and its median beside
# its fastest. A file not yet fully cached makes cat slow at first and the ratios to it
# low; a median near the fastest run is a cat that read from the cache throughout, and a
# spread without a slow start is a machine busy with other work.
cat_warmth() { # hyperfine JSON file, command name
    python3 - "$1" "$2" <<'PY'
import json, statistics, sys
runs = next(r["times"] for r in json.load(open(sys.argv[1]))["results"]
            if r["command"] == sys.argv[2])
first, last, fastest = runs[0], runs[-1], min(runs)
median = statistics.median(runs)
slower = (median / fastest - 1) * 100
if first > last * 1.25:
    words = "still warming: its first run took %.1f times its last" % (first / last)
elif slower <= 10:
    words = "warm: its median is within 10 % of its fastest run"
else:
    words = ("warm but unsteady: its median is %.0f %% above its fastest run, its first run "
             "no slower than its last (a busy machine?)" % slower)
print("first run %.2f ms, last %.2f ms, fastest %.2f ms, median %.2f ms: %s"
      % (first * 1e3, last * 1e3, fastest * 1e3, median * 1e3, words))
PY
}

zov_fd2=$(median zov-freedoom2)
floor_fd2=$(median floor-freedoom2)
cat_fd2=$(median cat-freedoom2)
zov_mega=$(median zov-megawad)
floor_mega=$(median floor-megawad)
cat_mega=$(median cat-megawad)
floor_ratio_fd2=$(ratio "$zov_fd2" "$floor_fd2")
floor_ratio_mega=$(ratio "$zov_mega" "$floor_mega")
ratio_fd2=$(ratio "$zov_fd2" "$cat_fd2")
ratio_mega=$(ratio "$zov_mega" "$cat_mega")
echo
echo "== ratios of medians: zov_pre / floor walk, zov_pre / cat"
echo "freedoom2: $(ms "$zov_fd2") / $(ms "$floor_fd2") = $floor_ratio_fd2 (target <= 1.4);" \
    "/ $(ms "$cat_fd2") = $ratio_fd2"
echo "megawad:   $(ms "$zov_mega") / $(ms "$floor_mega") = $floor_ratio_mega (target <= 1.3);" \
    "/ $(ms "$cat_mega") = $ratio_mega"
for name in zov-freedoom2 floor-freedoom2 cat-freedoom2 zov-megawad floor-megawad cat-megawad; do
    echo "$name: $(cpu $name) (means)"
done
echo "cat, freedoom2: $(cat_warmth "$work/hyperfine.freedoom2.json" cat-freedoom2)"
echo "cat, megawad:   $(cat_warmth "$work/hyperfine.megawad.json" cat-megawad)"

# The same two runs in turns (bench/in_turns.cpp): each round starts zov_pre, then the
# floor walk, so that a change of the machine's speed, which hyperfine's run of one
# command after the other's meets with one side only, slows both alike.
turns=${TURNS:-200}
echo
echo "== in turns: zov_pre, then the floor walk, $((5 * turns)) rounds on freedoom2 and $turns on the megawad"
(cd "$fd2_dir" && "${pin[@]}" "$build/bench/in_turns" $((5 * turns)) -- "$zov" -p -- "$floor" "$freedoom2")
(cd "$mega_dir" && "${pin[@]}" "$build/bench/in_turns" "$turns" -- "$zov" -p -- "$floor" "${mega_files[@]}")

# Peak memory: Maximum resident set size of one run, in KiB.
peak_kib() {
    (cd "$1" && /usr/bin/time -v -o "$work/time.txt" "$zov" -p >/dev/null)
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
peak_fd2=$(peak_kib "$fd2_dir")
peak_mega=$(peak_kib "$mega_dir")
echo
echo "== peak memory (maximum resident set size)"
echo "freedoom2: $(mib "$peak_fd2") (target < 8 MiB)"
echo "megawad:   $(mib "$peak_mega") (target < 64 MiB)"

# Instruction count: total Ir of a callgrind run of a command.
callgrind_run() { # dir output-file command...
    local dir=$1 out=$2
    shift 2
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log")
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}
group() { echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }
clustered_wad=$clustered_dir/clustered.wad
ir_fd2=$(callgrind_run "$fd2_dir" "$work/callgrind.freedoom2.out" "$zov" -p)
ir_mega=$(callgrind_run "$mega_dir" "$work/callgrind.megawad.out" "$zov" -p)
ir_clustered=$(callgrind_run "$clustered_dir" "$work/callgrind.clustered.out" "$zov" -p)
floor_ir_fd2=$(callgrind_run "$fd2_dir" "$work/callgrind.floor-freedoom2.out" "$floor" "$freedoom2")
floor_ir_mega=$(callgrind_run "$mega_dir" "$work/callgrind.floor-megawad.out" "$floor" "${mega_files[@]}")
floor_ir_clustered=$(callgrind_run "$clustered_dir" "$work/callgrind.floor-clustered.out" "$floor" "$clustered_wad")
echo
echo "== callgrind instructions (Ir): zov_pre, floor walk"
echo "freedoom2: $(group "$ir_fd2") (target <= 6,000,000), floor $(group "$floor_ir_fd2")"
echo "megawad:   $(group "$ir_mega") (target <= 200,000,000), floor $(group "$floor_ir_mega")"
echo "clustered: $(group "$ir_clustered") (target <= 28,000,000), floor $(group "$floor_ir_clustered")"

# The 15 costliest functions of a callgrind output: by self cost, and by inclusive
# cost among the program's own functions (the wrappers above main left out).
top_functions() { # callgrind output file
    echo "-- by self cost"
    callgrind_annotate --inclusive=no "$1" 2>/dev/null |
        awk '/file:function/ { on = 1; next } on && NF && !/^-+$/ && n++ < 15'
    echo "-- by inclusive cost"
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
        awk '/file:function/ { on = 1; next } on && /zov::/ && n++ < 15'
}
if ((profile)); then
    echo
    echo "== profile, freedoom2 run"
    top_functions "$work/callgrind.freedoom2.out"
    echo
    echo "== profile, megawad run"
    top_functions "$work/callgrind.megawad.out"
fi

if ((micro)); then
    echo
    echo "== micro-benchmarks"
    "$build/bench/zov_micro_bench" --benchmark_min_time=0.2 | tee "$work/micro.txt"
fi

verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "missed" }'; }
summary=$work/summary.md
{
    echo "Measured $(date -u +%Y-%m-%d) on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, commit $(git -C "$root" rev-parse --short HEAD); medians of $runs runs after $warmup warm-up runs${pin[*]:+, under ${pin[*]}}."
    echo
    echo "| run | instructions | floor | target | zov_pre -p | floor | × floor | target | cat | × cat | peak memory | target |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
    echo "| freedoom2.wad | $(group "$ir_fd2") | $(group "$floor_ir_fd2") | <= 6 M ($(verdict "$ir_fd2" 6000000)) | $(ms "$zov_fd2") | $(ms "$floor_fd2") | $floor_ratio_fd2 | <= 1.4 ($(verdict "$floor_ratio_fd2" 1.4)) | $(ms "$cat_fd2") | $ratio_fd2 | $(mib "$peak_fd2") | < 8 MiB ($(verdict "$peak_fd2" 8191)) |"
    echo "| megawad + PWAD | $(group "$ir_mega") | $(group "$floor_ir_mega") | <= 200 M ($(verdict "$ir_mega" 200000000)) | $(ms "$zov_mega") | $(ms "$floor_mega") | $floor_ratio_mega | <= 1.3 ($(verdict "$floor_ratio_mega" 1.3)) | $(ms "$cat_mega") | $ratio_mega | $(mib "$peak_mega") | < 64 MiB ($(verdict "$peak_mega" 65535)) |"
    echo "| clustered directory | $(group "$ir_clustered") | $(group "$floor_ir_clustered") | <= 28 M ($(verdict "$ir_clustered" 28000000)) | | | | | | | | |"
} >"$summary"
echo
echo "== summary (also in $summary)"
cat "$summary"
