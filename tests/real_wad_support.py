"""What real_wads_test.py and real_textures_test.py share: the failure list and its
check, the skip (or failure under CI) when something they need is missing, and a WAD's
directory as python3-omg reads it.

Importing this module needs neither omg nor numpy: the scripts import those themselves
and report their absence through unavailable().
"""

import os
import struct
import sys

SKIPPED = 77

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def unavailable(reason, required):
    """Exits 77 (skipped), or 1 when CI is "true"; required names what the script needs,
    as in "the real WADs and omg"."""
    if os.environ.get("CI") == "true":
        print("FAIL: %s (%s are required when CI is true)" % (reason, required))
        sys.exit(1)
    print("SKIP: %s" % reason)
    sys.exit(SKIPPED)


class WadDirectory:
    """A WAD read whole, with its directory as omg's Header and Entry read it."""

    def __init__(self, path):
        # Imported here so that a missing omg reaches the scripts' own import checks.
        from omg.wadio import Entry, Header

        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        header = Header(bytes=self.data[:12])
        self.entries = []
        for i in range(header.dir_len):
            at = header.dir_ptr + 16 * i
            self.entries.append(Entry(bytes=self.data[at : at + 16]))

    @staticmethod
    def raw_name(entry):
        return bytes(entry)[8:16]  # the 8 stored bytes, as the TDT file carries them

    def lump_at(self, index):
        """The data of directory entry index."""
        entry = self.entries[index]
        return self.data[entry.ptr : entry.ptr + entry.size]


def read_texture_records(tdt):
    """The texture records of a TDT file that begins with a texture section, in file
    order: (name's 8 bytes, width, height, patch_count, transparent, column map's bytes
    or None)."""
    (count,) = struct.unpack_from("<i", tdt, 0)
    at, records = 4, []
    for _ in range(count):
        name = tdt[at : at + 8]
        width, height, patch_count, transparent = struct.unpack_from("<4h", tdt, at + 8)
        at += 16
        column_map = None
        if patch_count > 1:
            column_map = tdt[at : at + width]
            at += width
        records.append((name, width, height, patch_count, transparent, column_map))
    return records
