#!/usr/bin/env bash
# Where one zov_pre run's time goes, step by step: runs `ZOV_PRE -p` RUNS times from the
# current folder (the one holding its zov.ini) under perf, with probes at the entry of
# main, load_directory, build_patch_masks and process_textures, at the return of the last
# two, and at the rename of the TDT file and the exit, and prints the median time from
# each event to the next, and from exec to exit. No throwaway build with timers: the
# probes go into the program as built (its symbols are kept), each costing a few
# microseconds. A run with a PWAD meets the steps twice.
#
# Usage: bench/phase_times.sh ZOV_PRE [RUNS]   (RUNS: 200)
# Needs perf with uprobes, as root; pinned to one core where taskset is at hand.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: bench/phase_times.sh ZOV_PRE [RUNS]" >&2
    exit 2
fi
zov=$(realpath "$1")
runs=${2:-200}
command -v perf >/dev/null || {
    echo "phase_times: perf is not installed (apt-get install linux-perf)" >&2
    exit 1
}

group=zov_phase
data=$(mktemp)
trap 'perf probe -q -d "$group:*" >/dev/null 2>&1 || true; rm -f "$data"' EXIT
perf probe -q -d "$group:*" >/dev/null 2>&1 || true

# A probe at the entry (or, with %return, the return) of the function named name, as nm
# shows it demangled; a name ending in "(" is one with any parameters.
probe() { # event name [%return]
    local address
    address=$(nm -C "$zov" | awk -v p="$2" '$2 ~ /^[Tt]$/ {
        name = substr($0, index($0, " " $2 " ") + 3)
        if (address == "" && (name == p || (p ~ /\($/ && index(name, p) == 1))) address = $1
    } END { print address }')
    if [ -z "$address" ]; then
        echo "phase_times: no function $2 in $zov" >&2
        exit 1
    fi
    perf probe -q -x "$zov" -a "$group:$1=0x$address${3:-}" >/dev/null
}
probe main 'main'
probe load_directory 'zov::load_directory('
probe build_patch_masks 'zov::build_patch_masks('
probe build_patch_masks_done 'zov::build_patch_masks(' %return
probe process_textures 'zov::process_textures('
probe process_textures_done 'zov::process_textures(' %return

events=(-e "$group:*" -e sched:sched_process_exec -e sched:sched_process_exit
    -e syscalls:sys_enter_exit_group)
for call in rename renameat renameat2; do
    if [ -d "/sys/kernel/tracing/events/syscalls/sys_enter_$call" ] ||
        [ -d "/sys/kernel/debug/tracing/events/syscalls/sys_enter_$call" ]; then
        events+=(-e "syscalls:sys_enter_$call" -e "syscalls:sys_exit_$call")
    fi
done
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c 0)
fi
# shellcheck disable=SC2016 # the loop's own shell expands its arguments
perf record -q -o "$data" "${events[@]}" -- "${pin[@]}" sh -c \
    'for i in $(seq "$1"); do "$2" -p >/dev/null 2>&1; done' sh "$runs" "$zov" >/dev/null 2>&1

perf script -i "$data" -F comm,time,event 2>/dev/null | python3 -c '
import collections, statistics, sys
comm = sys.argv[1][:15]
runs, run = [], None
for line in sys.stdin:
    fields = line.split()
    if len(fields) < 3 or fields[0] != comm:
        continue
    time, event = float(fields[1].rstrip(":")), fields[2].rstrip(":").split(":")[1]
    event = event.replace("__return", "")
    if event == "sched_process_exec":
        run = [(time, "exec")]
        runs.append(run)
    elif run is not None:
        run.append((time, event))
# The runs whose events came in the order most runs show.
order = collections.Counter(tuple(e for _, e in r) for r in runs).most_common(1)[0][0]
alike = [r for r in runs if tuple(e for _, e in r) == order]
print("%d runs, %d with the usual events; median microseconds:" % (len(runs), len(alike)))
for k in range(1, len(order)):
    gaps = [(r[k][0] - r[k - 1][0]) * 1e6 for r in alike]
    print("%8.0f  %s -> %s" % (statistics.median(gaps), order[k - 1], order[k]))
print("%8.0f  exec -> exit" % statistics.median((r[-1][0] - r[0][0]) * 1e6 for r in alike))
' "$(basename "$zov")"
