#!/usr/bin/env python3
"""Draws a cell dump from screen_capture as a PNG picture in a code page 437 console font.

Usage: render_screen.py DUMP OUTPUT.png [FONT.psf[.gz]]

Each cell is one glyph of the font (8x16 pixels with the default font) in the VGA palette;
blinking cells are drawn steady. The font defaults to Debian's default8x16, which has all 256
code page 437 glyphs; each code point is found through the font's Unicode table.
"""

import struct
import sys
import zlib

import psf_font

DEFAULT_FONT = "/usr/share/consolefonts/default8x16.psf.gz"
DEFAULT_FONT_PACKAGE = "console-data"

# The PC colours 0-15 as the VGA DAC shows them (also the Linux console's default palette).
VGA_PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


def read_dump(path):
    """The grid as rows of (code point, fg, bg), checked to be complete and in order."""
    with open(path, encoding="ascii") as dump:
        lines = dump.read().splitlines()
    word, rows, cols = lines[0].split()
    if word != "cells":
        sys.exit("%s: not a screen_capture dump" % path)
    rows, cols = int(rows), int(cols)
    if len(lines) != 1 + rows * cols:
        sys.exit("%s: %d cell lines for %dx%d cells" % (path, len(lines) - 1, rows, cols))
    grid = [[None] * cols for _ in range(rows)]
    for number, line in enumerate(lines[1:]):
        row, col, code, fg, bg = line.split()
        expected = (number // cols + 1, number % cols + 1)
        if (int(row), int(col)) != expected or not code.startswith("U+"):
            sys.exit("%s: line %d is not cell %d,%d: %s" % (path, number + 2, *expected, line))
        colours = int(fg), int(bg)
        if not all(0 <= colour < len(VGA_PALETTE) for colour in colours):
            sys.exit("%s: line %d has a colour outside 0-15: %s" % (path, number + 2, line))
        grid[expected[0] - 1][expected[1] - 1] = (int(code[2:], 16), *colours)
    return grid


def load_font(path):
    try:
        font = psf_font.load(path)
    except FileNotFoundError:
        hint = " (Debian package %s: apt-get install %s)" % ((DEFAULT_FONT_PACKAGE,) * 2) if path == DEFAULT_FONT else ""
        sys.exit("render_screen.py: the console font %s is missing%s" % (path, hint))
    except psf_font.FontError as error:
        sys.exit("render_screen.py: %s" % error)
    if font.code_points is None:
        sys.exit("render_screen.py: %s has no Unicode table" % path)
    return font


def pixel_rows(grid, font):
    """The picture as rows of palette indices, one byte per pixel."""
    glyph_of = font.glyph_of()
    missing = sorted({code for row in grid for code, _, _ in row if code not in glyph_of})
    if missing:
        sys.exit("render_screen.py: the font has no glyph for " + " ".join("U+%04X" % code for code in missing))
    picture = []
    for row in grid:
        for y in range(font.height):
            line = bytearray()
            for code, fg, bg in row:
                glyph = glyph_of[code]
                line.extend(fg if font.pixel(glyph, x, y) else bg for x in range(font.width))
            picture.append(bytes(line))
    return picture


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, picture):
    """An 8-bit palette PNG: small, and exactly the 16 colours."""
    height, width = len(picture), len(picture[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    palette = b"".join(bytes(rgb) for rgb in VGA_PALETTE)
    # Filter type 0 in front of each scan line.
    image = zlib.compress(b"".join(b"\x00" + line for line in picture), 9)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", header))
        out.write(png_chunk(b"PLTE", palette))
        out.write(png_chunk(b"IDAT", image))
        out.write(png_chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    font = load_font(sys.argv[3] if len(sys.argv) == 4 else DEFAULT_FONT)
    write_png(sys.argv[2], pixel_rows(read_dump(sys.argv[1]), font))


if __name__ == "__main__":
    main()
