#!/usr/bin/env python3
"""Writes the code points a PSF console font maps, as the Linux console would report them.

Usage: font_code_points.py FONT.psf[.gz] OUTPUT.codepoints

Reads the font's own Unicode table (PSF1 or PSF2). Like the kernel's font map, the output keeps
single code points up to U+FFFF and drops multi-character sequences. The output lines are
"0xXXXX," so that a C++ test can #include the file inside an array initialiser.
"""

import gzip
import os
import struct
import sys

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODEHASSEQ = 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE

# The kernel's font map holds 16-bit code points only.
KERNEL_MAX = 0xFFFF


def psf1_code_points(data):
    mode, charsize = data[2], data[3]
    if not mode & (PSF1_MODEHASTAB | PSF1_MODEHASSEQ):
        sys.exit("font has no Unicode table")
    glyphs = 512 if mode & PSF1_MODE512 else 256
    table = data[4 + glyphs * charsize:]
    values = struct.unpack("<%dH" % (len(table) // 2), table[: len(table) // 2 * 2])
    points, in_sequence = set(), False
    for value in values:
        if value == PSF1_SEPARATOR:
            in_sequence = False
        elif value == PSF1_STARTSEQ:
            in_sequence = True
        elif not in_sequence:
            points.add(value)
    return points


def psf2_code_points(data):
    _, _, headersize, flags, length, charsize = struct.unpack("<4sIIIII", data[:24])
    if not flags & PSF2_HAS_UNICODE_TABLE:
        sys.exit("font has no Unicode table")
    table = data[headersize + length * charsize:]
    points = set()
    for entry in table.split(bytes([PSF2_SEPARATOR])):
        singles = entry.split(bytes([PSF2_STARTSEQ]))[0]
        points.update(ord(ch) for ch in singles.decode("utf-8"))
    return points


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font_path, output_path = sys.argv[1], sys.argv[2]
    opener = gzip.open if font_path.endswith(".gz") else open
    with opener(font_path, "rb") as font:
        data = font.read()
    if data.startswith(PSF1_MAGIC):
        points = psf1_code_points(data)
    elif data.startswith(PSF2_MAGIC):
        points = psf2_code_points(data)
    else:
        sys.exit("not a PSF font: " + font_path)
    name = os.path.basename(font_path).split(".")[0]
    with open(output_path, "w") as out:
        out.write("// Code points mapped by the console font %s, from tools/font_code_points.py.\n" % name)
        for point in sorted(p for p in points if p <= KERNEL_MAX):
            out.write("0x%04X,\n" % point)


if __name__ == "__main__":
    main()
