#!/bin/sh
# Runs the Windows build of zov_tdt under wine, as tests/wine_zov_pre.sh runs zov_pre
# (in the same wine prefix).
#   ZOV_TDT_EXE   the .exe (default: build-windows/zov_tdt.exe beside tests/)
here=$(cd "$(dirname "$0")" && pwd)
ZOV_PRE_EXE=${ZOV_TDT_EXE:-$here/../build-windows/zov_tdt.exe}
export ZOV_PRE_EXE
exec "$here/wine_zov_pre.sh" "$@"
