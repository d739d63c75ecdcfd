#!/usr/bin/env bash
# zov_tdt picture on crafted WADs that once took minutes (bench/make_picture_bounds_wads.cpp):
# builds Release in build-bench and gives each run's processor time and peak memory
# (/usr/bin/time). Target: under 2 s of CPU and 256 MB each.
#   bench/run_picture_bounds.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOV_BENCH_BUILD:-$root/build-bench}
work=$build/picture-bounds

if [ ! -x /usr/bin/time ]; then
    echo "== installing time"
    apt-get update -qq && apt-get install -y -qq time
fi
mkdir -p "$work"
echo "== building Release in $build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOV_BUILD_BENCHMARKS=ON \
    -DZOV_BUILD_TESTS=OFF -DZOV_PICTURES=ON &&
    cmake --build "$build" -j2 --target zov_tdt make_picture_bounds_wads; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    exit 1
fi
"$build/bench/make_picture_bounds_wads" "$work" >/dev/null

printf '%-16s %10s %12s  %s\n' "WAD" "CPU (s)" "peak (MB)" "what zov_tdt said"
for case in shared_chain staggered_chain piled; do
    dir=$work/$case
    rm -rf "$dir/pics"
    stats=$(cd "$dir" && /usr/bin/time -f '%U %S %M' "$build/zov_tdt" picture --all -o pics \
        2>&1 >"$dir/out.txt" | tail -1) || true
    read -r user system peak_kb <<<"$stats"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    peak=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
    printf '%-16s %10s %12s  %s\n' "$case" "$cpu" "$peak" "$(head -c 100 "$dir/out.txt" | head -1)"
done
