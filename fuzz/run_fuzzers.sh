#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a bounded time from the
# committed seed corpus and the kept regression inputs. Exits non-zero on any finding
# (crash, sanitizer report, leak, timeout or out-of-memory); the finding's input is
# left in the findings directory and its path printed.
#
#   FUZZ_SECONDS   seconds per target (default 60; four targets)
#   FUZZ_TARGETS   targets to run (default "program configuration options tdt picture")
#   FUZZ_BUILD_DIR build directory (default build-fuzz)
#   FUZZ_FINDINGS  where findings go (default $FUZZ_BUILD_DIR/findings)
#   FUZZ_KEEP_CORPUS  a directory in which to keep each target's grown corpus
#                  (default: a scratch directory, removed at the end)
#   FUZZ_FLAGS     more libFuzzer flags, e.g. "-jobs=2 -workers=2"
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-program configuration options tdt picture}
build=${FUZZ_BUILD_DIR:-build-fuzz}
findings=${FUZZ_FINDINGS:-$build/findings}

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DZOV_FUZZ=ON -DZOV_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" -j2 --target fuzz_program fuzz_configuration fuzz_options fuzz_tdt fuzz_picture \
    > /dev/null

if command -v llvm-symbolizer > /dev/null; then
    export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer)}
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# A smaller quarantine than the default 256 MB keeps long runs well under the RSS limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

status=0
for target in $targets; do
    case $target in
        program | picture) max_len=65536 ;;
        *) max_len=4096 ;;
    esac
    corpus=${FUZZ_KEEP_CORPUS:-$scratch}/$target
    mkdir -p "$corpus"
    # The committed corpus is copied: the fuzzer adds what it finds to its first directory.
    cp fuzz/corpus/"$target"/* "$corpus"/
    regressions=tests/fuzz_regressions/$target
    [ -d "$regressions" ] || regressions=

    echo "== fuzz_$target: $seconds s"
    if ! "$build/fuzz/fuzz_$target" "$corpus" $regressions \
        -dict=fuzz/dictionary.txt -max_len=$max_len -rss_limit_mb=2048 -timeout=10 \
        -max_total_time="$seconds" -print_final_stats=1 ${FUZZ_FLAGS:-} \
        -artifact_prefix="$findings/$target-" > "$scratch/$target.log" 2>&1; then
        status=1
        echo "== fuzz_$target found a problem:"
        tail -60 "$scratch/$target.log"
    fi
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|cov: " "$scratch/$target.log" |
        tail -3 || true
done
exit $status
