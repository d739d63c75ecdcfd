#!/usr/bin/python3
"""Runs zov_tdt picture --all --columns on Freedoom 2 and checks each picture against the
record zov_pre writes for its texture.

Usage: real_pictures_test.py PATH_TO_ZOV_PRE PATH_TO_ZOV_TDT

For every texture but the special names (SKINEDGE, ZZZFACE3, SKY2...): the picture is a
palette or RGBA PNG of the texture's width and height plus the 4 rows of the strip; it has a pixel of
alpha 0 exactly when the record's transparent flag is 1; its strip is red under the
columns the record's column map marks and black elsewhere; and its line repeats the
record's size, flag and count of marked columns.

Exits 77 (skipped) when the WAD or PIL is missing, unless CI is "true": then it fails.
"""

import os
import re
import subprocess
import sys
import tempfile

from real_wad_support import check, failures, read_texture_records, unavailable

REQUIRED = "freedoom2.wad and PIL"
IWAD = "/usr/share/games/doom/freedoom2.wad"
STRIP_ROWS = 4

try:
    from PIL import Image
except ImportError as error:
    unavailable("PIL can't be imported (%s)" % error, REQUIRED)


def is_special(name):
    return name[:4] == b"SKY2" or name in (b"SKINEDGE", b"ZZZFACE3")


def read_records(tdt):
    """The texture records: name less its trailing NULs, size, transparent, and a column
    map of width bytes (all 0 where the record carries none)."""
    return [
        (name.rstrip(b"\0"), width, height, transparent,
         bytes(width) if column_map is None else column_map)
        for name, width, height, _, transparent, column_map in read_texture_records(tdt)
    ]


def check_picture(path, record):
    name, width, height, transparent, column_map = record
    label = name.decode("ascii", "replace")
    image = Image.open(path)
    if not check(image.mode in ("RGBA", "P"), "%s: mode %s, neither RGBA nor P" % (label, image.mode)):
        return
    image = image.convert("RGBA")
    if not check(
        image.size == (width, height + STRIP_ROWS),
        "%s: %dx%d, not %dx%d" % (label, *image.size, width, height + STRIP_ROWS),
    ):
        return
    alpha = image.getchannel("A")
    has_hole = alpha.crop((0, 0, width, height)).getextrema()[0] == 0
    check(has_hole == (transparent == 1), "%s: a hole %s, transparent %d" % (label, has_hole, transparent))
    for row in range(height, height + STRIP_ROWS):
        strip = [image.getpixel((x, row)) for x in range(width)]
        wanted = [(255, 0, 0, 255) if marked else (0, 0, 0, 255) for marked in column_map]
        if not check(strip == wanted, "%s: strip row %d differs from the column map" % (label, row)):
            return


def main():
    if len(sys.argv) != 3:
        print("usage: real_pictures_test.py PATH_TO_ZOV_PRE PATH_TO_ZOV_TDT")
        return 2
    zov_pre, zov_tdt = (os.path.abspath(p) for p in sys.argv[1:])
    if not os.path.isfile(IWAD):
        unavailable("missing " + IWAD, REQUIRED)
    with tempfile.TemporaryDirectory(prefix="zov_pictures_") as directory:
        with open(os.path.join(directory, "zov.ini"), "w") as f:
            f.write("IWAD_FILE=%s\nTDT_FILE=out.tdt\n" % IWAD)
        made = subprocess.run([zov_pre], cwd=directory, capture_output=True, timeout=300)
        check(made.returncode == 0, "zov_pre exit status %d" % made.returncode)
        records = read_records(open(os.path.join(directory, "out.tdt"), "rb").read())
        drawn = subprocess.run(
            [zov_tdt, "picture", "--all", "--columns", "-o", "pics"],
            cwd=directory,
            capture_output=True,
            timeout=600,
        )
        check(drawn.returncode == 0, "zov_tdt picture exit status %d" % drawn.returncode)
        check(drawn.stderr == b"", "zov_tdt picture wrote on standard error: %r" % drawn.stderr[:200])
        lines = drawn.stdout.splitlines()
        check(len(lines) == len(records), "%d lines for %d records" % (len(lines), len(records)))
        holes = 0
        for line, record in zip(lines, records):
            name, width, height, transparent, column_map = record
            special = is_special(name)
            shared = sum(column_map)
            wanted = b"%s.png  %dx%d  transparent " % (name, width, height)
            match = re.fullmatch(rb"(.*)  shared columns (\d+)(  special)?", line)
            check(match is not None and line.startswith(wanted), "line %r for %r" % (line, name))
            check(bool(match and match.group(3)) == special, "line %r: special is %s" % (line, special))
            if special:
                continue
            check(
                line == wanted + b"%d  shared columns %d" % (transparent, shared),
                "line %r, record transparent %d, %d shared columns" % (line, transparent, shared),
            )
            check_picture(os.path.join(directory, "pics", name.decode("ascii") + ".png"), record)
            holes += transparent
        # The comparison shows something only when both kinds are there in numbers.
        check(holes >= 20, "only %d transparent textures" % holes)
    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
