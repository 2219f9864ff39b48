#!/usr/bin/env python3
"""Unpacks WOFF 1.0 font files into plain TrueType/OpenType files.

Qt's font loading on every platform reads TTF and OTF, not WOFF; the npm
packages of the typefaces carry WOFF. Standard library only.

usage: woff_to_sfnt.py OUT_DIR FILE.woff...
Writes OUT_DIR/<name>.ttf (or .otf for CFF outlines) for each file.
"""
import os
import struct
import sys
import zlib


def woff_to_sfnt(data):
    if data[:4] != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    flavor, _length, num_tables = struct.unpack(">IIH", data[4:14])
    tables = []
    for i in range(num_tables):
        tag, offset, comp_len, orig_len, checksum = struct.unpack(">4sIIII", data[44 + 20 * i:64 + 20 * i])
        raw = data[offset:offset + comp_len]
        body = zlib.decompress(raw) if comp_len < orig_len else raw
        if len(body) != orig_len:
            raise ValueError("table %r has the wrong length" % tag)
        tables.append((tag, checksum, body))
    tables.sort(key=lambda t: t[0])

    entry_selector = max(0, num_tables.bit_length() - 1)
    search_range = (1 << entry_selector) * 16
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search_range, entry_selector,
                                num_tables * 16 - search_range))
    offset = 12 + 16 * num_tables
    for tag, checksum, body in tables:
        out += struct.pack(">4sIII", tag, checksum, offset, len(body))
        offset += (len(body) + 3) & ~3
    for _tag, _checksum, body in tables:
        out += body
        out += b"\0" * (((len(body) + 3) & ~3) - len(body))
    return flavor, bytes(out)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for path in argv[2:]:
        with open(path, "rb") as f:
            flavor, sfnt = woff_to_sfnt(f.read())
        ext = ".otf" if flavor == 0x4F54544F else ".ttf"  # 'OTTO': CFF outlines
        name = os.path.splitext(os.path.basename(path))[0] + ext
        tmp = os.path.join(out_dir, name + ".part")
        with open(tmp, "wb") as f:
            f.write(sfnt)
        os.replace(tmp, os.path.join(out_dir, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
