#!/usr/bin/env bash
# Follows the commands of the Windows README.txt under wine, from the .zip as a user
# unpacks it: the .zip holds one folder, the one that README.txt and README.md name in
# their commands (C:\FOLDER\zov_pre.exe); the example, copied and run as "Try the
# example" says, prints the Linux build's listing and writes its TDT file; and each
# zov_tdt command of "Read it back" prints, writes and exits as the Linux zov_tdt does
# with the same arguments.
# Usage: tests/check_windows_readme.sh ZIP LINUX_BUILD (its example made and zov_pre,
# zov_tdt built). WINEPREFIX as for tests/wine_zov_pre.sh. Exits 1 on any difference.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check_windows_readme: $*" >&2
    exit 1
}

mkdir "$work/zip"
python3 -m zipfile -e "$zip" "$work/zip"
tops=$(ls -A "$work/zip")
[ "$(wc -l <<< "$tops")" -eq 1 ] || fail "the .zip holds more than one folder: $tops"
folder=$tops
readme_txt="$work/zip/$folder/README.txt"
tr -d '\r' < "$readme_txt" > "$work/README.txt"

# Every C:\...\zov_pre.exe or zov_tdt.exe of both READMEs names the .zip's folder.
for readme in "$work/README.txt" "$here/../README.md"; do
    named=$(grep -o 'C:\\[^\\ ]*\\zov_\(pre\|tdt\)\.exe' "$readme" | sort -u)
    [ -n "$named" ] || fail "$readme names no C:\\...\\zov_pre.exe"
    while IFS= read -r path; do
        [ "$path" = "C:\\$folder\\zov_pre.exe" ] || [ "$path" = "C:\\$folder\\zov_tdt.exe" ] ||
            fail "$readme says $path; the .zip unpacks into $folder"
    done <<< "$named"
done

# The commands of "Try the example" and "Read it back": what follows C:\FOLDER\ on the
# lines from the first heading up to "Your own WADs".
commands=$(sed -n '/^Try the example$/,/^Your own WADs$/p' "$work/README.txt" |
    sed -n "s/^  C:\\\\$folder\\\\\\(zov_[a-z]*\\)\\.exe \\(.*\\)/\\1 \\2/p")
grep -q '^  xcopy /e /i C:\\'"$folder"'\\examples %USERPROFILE%\\zov-example$' \
    "$work/README.txt" || fail "README.txt does not copy the example as expected"
grep -q '^zov_pre -p$' <<< "$commands" || fail "README.txt does not run zov_pre -p"
for command in show json diff check picture explain; do
    grep -q "^zov_tdt $command " <<< "$commands" ||
        fail "README.txt does not show zov_tdt $command"
done

# The copies of the example (xcopy, cd /d), one for wine and one for Linux.
cp -r "$work/zip/$folder/examples" "$work/windows"
cp -r "$work/zip/$folder/examples" "$work/linux"
export ZOV_PRE_EXE="$work/zip/$folder/zov_pre.exe"
export ZOV_TDT_EXE="$work/zip/$folder/zov_tdt.exe"
n=0
while read -r program arguments; do
    n=$((n + 1))
    # The arguments hold no quotes or blanks of their own: split as cmd.exe splits them.
    # shellcheck disable=SC2086
    set -- $arguments
    windows_status=0
    (cd "$work/windows" && "$here/wine_$program.sh" "$@") > "$work/windows.$n" ||
        windows_status=$?
    linux_status=0
    (cd "$work/linux" && "$linux/$program" "$@") > "$work/linux.$n" || linux_status=$?
    [ "$windows_status" -eq "$linux_status" ] ||
        fail "$program $arguments: status $windows_status under wine, $linux_status on Linux"
    cmp "$work/windows.$n" "$work/linux.$n" ||
        fail "$program $arguments: its output under wine differs from Linux's"
done <<< "$commands"
# The files written are the same: example.tdt byte for byte, the pictures pixel for pixel
# (the Windows build writes them with stb_image_write, the Linux one maybe with libdeflate).
diff -r -x '*.png' "$work/windows" "$work/linux" || fail "the files written under wine differ"
/usr/bin/python3 - "$work/windows" "$work/linux" <<'PYTHON' || fail "the pictures drawn under wine differ"
import os, sys
from PIL import Image
windows, linux = sys.argv[1], sys.argv[2]
names = sorted(n for n in os.listdir(linux) if n.endswith(".png"))
assert names == sorted(n for n in os.listdir(windows) if n.endswith(".png")), names
for name in names:
    a = Image.open(os.path.join(windows, name)).convert("RGBA")
    b = Image.open(os.path.join(linux, name)).convert("RGBA")
    assert a.size == b.size and a.tobytes() == b.tobytes(), name
PYTHON
cmp "$work/windows/example.tdt" "$linux/example/example.tdt"
echo "check_windows_readme: $n commands of README.txt under wine, as on Linux"
