#!/usr/bin/python3
"""Runs zov_tdt explain --all --json on Freedoom 2 alone and on Freedoom 2 with FreeDM as
its PWAD, and checks what it says against the TDT file zov_pre writes and against the
pictures zov_tdt picture draws.

Usage: real_explain_test.py PATH_TO_ZOV_PRE PATH_TO_ZOV_TDT

Record for record, in order (a texture explain calls left out has none): the name, size,
patch count and transparent flag of the record; its column map rebuilt from the shared
column ranges (no range when the record keeps no map, except for the special names,
whose record keeps none by rule). Picture for picture: the number of pixels of alpha 0
is the see-through count, and the first of them (row by row) is the first see-through
pixel, for every texture, the special names and the (0, 0) rule's included.

Exits 77 (skipped) when a WAD or PIL is missing, unless CI is "true": then it fails.
"""

import json
import os
import subprocess
import sys
import tempfile

from real_wad_support import check, failures, read_texture_records, unavailable

REQUIRED = "freedoom2.wad, freedm.wad and PIL"
DOOM = "/usr/share/games/doom"

try:
    from PIL import Image
except ImportError as error:
    unavailable("PIL can't be imported (%s)" % error, REQUIRED)


def read_records(tdt):
    """The texture records, each column map as a string of digits."""
    return [
        (name, width, height, patch_count, transparent,
         None if column_map is None else "".join(str(b) for b in column_map))
        for name, width, height, patch_count, transparent, column_map in read_texture_records(tdt)
    ]


def json_name(name):
    """A name as zov_tdt's JSON writes it, as bytes: up to the first NUL."""
    return name.encode("latin-1").split(b"\0")[0]


def map_from_ranges(width, ranges):
    marked = [0] * width
    for run in ranges:
        check(run["placements"] >= 2, "a shared range of %d placements" % run["placements"])
        for x in range(run["first"], run["last"] + 1):
            marked[x] = 1
    return "".join(str(b) for b in marked)


def check_records(label, textures, records):
    recorded = [t for t in textures if t["record"] is not None]
    if not check(len(recorded) == len(records), "%s: %d textures with a record, %d records in the TDT file" % (label, len(recorded), len(records))):
        return
    for texture, record in zip(recorded, records):
        name, width, height, patch_count, transparent, column_map = record
        what = "%s: %s" % (label, name.split(b"\0")[0].decode("ascii", "replace"))
        check(json_name(texture["name"]) == name.split(b"\0")[0], "%s: named %r in explain" % (what, texture["name"]))
        check((texture["width"], texture["height"]) == (width, height), "%s: size differs" % what)
        mine = texture["record"]
        check(mine["patch_count"] == patch_count, "%s: patch_count %d, TDT %d" % (what, mine["patch_count"], patch_count))
        check(mine["transparent"] == transparent, "%s: transparent %d, TDT %d" % (what, mine["transparent"], transparent))
        check(mine["column_map"] == column_map, "%s: column map differs from the TDT file's" % what)
        if texture["rule"] == "special name":
            continue
        rebuilt = map_from_ranges(width, texture["shared_columns"]) if column_map else None
        check(rebuilt == column_map or (column_map is None and not texture["shared_columns"]), "%s: shared ranges don't rebuild the column map" % what)
        if texture["rule"] is None:
            check((texture["see_through"] > 0) == (transparent == 1), "%s: %d see-through pixels, transparent %d" % (what, texture["see_through"], transparent))


def check_pictures(label, textures, folder):
    """Against every picture drawn: picture names its files by the texture name, the
    first definition of a name drawn."""
    seen, compared = set(), 0
    for texture in textures:
        key = json_name(texture.get("name", "")).upper()
        if texture["left_out"] is not None or key in seen or "/" in key.decode("latin-1"):
            continue
        seen.add(key)
        path = os.path.join(folder, json_name(texture["name"]).decode("latin-1") + ".png")
        if not os.path.exists(path):
            continue
        alpha = Image.open(path).convert("RGBA").getchannel("A")
        width, height = alpha.size
        pixels = alpha.load()
        holes, first = 0, None
        for y in range(height):
            for x in range(width):
                if pixels[x, y] == 0:
                    holes += 1
                    if first is None:
                        first = {"column": x, "row": y}
        what = "%s: %s" % (label, texture["name"].rstrip("\0"))
        check(holes == texture["see_through"], "%s: %d pixels of alpha 0, explain says %d see-through" % (what, holes, texture["see_through"]))
        check(first == texture["first_see_through"], "%s: first hole %s, explain says %s" % (what, first, texture["first_see_through"]))
        compared += 1
    check(compared >= 100, "%s: only %d pictures compared" % (label, compared))


def run_case(zov_pre, zov_tdt, iwad, pwad):
    label = os.path.basename(iwad) + (" + " + os.path.basename(pwad) if pwad else "")
    with tempfile.TemporaryDirectory(prefix="zov_explain_") as directory:
        with open(os.path.join(directory, "zov.ini"), "w") as f:
            f.write("IWAD_FILE=%s\nTDT_FILE=out.tdt\n" % iwad)
            if pwad:
                f.write("PWAD_FILE=%s\n" % pwad)
        made = subprocess.run([zov_pre], cwd=directory, capture_output=True, timeout=300)
        check(made.returncode == 0, "%s: zov_pre exit status %d" % (label, made.returncode))
        records = read_records(open(os.path.join(directory, "out.tdt"), "rb").read())
        explained = subprocess.run([zov_tdt, "explain", "--all", "--json"], cwd=directory, capture_output=True, timeout=600)
        check(explained.returncode == 0, "%s: zov_tdt explain exit status %d" % (label, explained.returncode))
        document = json.loads(explained.stdout.decode("ascii"))
        textures = document["textures"]
        check(len(textures) == document["texture1"]["definitions"], "%s: %d textures explained of %d" % (label, len(textures), document["texture1"]["definitions"]))
        check_records(label, textures, records)
        drawn = subprocess.run([zov_tdt, "picture", "--all", "-o", "pics"], cwd=directory, capture_output=True, timeout=600)
        check(drawn.returncode in (0, 1), "%s: zov_tdt picture exit status %d" % (label, drawn.returncode))
        check_pictures(label, textures, os.path.join(directory, "pics"))
        return len(textures)


def main():
    if len(sys.argv) != 3:
        print("usage: real_explain_test.py PATH_TO_ZOV_PRE PATH_TO_ZOV_TDT")
        return 2
    zov_pre, zov_tdt = (os.path.abspath(p) for p in sys.argv[1:])
    freedoom2, freedm = os.path.join(DOOM, "freedoom2.wad"), os.path.join(DOOM, "freedm.wad")
    for path in (freedoom2, freedm):
        if not os.path.isfile(path):
            unavailable("missing " + path, REQUIRED)
    for pwad in (None, freedm):
        count = run_case(zov_pre, zov_tdt, freedoom2, pwad)
        print("%s%s: %d textures explained" % (os.path.basename(freedoom2), " + freedm.wad" if pwad else "", count))
    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
