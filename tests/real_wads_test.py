#!/usr/bin/python3
"""Runs zov_pre on the Freedoom and FreeDM IWADs and checks its TDT file and listing
against python3-omg's independent reading of the same WADs.

Usage: real_wads_test.py PATH_TO_ZOV_PRE [PATH_TO_ZOV_TDT]

The TDT file is parsed here from its layout alone: the texture section (records walked
by their width and patch count), then the five name sections, which must end the file.
The flats, 64K lumps and colormaps must be the names that omg's directory entries give:
  flats      the entries after F_START (else FF_START) up to F_END or FF_END, in
             directory order, without the inner markers F1_START .. F3_END;
  64K lumps  every entry of exactly 65,536 bytes;
  colormaps  the entries between C_START and C_END.
The texture records must follow omg's reading of the texture WAD's TEXTURE1.

zov_tdt (beside zov_pre unless named) reads each file back: show must print the
listing without its "==" lines, json must parse and hold what was parsed here, and
diff of freedoom2 alone against freedoom2 + freedm must name what the PWAD changed.

Exits 77 (skipped) when a WAD or omg is missing, unless CI is "true": then it fails.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

from real_wad_support import WadDirectory, check, failures, unavailable

REQUIRED = "the real WADs and omg"
DOOM_DIRECTORY = "/usr/share/games/doom"
INNER_FLAT_MARKERS = {"F1_START", "F1_END", "F2_START", "F2_END", "F3_START", "F3_END"}
PAINFUL = [b"NUKAGE1", b"LAVA1"]
GRID = [b"FLOOR0_1"]

try:
    from omg.txdef import TextureDef
    from omg.wadio import WadIO
except ImportError as error:
    unavailable("python3-omg can't be imported (%s)" % error, REQUIRED)


class OmgWad(WadDirectory):
    """A WAD's directory as omg's Header and Entry structures read it, and the name
    lists worked out from it."""

    def index_of(self, name):
        for i, entry in enumerate(self.entries):
            if entry.name == name:
                return i
        return -1

    def lump(self, name):
        return self.lump_at(self.index_of(name))

    def flats(self):
        start = self.index_of("F_START")
        if start < 0:
            start = self.index_of("FF_START")
        if start <= 0:
            return []
        names = []
        for entry in self.entries[start + 1 :]:
            if entry.name in ("F_END", "FF_END"):
                break
            if entry.name not in INNER_FLAT_MARKERS:
                names.append(self.raw_name(entry))
        return names

    def lumps_64k(self):
        return [self.raw_name(e) for e in self.entries if e.size == 65536]

    def colormaps(self):
        start, end = self.index_of("C_START"), self.index_of("C_END")
        if start <= 0 or end < start:
            return []
        return [self.raw_name(e) for e in self.entries[start + 1 : end]]

    def texture_definitions(self):
        """(name, width, height, patch count) of every TEXTURE1 definition, or None
        when there is no TEXTURE1 lump or it is empty."""
        index = self.index_of("TEXTURE1")
        if index < 0 or self.entries[index].size == 0:
            return None
        lump = self.lump_at(index)
        (count,) = struct.unpack_from("<i", lump, 0)
        definitions = []
        for k in range(count):
            (at,) = struct.unpack_from("<i", lump, 4 + 4 * k)
            d = TextureDef(bytes=lump[at : at + 22])
            definitions.append((bytes(d)[0:8], d.width, d.height, d.npatches))
        return definitions


class TdtReader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("the TDT file ends at byte %d inside a field" % len(self.data))
        piece = self.data[self.at : self.at + n]
        self.at += n
        return piece

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def names(self):
        count = self.i32()
        if count < 0:
            raise ValueError("a name section count of %d" % count)
        return [self.take(8) for _ in range(count)]

    def textures(self):
        records = []
        for _ in range(self.i32()):
            name = self.take(8)
            width, height, patch_count, transparent = (self.i16() for _ in range(4))
            column_map = self.take(width) if patch_count > 1 else None
            records.append((name, width, height, patch_count, transparent, column_map))
        return records


def is_subsequence(part, whole):
    rest = iter(whole)
    return all(any(item == candidate for candidate in rest) for item in part)


def check_textures(label, records, definitions):
    keys = [(name, width, height) for name, width, height, _, _, _ in records]
    defined = [(name, width, height) for name, width, height, _ in definitions]
    check(records, "%s: no texture records" % label)
    check(
        is_subsequence(keys, defined),
        "%s: the texture records are not TEXTURE1's definitions in order" % label,
    )
    counts = {(name, width, height): n for name, width, height, n in definitions}
    for name, width, height, patch_count, transparent, column_map in records:
        what = "%s: texture %r" % (label, name)
        check(transparent in (0, 1), "%s: transparent flag %d" % (what, transparent))
        if patch_count > 1:
            check(
                patch_count == counts.get((name, width, height)),
                "%s: patch count %d is not its definition's" % (what, patch_count),
            )
            values = set(column_map)
            check(values <= {0, 1}, "%s: column map holds %r" % (what, values))
            check(1 in column_map, "%s: column map without a shared column" % what)
        else:
            check(patch_count == 1, "%s: patch count %d" % (what, patch_count))


def listing_section(heading, names, empty_line):
    body = b"".join(name + b"\n" for name in names) if names else empty_line
    return b"\n" + heading + b"\n\n" + body


def run_tdt_tool(tool, arguments, cwd):
    return subprocess.run([tool] + arguments, cwd=cwd, capture_output=True, timeout=300)


def listing_without_messages(out):
    return b"".join(line for line in out.splitlines(keepends=True) if not line.startswith(b"=="))


def json_bytes(entry):
    """The 8 bytes a JSON name stands for: its "name_bytes" where it has them, else its
    name padded with NULs; every character is one byte. entry is a record, a list's
    object or a list's string."""
    if isinstance(entry, dict):
        entry = entry.get("name_bytes", entry["name"])
    return entry.encode("latin-1").ljust(8, b"\0")


def check_read_back(label, tool, tdt, stdout, records, found):
    """zov_tdt show and json of the TDT file, against the listing and the records and
    names parsed here."""
    with tempfile.TemporaryDirectory(prefix="zov_real_tdt_") as directory:
        with open(os.path.join(directory, "out.tdt"), "wb") as f:
            f.write(tdt)
        show = run_tdt_tool(tool, ["show", "out.tdt"], directory)
        result = run_tdt_tool(tool, ["json", "out.tdt"], directory)
    check(show.returncode == 0, "%s: zov_tdt show: status %d" % (label, show.returncode))
    check(
        show.stdout == listing_without_messages(stdout),
        "%s: zov_tdt show differs from the listing" % label,
    )
    if not check(result.returncode == 0, "%s: json: status %d" % (label, result.returncode)):
        return
    try:
        document = json.loads(result.stdout.decode("ascii"))
    except (UnicodeDecodeError, ValueError) as error:
        check(False, "%s: zov_tdt json is not ASCII JSON: %s" % (label, error))
        return
    textures = document["textures"]
    json_records = []
    for r in textures["records"] if textures else []:
        column_map = r["column_map"]
        if column_map is not None:
            column_map = bytes(int(c) for c in column_map)
        json_records.append(
            (json_bytes(r),)
            + tuple(r[key] for key in ("width", "height", "patch_count", "transparent"))
            + (column_map,)
        )
    check(json_records == records, "%s: zov_tdt json's texture records differ" % label)
    sections = ("flats", "painful_flats", "grid_flats", "lumps_64k", "colormaps")
    for key, section in zip(found, sections):
        check(
            [json_bytes(n) for n in document[section]] == found[key],
            "%s: zov_tdt json's %s differ" % (label, section),
        )


def run_case(program, tool, iwad, pwad):
    label = os.path.basename(iwad.path) + (" + " + os.path.basename(pwad.path) if pwad else "")
    with tempfile.TemporaryDirectory(prefix="zov_real_") as directory:
        configuration = "IWAD_FILE=%s\n" % iwad.path
        if pwad:
            configuration += "PWAD_FILE=%s\n" % pwad.path
        configuration += "TDT_FILE=out.tdt\n[PAIN]\n%s\n[64x64]\n%s\n" % (
            "\n".join(n.decode() for n in PAINFUL),
            "\n".join(n.decode() for n in GRID),
        )
        with open(os.path.join(directory, "zov.ini"), "w") as f:
            f.write(configuration)
        result = subprocess.run([program, "-p"], cwd=directory, capture_output=True, timeout=300)
        if not check(result.returncode == 0, "%s: exit status %d" % (label, result.returncode)):
            return
        tdt_path = os.path.join(directory, "out.tdt")
        if not check(os.path.isfile(tdt_path), "%s: no TDT file" % label):
            return
        with open(tdt_path, "rb") as f:
            tdt = f.read()

    texture_wad = pwad or iwad
    wads = [iwad] + ([pwad] if pwad else [])
    expected = {
        "flats": [n for w in wads for n in w.flats()],
        "painful": [n.ljust(8, b"\0") for n in PAINFUL],
        "grid": [n.ljust(8, b"\0") for n in GRID],
        "64K": [n for w in wads for n in w.lumps_64k()],
        "colormaps": [n for w in wads for n in w.colormaps()],
    }
    reader = TdtReader(tdt)
    try:
        definitions = texture_wad.texture_definitions()
        records = reader.textures() if definitions is not None else []
        found = {key: reader.names() for key in expected}
    except ValueError as error:
        check(False, "%s: %s" % (label, error))
        return
    extra = len(tdt) - reader.at
    check(extra == 0, "%s: %d bytes after the last section" % (label, extra))
    check_read_back(label, tool, tdt, result.stdout, records, found)
    if definitions is not None:
        check_textures(label, records, definitions)
    for key, names in expected.items():
        check(
            found[key] == names,
            "%s: %s section holds %d names, omg's reading gives %d; first differences: %r"
            % (
                label,
                key,
                len(found[key]),
                len(names),
                [(a, b) for a, b in zip(found[key], names) if a != b][:3],
            ),
        )

    listing = (
        listing_section(b"FLATS", expected["flats"], b"(No flats!)\n")
        + listing_section(b"PAINFUL FLATS", expected["painful"], b"(No painful flats!)\n")
        + listing_section(
            b"FLATS ON THE 64x64 GRID", expected["grid"], b"(No flats on the 64x64 grid!)\n"
        )
        + listing_section(b"64K LUMPS", expected["64K"], b"(No 64K LUMPS!)\n")
        + listing_section(b"colormaps", expected["colormaps"], b"(No colormaps!)\n")
    )
    check(result.stdout.endswith(listing), "%s: the listing's name sections differ" % label)
    print(
        "%s: %d texture records of %d definitions, %d flats, %d 64K lumps, %d colormaps"
        % (
            label,
            len(records),
            len(definitions or []),
            len(found["flats"]),
            len(found["64K"]),
            len(found["colormaps"]),
        )
    )
    return tdt, records, found


def keyed_records(records):
    """The records by (name, occurrence), as zov_tdt diff pairs them: a name given
    twice pairs first with first."""
    seen = {}
    keyed = {}
    for record in records:
        name = record[0]
        keyed[(name, seen.get(name, 0))] = record
        seen[name] = seen.get(name, 0) + 1
    return keyed


def check_diff(tool, alone, with_pwad):
    """zov_tdt diff of freedoom2 alone against freedoom2 + freedm: the textures are
    freedm's, and the flats gain freedm's."""
    label = "zov_tdt diff freedoom2 freedoom2+freedm"
    with tempfile.TemporaryDirectory(prefix="zov_real_diff_") as directory:
        for name, (tdt, _, _) in (("a.tdt", alone), ("b.tdt", with_pwad)):
            with open(os.path.join(directory, name), "wb") as f:
                f.write(tdt)
        result = run_tdt_tool(tool, ["diff", "a.tdt", "b.tdt"], directory)
    check(result.returncode == 1, "%s: status %d, %r" % (label, result.returncode, result.stderr))
    lines = result.stdout.decode("ascii").splitlines()

    def named(prefix):
        """The texture names of the lines that begin with prefix."""
        rest = [line[len(prefix) :] for line in lines if line.startswith(prefix)]
        return sorted(r.split(" (")[0].split(":")[0] for r in rest)

    a, b = keyed_records(alone[1]), keyed_records(with_pwad[1])

    def shown(keys):
        return sorted(key[0].rstrip(b"\0").decode("ascii") for key in keys)

    changed = shown(k for k in b if k in a and a[k][1:] != b[k][1:])
    check(named("texture added: ") == shown(k for k in b if k not in a), label + ": added")
    check(named("texture removed: ") == shown(k for k in a if k not in b), label + ": removed")
    check(named("texture changed: ") == changed, label + ": textures changed")
    added_flats = [line for line in lines if line.startswith("flats added: ")]
    expected_flats = len(with_pwad[2]["flats"]) - len(alone[2]["flats"])
    check(len(added_flats) == expected_flats, label + ": flats added")
    check(not any(line.startswith("flats removed: ") for line in lines), label + ": flats removed")
    print(
        "%s: %d lines, %d textures changed, %d flats added"
        % (label, len(lines), len(changed), len(added_flats))
    )


def build_pwad(path, texture_source, colormap_source):
    """Writes with omg a PWAD of real lumps: texture_source's PNAMES and TEXTURE1 and
    first flats, colormap_source's COLORMAP between colormap markers, and a 64K lump."""
    pwad = WadIO(path)
    for name in ("PNAMES", "TEXTURE1"):
        pwad.insert(name, texture_source.lump(name))
    pwad.insert("FF_START", b"")
    for raw in texture_source.flats()[:3]:
        name = raw.rstrip(b"\0").decode()
        pwad.insert(name, texture_source.lump(name))
    pwad.insert("FF_END", b"")
    pwad.insert("C_START", b"")
    pwad.insert("COLORMAP", colormap_source.lump("COLORMAP"))
    pwad.insert("C_END", b"")
    pwad.insert("BIGLUMP", bytes(65536))
    pwad.save()
    pwad.close()


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: real_wads_test.py PATH_TO_ZOV_PRE [PATH_TO_ZOV_TDT]")
        return 2
    program = os.path.abspath(sys.argv[1])
    default_tool = os.path.join(os.path.dirname(program), "zov_tdt")
    tool = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else default_tool)
    names = ("freedoom2.wad", "freedoom1.wad", "freedm.wad")
    paths = {n: os.path.join(DOOM_DIRECTORY, n) for n in names}
    missing = [p for p in paths.values() if not os.path.isfile(p)]
    if missing:
        unavailable("missing " + ", ".join(missing), REQUIRED)
    wads = {n: OmgWad(p) for n, p in paths.items()}

    alone = {name: run_case(program, tool, wads[name], None) for name in names}
    # Two WADs' flats together pass 256 names; the textures come from the PWAD.
    run_case(program, tool, wads["freedoom2.wad"], wads["freedoom1.wad"])
    with_freedm = run_case(program, tool, wads["freedoom2.wad"], wads["freedm.wad"])
    if alone["freedoom2.wad"] and with_freedm:
        check_diff(tool, alone["freedoom2.wad"], with_freedm)
    # The Freedoom WADs hold no colormap markers and no 64K lump: a PWAD written by
    # omg from real lumps adds them.
    with tempfile.TemporaryDirectory(prefix="zov_real_pwad_") as directory:
        path = os.path.join(directory, "lists.wad")
        build_pwad(path, wads["freedoom1.wad"], wads["freedoom2.wad"])
        pwad = OmgWad(path)
        check(pwad.colormaps() and pwad.lumps_64k(), "the PWAD written by omg lacks its lists")
        run_case(program, tool, wads["freedoom2.wad"], pwad)

    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
