#!/usr/bin/env python3
"""Writes the code points a PSF console font maps, as the Linux console would report them.

Usage: font_code_points.py FONT.psf[.gz] OUTPUT.codepoints

Reads the font's own Unicode table (PSF1 or PSF2). Like the kernel's font map, the output keeps
single code points up to U+FFFF and drops multi-character sequences. The output lines are
"0xXXXX," so that a C++ test can #include the file inside an array initialiser.
"""

import os
import sys

import psf_font

# The kernel's font map holds 16-bit code points only.
KERNEL_MAX = 0xFFFF


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font_path, output_path = sys.argv[1], sys.argv[2]
    try:
        font = psf_font.load(font_path)
    except psf_font.FontError as error:
        sys.exit(str(error))
    if font.code_points is None:
        sys.exit("font has no Unicode table")
    points = {point for glyph_points in font.code_points for point in glyph_points}
    name = os.path.basename(font_path).split(".")[0]
    with open(output_path, "w") as out:
        out.write("// Code points mapped by the console font %s, from tools/font_code_points.py.\n" % name)
        for point in sorted(p for p in points if p <= KERNEL_MAX):
            out.write("0x%04X,\n" % point)


if __name__ == "__main__":
    main()
