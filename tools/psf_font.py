"""Reads a PSF console font (version 1 or 2, optionally gzipped): glyph bitmaps and Unicode table."""

import gzip
import struct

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


class FontError(Exception):
    pass


class PsfFont:
    """width and height in pixels; glyphs[i] holds glyph i's rows, each (width + 7) // 8 bytes,
    leftmost pixel in the top bit; code_points[i] the single code points that the Unicode table
    gives glyph i (multi-character sequences are left out), or None without a table."""

    def __init__(self, width, height, glyphs, code_points):
        self.width = width
        self.height = height
        self.glyphs = glyphs
        self.code_points = code_points

    def glyph_of(self):
        """Code point to glyph number, from the Unicode table."""
        return {point: index for index, points in enumerate(self.code_points or []) for point in points}

    def pixel(self, glyph, x, y):
        row_bytes = (self.width + 7) // 8
        byte = self.glyphs[glyph][y * row_bytes + x // 8]
        return byte >> (7 - x % 8) & 1


def _split(data, count, size):
    return [data[i * size:(i + 1) * size] for i in range(count)]


def _psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    glyphs = _split(data[4:], count, height)
    if not mode & (PSF1_MODEHASTAB | PSF1_MODEHASSEQ):
        return PsfFont(8, height, glyphs, None)
    table = data[4 + count * height:]
    values = struct.unpack("<%dH" % (len(table) // 2), table[: len(table) // 2 * 2])
    code_points, current, in_sequence = [], [], False
    for value in values:
        if value == PSF1_SEPARATOR:
            code_points.append(current)
            current, in_sequence = [], False
        elif value == PSF1_STARTSEQ:
            in_sequence = True
        elif not in_sequence:
            current.append(value)
    if current:
        code_points.append(current)
    return PsfFont(8, height, glyphs, code_points)


def _psf2(data):
    _, _, header_size, flags, count, glyph_size, height, width = struct.unpack("<4sIIIIIII", data[:32])
    glyphs = _split(data[header_size:], count, glyph_size)
    if not flags & PSF2_HAS_UNICODE_TABLE:
        return PsfFont(width, height, glyphs, None)
    table = data[header_size + count * glyph_size:]
    entries = table.split(bytes([PSF2_SEPARATOR]))
    code_points = [[ord(ch) for ch in entry.split(bytes([PSF2_STARTSEQ]))[0].decode("utf-8")] for entry in entries]
    return PsfFont(width, height, glyphs, code_points)


def load(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as font:
        data = font.read()
    if data.startswith(PSF1_MAGIC):
        return _psf1(data)
    if data.startswith(PSF2_MAGIC):
        return _psf2(data)
    raise FontError("not a PSF font: " + path)
