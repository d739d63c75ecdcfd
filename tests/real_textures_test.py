#!/usr/bin/python3
"""Runs zov_pre -p on the Freedoom and FreeDM IWADs, alone and under a PWAD, and checks
the texture section of its TDT file and the texture lines of its listing against an
independent working-out from python3-omg's reading of the same WADs.

Usage: real_textures_test.py PATH_TO_ZOV_PRE

For every TEXTURE1 definition of the texture WAD (the PWAD when there is one), in the
order of its offset table, the expected record is worked out here:
  - SKINEDGE and ZZZFACE3 as whole names, and names beginning with SKY2, give patch
    count 1 and transparent 0 without looking at their patches;
  - placements name patches through the texture WAD's PNAMES, or the IWAD's when a PWAD
    has none;
  - each placement's patch is found by name (letter case ignored) in the PWAD, then the
    IWAD; a patch found nowhere drops the texture: no record, and in its place the line
    '==  Warning: texture "NAME" is left out: patch "PATCH" is missing';
  - a found patch has the size and opaque pixels that omg's Graphic.to_pixels decodes
    from its own lump, whichever WAD's PNAMES lists it; an empty lump is an empty patch;
  - one opaque patch at (0,0) in a definition of one placement is the whole texture;
    otherwise columns spanned by two or more placements make the column map, and a
    pixel that no opaque patch pixel covers makes the texture transparent.
texture_count must be the number of records, and the left-out lines the only warnings
but the one that says a TEXTURE2 that defines textures is not read; standard error holds
a copy of the warning lines.
Some textures are also checked with
values reasoned out by hand from their definitions.

Exits 77 (skipped) when a WAD, omg or numpy is missing, unless CI is "true": then it fails.
"""

import os
import struct
import subprocess
import sys
import tempfile

from real_wad_support import WadDirectory, check, failures, read_texture_records, unavailable

REQUIRED = "the real WADs, omg and numpy"
DOOM_DIRECTORY = "/usr/share/games/doom"

try:
    import numpy
    from omg.lump import Graphic
    from omg.txdef import PatchDef, TextureDef
    from omg.wadio import WadIO
except ImportError as error:
    unavailable("python3-omg or numpy can't be imported (%s)" % error, REQUIRED)


def name_key(name):
    """Names are compared on all 8 bytes with bit 0x20 ignored."""
    return bytes(b & 0xDF for b in name.ljust(8, b"\0")[:8])


def is_special(name):
    return name[:4] == b"SKY2" or name in (b"SKINEDGE", b"ZZZFACE3")


def plain_posts(data, width, height):
    """Whether every column's posts go strictly downwards and end within the first
    min(height, 256) rows. Then omg's reading (which knows tall patches) and the
    program's (rows counted in 8 bits) agree pixel for pixel."""
    if height > 256:
        return False
    for column in range(width):
        (pos,) = struct.unpack_from("<i", data, 8 + 4 * column)
        last = -1
        while data[pos] != 0xFF:
            top, length = data[pos], data[pos + 1]
            if top <= last or top + length > height:
                return False
            last = top + length - 1
            pos += length + 4
    return True


class Patch:
    def __init__(self, width, height, opaque):
        self.width = width
        self.height = height
        self.opaque = opaque  # height × width booleans, or None when no pixel is see-through


EMPTY_PATCH = Patch(0, 0, None)


class Wad(WadDirectory):
    """A WAD as omg's Header and Entry read its directory, with its names looked up as
    the program looks them up and its patches as omg decodes them."""

    def __init__(self, path):
        super().__init__(path)
        self.first = {}
        for i, entry in enumerate(self.entries):
            self.first.setdefault(name_key(self.raw_name(entry)), i)
        self.patches = {}

    def find(self, name):
        return self.first.get(name_key(name))

    def patch_names(self):
        """The names of PNAMES, or None when the WAD has none."""
        index = self.find(b"PNAMES")
        if index is None:
            return None
        data = self.lump_at(index)
        (count,) = struct.unpack_from("<i", data, 0)
        return [data[4 + 8 * i : 12 + 8 * i] for i in range(count)]

    def patch(self, index):
        """The patch of directory entry index as this WAD's pass leaves it, or None when
        omg and the program might read it differently."""
        if index not in self.patches:
            data = self.lump_at(index)
            if not data:
                self.patches[index] = EMPTY_PATCH
            else:
                graphic = Graphic(data)
                width, height = graphic.dimensions
                if not plain_posts(data, width, height):
                    self.patches[index] = None
                else:
                    pixels = graphic.to_pixels()
                    opaque = numpy.array([p is not None for p in pixels], dtype=bool)
                    opaque = opaque.reshape(height, width)
                    self.patches[index] = Patch(width, height, None if opaque.all() else opaque)
        return self.patches[index]

    def texture_definitions(self):
        """(name, width, height, patch count, placements) of each TEXTURE1 definition in
        the order of the offset table; placements are (x, y, patch index)."""
        data = self.lump_at(self.find(b"TEXTURE1"))
        (count,) = struct.unpack_from("<i", data, 0)
        definitions = []
        for k in range(count):
            (at,) = struct.unpack_from("<i", data, 4 + 4 * k)
            d = TextureDef(bytes=data[at : at + 22])
            placements = []
            for p in range(max(d.npatches, 0)):
                pd = PatchDef(bytes=data[at + 22 + 10 * p : at + 32 + 10 * p])
                placements.append((pd.x, pd.y, pd.id))
            definitions.append((bytes(d)[0:8], d.width, d.height, d.npatches, placements))
        return definitions


class Unjudged(Exception):
    """A texture whose patches omg may read otherwise than the program."""


def find_patch(name, iwad, pwad):
    for wad in ([pwad] if pwad else []) + [iwad]:
        index = wad.find(name)
        if index is not None:
            patch = wad.patch(index)
            if patch is None:
                raise Unjudged()
            return patch
    return None


def patch_name_table(iwad, pwad):
    """The names that placements of the texture WAD's definitions name by index."""
    own = (pwad or iwad).patch_names()
    if own is None and pwad:
        own = iwad.patch_names()
    return own or []


def printable(name):
    """A name as the program's messages give it."""
    name = name.split(b"\0")[0]
    return bytes(b if 0x20 <= b <= 0x7E else ord("?") for b in name)


class Missing:
    """A texture left out: the name of the patch that was not found."""

    def __init__(self, patch):
        self.patch = patch


def expected_record(definition, patch_names, iwad, pwad):
    """(patch count, transparent, column map or None), or Missing for a dropped texture."""
    name, width, height, count, placements = definition
    if is_special(name):
        return (1, 0, None)
    counts = numpy.zeros(max(width, 0), dtype=int)
    covered = numpy.zeros((max(height, 0), max(width, 0)), dtype=bool)
    cached_key, patch = bytes(8), None
    for x, y, index in placements[: max(count, 0)]:
        if x >= width:
            continue
        if not 0 <= index < len(patch_names):
            raise Unjudged()  # the real WADs name no patch outside their table
        if name_key(patch_names[index]) != cached_key:
            cached_key = name_key(patch_names[index])
            patch = find_patch(patch_names[index], iwad, pwad)
        if patch is None:
            return Missing(patch_names[index])
        if x == 0 and y == 0 and count == 1 and patch.opaque is None:
            return (1, 0, None)
        x0, x1 = max(x, 0), min(x + patch.width, width)
        y0, y1 = max(y, 0), min(y + patch.height, height)
        if x0 < x1:
            counts[x0:x1] += 1
            if y0 < y1:
                if patch.opaque is None:
                    covered[y0:y1, x0:x1] = True
                else:
                    covered[y0:y1, x0:x1] |= patch.opaque[y0 - y : y1 - y, x0 - x : x1 - x]
    transparent = 0 if covered.all() else 1
    shared = counts >= 2
    if shared.any():
        return (count, transparent, bytes(shared.astype(numpy.uint8)))
    return (1, transparent, None)


def read_texture_section(tdt):
    """texture_count and the records of a TDT file that begins with a texture section."""
    return struct.unpack_from("<i", tdt, 0)[0], read_texture_records(tdt)


def record_lines(record):
    name, width, height, patch_count, transparent, column_map = record
    lines = name + b"".join(b"\t%4d" % v for v in (width, height, patch_count, transparent))
    lines += b"\n"
    if column_map is not None:
        lines += b"".join(b"%d" % v for v in column_map) + b"\n"
    return lines


def left_out_line(texture, missing):
    return b'==  Warning: texture "%s" is left out: patch "%s" is missing\n' % (
        printable(texture),
        printable(missing.patch),
    )


def texture2_line(wad):
    """The warning that the texture WAD's TEXTURE2 is not read, or None when it defines
    no textures (Freedoom 1 keeps a part of its textures there)."""
    index = wad.find(b"TEXTURE2")
    if index is None or wad.entries[index].size < 4:
        return None
    (count,) = struct.unpack("<i", wad.lump_at(index)[:4])
    if count <= 0:
        return None
    return b"==  Warning: TEXTURE2 of %s is not read (it defines %d texture%s)\n" % (
        wad.path.encode(),
        count,
        b"" if count == 1 else b"s",
    )


def run_program(program, iwad, pwad):
    with tempfile.TemporaryDirectory(prefix="zov_textures_") as directory:
        configuration = "IWAD_FILE=%s\n" % iwad.path
        if pwad:
            configuration += "PWAD_FILE=%s\n" % pwad.path
        configuration += "TDT_FILE=out.tdt\n"
        with open(os.path.join(directory, "zov.ini"), "w") as f:
            f.write(configuration)
        result = subprocess.run([program, "-p"], cwd=directory, capture_output=True, timeout=300)
        tdt_path = os.path.join(directory, "out.tdt")
        tdt = open(tdt_path, "rb").read() if os.path.isfile(tdt_path) else None
    return result, tdt


def describe(definition, patch_names, wad):
    """A definition as (width, height, [(x, y, patch name, patch width, patch height,
    whether omg finds a see-through pixel in it)]), for the textures checked by hand."""
    if definition is None:
        return None
    placements = []
    for x, y, index in definition[4]:
        name = patch_names[index]
        graphic = Graphic(wad.lump_at(wad.find(name)))
        see_through = None in graphic.to_pixels()
        placements.append((x, y, name.rstrip(b"\0"), graphic.width, graphic.height, see_through))
    return (definition[1], definition[2], placements)


def column_map(*runs):
    """A column map from (value, length) runs."""
    return b"".join(bytes([value]) * length for value, length in runs)


# Textures of Freedoom 2 whose results follow from their definitions at a glance:
# (name, (width, height, placements as describe gives them), (patch count, transparent,
# column map)).
FREEDOOM2_BY_HAND = [
    # Two opaque 64 × 128 halves side by side: no column is shared and none is left open.
    (
        b"BRICK5",
        (128, 128, [(0, 0, b"RW5_3", 64, 128, False), (64, 0, b"RW5_4", 64, 128, False)]),
        (1, 0, None),
    ),
    # An opaque 32 × 32 switch plate over columns 16 to 47 of an opaque wall.
    (
        b"SW1BRIK",
        (64, 128, [(0, 0, b"RW23_4", 64, 128, False), (16, 72, b"SW1S0", 32, 32, False)]),
        (2, 0, column_map((0, 16), (1, 32), (0, 16))),
    ),
    # An opaque 24 × 24 plate over columns 20 to 43.
    (
        b"SW1BRNGN",
        (64, 128, [(0, 0, b"WALL62_2", 64, 128, False), (20, 80, b"SW4S0", 24, 24, False)]),
        (2, 0, column_map((0, 20), (1, 24), (0, 20))),
    ),
    # One patch of the texture's own size with see-through pixels.
    (b"BRNSMAL1", (64, 64, [(0, 0, b"W111_2", 64, 64, True)]), (1, 1, None)),
]


def run_case(program, iwad, pwad, hand_checked=()):
    label = os.path.basename(iwad.path) + (" + " + os.path.basename(pwad.path) if pwad else "")
    result, tdt = run_program(program, iwad, pwad)
    if not check(result.returncode == 0 and tdt, "%s: exit status %d" % (label, result.returncode)):
        return
    texture_wad = pwad or iwad
    count, records = read_texture_section(tdt)
    check(count == len(records), "%s: texture_count %d, %d records" % (label, count, len(records)))

    expected, unjudged, left_out = [], 0, []
    patch_names = patch_name_table(iwad, pwad)
    for definition in texture_wad.texture_definitions():
        try:
            outcome = expected_record(definition, patch_names, iwad, pwad)
        except Unjudged:
            unjudged += 1
            outcome = "?"
        if isinstance(outcome, Missing):
            left_out.append((len(expected), left_out_line(definition[0], outcome)))
        else:
            expected.append((definition[:3], outcome))
    texture2 = texture2_line(texture_wad)
    warnings = result.stdout.count(b"Warning") - (1 if texture2 else 0)
    check(
        warnings == len(left_out), "%s: %d warnings, %d left out" % (label, warnings, len(left_out))
    )
    if texture2:
        check(texture2 in result.stdout, "%s: no line %r" % (label, texture2))
    check(result.stderr == b"".join(l for l in result.stdout.splitlines(True)
                                    if l.startswith(b"==  Warning: ")),
          "%s: standard error is not the copy of the warning lines" % label)
    check(
        len(records) == len(expected),
        "%s: %d records, %d expected" % (label, len(records), len(expected)),
    )
    for got, (key, outcome) in zip(records, expected):
        what = "%s: texture %r" % (label, got[0])
        if not check(got[:3] == key, "%s: is record of %r expected" % (what, key)):
            break
        if outcome != "?":
            check(got[3:] == outcome, "%s: got %r, expected %r" % (what, got[3:], outcome))
    # The listing: each left-out line where its record would come.
    lines = [record_lines(r) for r in records]
    for at, line in reversed(left_out):
        lines.insert(at, line)
    check(b"".join(lines) in result.stdout, "%s: the texture lines differ" % label)

    by_name = {r[0].rstrip(b"\0"): r[3:] for r in records}
    definitions = {d[0].rstrip(b"\0"): d for d in texture_wad.texture_definitions()}
    for name, premise, outcome in hand_checked:
        if describe(definitions.get(name), patch_names, texture_wad) != premise:
            print("NOTE: %s: texture %r is defined otherwise here; not checked" % (label, name))
            continue
        check(
            by_name.get(name) == outcome,
            "%s: texture %r is %r, by hand %r" % (label, name, by_name.get(name), outcome),
        )
    print(
        "%s: %d records, %d left out, %d unjudged, %d with column maps, %d transparent"
        % (
            label,
            len(records),
            len(left_out),
            unjudged,
            sum(1 for r in records if r[3] > 1),
            sum(1 for r in records if r[4]),
        )
    )


def build_pwad(path, texture_source, extra_patches, patch_source=None, with_pnames=True):
    """Writes with omg a PWAD with texture_source's TEXTURE1 and, unless with_pnames is
    false, its PNAMES, and the patches named in extra_patches, taken from patch_source
    (texture_source when not given)."""
    pwad = WadIO(path)
    for name in (b"PNAMES", b"TEXTURE1") if with_pnames else (b"TEXTURE1",):
        pwad.insert(name.decode(), texture_source.lump_at(texture_source.find(name)))
    patch_source = patch_source or texture_source
    for name in extra_patches:
        pwad.insert(name.decode(), patch_source.lump_at(patch_source.find(name)))
    pwad.save()
    pwad.close()


def missing_patch_names(texture_wad, holders):
    return [
        n.rstrip(b"\0")
        for n in texture_wad.patch_names()
        if all(w.find(n) is None for w in holders)
    ]


def main():
    if len(sys.argv) != 2:
        print("usage: real_textures_test.py PATH_TO_ZOV_PRE")
        return 2
    program = os.path.abspath(sys.argv[1])
    names = ("freedoom1.wad", "freedoom2.wad", "freedm.wad")
    paths = [os.path.join(DOOM_DIRECTORY, n) for n in names]
    missing = [p for p in paths if not os.path.isfile(p)]
    if missing:
        unavailable("missing " + ", ".join(missing), REQUIRED)
    freedoom1, freedoom2, freedm = (Wad(p) for p in paths)

    run_case(program, freedoom1, None)
    run_case(program, freedoom2, None, FREEDOOM2_BY_HAND)
    run_case(program, freedm, None)
    run_case(program, freedoom2, freedm)

    # A PWAD of FreeDM's texture definitions over Freedoom 2: most of its patches are
    # found in the IWAD; of those only FreeDM holds, the PWAD brings one and the
    # textures that use the others are dropped.
    lost = missing_patch_names(freedm, [freedoom2])
    check(len(lost) >= 2, "FreeDM has %d patches that Freedoom 2 lacks" % len(lost))
    with tempfile.TemporaryDirectory(prefix="zov_textures_pwad_") as directory:
        path = os.path.join(directory, "textures.wad")
        build_pwad(path, freedm, lost[:1])
        pwad = Wad(path)
        run_case(program, freedoom2, pwad)

    # A PWAD without PNAMES: Freedoom 2's TEXTURE1 over Freedoom 2, its placements naming
    # patches through the IWAD's PNAMES, with FreeDM's pictures of the patches that the
    # two draw differently as replacements.
    replaced = [
        n.rstrip(b"\0")
        for n in freedoom2.patch_names()
        if freedm.find(n) is not None
        and freedm.lump_at(freedm.find(n)) != freedoom2.lump_at(freedoom2.find(n))
    ]
    check(len(replaced) >= 1, "FreeDM redraws %d patches of Freedoom 2" % len(replaced))
    with tempfile.TemporaryDirectory(prefix="zov_textures_pwad_") as directory:
        path = os.path.join(directory, "replacements.wad")
        build_pwad(path, freedoom2, replaced, patch_source=freedm, with_pnames=False)
        pwad = Wad(path)
        run_case(program, freedoom2, pwad)

    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
