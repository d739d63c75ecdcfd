#!/bin/sh
# Runs the Windows build of zov_pre under wine, as if it were the Linux one: the same
# arguments, working directory, standard output, standard error and exit status.
#   ZOV_PRE_EXE   the .exe (default: build-windows/zov_pre.exe beside tests/)
#   WINEPREFIX    the wine prefix (default: wineprefix beside the .exe); made on first use
# Wine's own messages are kept out of the program's standard error: WINEDEBUG=-all,
# and the prefix is made and its services started with their output sent to
# WINEPREFIX.log. The wine server stays up for 60 seconds after the last run
# (`wineserver -k` with the same WINEPREFIX ends it at once).
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=${ZOV_PRE_EXE:-$here/../build-windows/zov_pre.exe}
if [ ! -f "$exe" ]; then
    echo "wine_zov_pre.sh: no $exe; build it first (tests/run_windows_tests.sh)" >&2
    exit 126
fi
exe_dir=$(cd "$(dirname "$exe")" && pwd)
export WINEPREFIX="${WINEPREFIX:-$exe_dir/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
[ -x "$wine" ] || { echo "wine_zov_pre.sh: wine64 is not installed" >&2; exit 126; }

# Wine's helper processes (services, device drivers) inherit the standard streams of
# the wine process that starts them and keep them open as long as the server runs:
# they are started here, on a server kept alive, with their streams sent to the log,
# before the program runs with the caller's streams.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-
    started=$?
    if [ "$started" -eq 0 ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot --init </dev/null >>"$WINEPREFIX.log" 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$exe" "$@"
