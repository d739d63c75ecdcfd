#!/bin/sh
# Builds zov_pre.exe and zov_tdt.exe with MinGW-w64 and runs the end-to-end tests against
# them under wine.
# Needs g++-mingw-w64-x86-64-posix and wine64, and the Linux build with its tests
# (default build/; another with ZOV_LINUX_BUILD=dir). Extra arguments go to the test
# binary; without a --gtest_filter of the caller's, the tests that need what only
# POSIX has are left out: ResourceBounds.* (their address-space limit leaves wine no
# room to start).
set -eu
cd "$(dirname "$0")/.."
linux_build=${ZOV_LINUX_BUILD:-build}
windows_build=${ZOV_WINDOWS_BUILD:-build-windows}

cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DZOV_BUILD_TESTS=OFF > /dev/null
cmake --build "$windows_build" -j2 --target zov_pre zov_tdt
cmake --build "$linux_build" -j2 --target zov_end_to_end_tests

export ZOV_PRE_EXE="$PWD/$windows_build/zov_pre.exe"
export WINEPREFIX="$PWD/$windows_build/wineprefix"
export ZOV_PRE_UNDER_TEST="$PWD/tests/wine_zov_pre.sh"
export ZOV_PRE_WINDOWS=1
export ZOV_TDT_EXE="$PWD/$windows_build/zov_tdt.exe"
export ZOV_TDT_UNDER_TEST="$PWD/tests/wine_zov_tdt.sh"

# One wine server for the whole run, started here and ended afterwards: a server that
# one test's program started (after an idle one ended) would inherit that program's
# limits, such as the file-size limit of the tests of a full disk, and die of them.
# The first run then makes the wine prefix (slow, once).
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
mkdir -p "$WINEPREFIX"
"$wineserver" -p < /dev/null > /dev/null 2>&1 || true
"$ZOV_PRE_UNDER_TEST" -x > /dev/null 2>&1 || true
filter=--gtest_filter=-ResourceBounds.*
for argument in "$@"; do
    case $argument in --gtest_filter=*) filter= ;; esac
done
status=0
"$linux_build/tests/zov_end_to_end_tests" ${filter:+"$filter"} "$@" || status=$?
"$wineserver" -k 2>/dev/null || true
exit "$status"
