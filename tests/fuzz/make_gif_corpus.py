#!/usr/bin/env python3
"""Writes the GIF corpus of the animation decoder's fuzz target and the
fixtures of its unit tests: small GIF87a/GIF89a files made here from plain
pixel grids with our own LZW encoder, plus damaged variants (truncated, bad
code size, frames outside the screen, undefined codes).

    tests/fuzz/make_gif_corpus.py [output folder]
"""
import os
import struct
import sys


def lzw(indices, min_code):
    """GIF LZW with variable code width up to 12 bits."""
    clear, end = 1 << min_code, (1 << min_code) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_code + 1

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    put(clear)
    cur = ()
    for p in indices:
        cand = cur + (p,)
        if cand in table:
            cur = cand
            continue
        put(table[cur])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt == (1 << size) + 1 and size < 12:
                size += 1
        else:
            put(clear)
            table = {(i,): i for i in range(clear)}
            nxt = end + 1
            size = min_code + 1
        cur = (p,)
    if cur:
        put(table[cur])
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def palette(colours, bits):
    colours = list(colours) + [(0, 0, 0)] * ((1 << bits) - len(colours))
    return b"".join(bytes(c) for c in colours)


def header(w, h, colours=None, bits=2, bg=0, version=b"89a"):
    packed = 0
    table = b""
    if colours is not None:
        packed = 0x80 | ((bits - 1) << 4) | (bits - 1)
        table = palette(colours, bits)
    return b"GIF" + version + struct.pack("<HHBBB", w, h, packed, bg, 0) + table


def gce(delay=10, disposal=0, transparent=None):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    return b"\x21\xF9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\x00"


def loop_ext(count):
    return b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", count) + b"\x00"


def image(x, y, w, h, pixels, min_code=2, local=None, local_bits=2, interlace=False):
    packed = 0x40 if interlace else 0
    table = b""
    if local is not None:
        packed |= 0x80 | (local_bits - 1)
        table = palette(local, local_bits)
    rows = [pixels[r * w:(r + 1) * w] for r in range(h)]
    if interlace:
        order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
        rows = [rows[r] for r in order]
    flat = [p for row in rows for p in row]
    return (b"\x2C" + struct.pack("<HHHHB", x, y, w, h, packed) + table + bytes([min_code]) +
            sub_blocks(lzw(flat, min_code)))


TRAILER = b"\x3B"
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
PAL = [WHITE, RED, GREEN, BLUE]


def solid(w, h, i):
    return [i] * (w * h)


def files():
    f = {}
    # One frame, a gradient of indices (grows the code width).
    w, h = 40, 30
    grad = [(x * 7 + y * 3) % 4 for y in range(h) for x in range(w)]
    f["one_frame.gif"] = header(w, h, PAL) + gce(5) + image(0, 0, w, h, grad) + TRAILER
    # Two frames: red then green, delays 10 and 20.
    f["two_frames.gif"] = (header(4, 4, PAL) + gce(10) + image(0, 0, 4, 4, solid(4, 4, 1)) +
                           gce(20) + image(0, 0, 4, 4, solid(4, 4, 2)) + TRAILER)
    # Three frames with a loop count of 2, the second with delay 0.
    f["three_frames_loop2.gif"] = (header(4, 4, PAL) + loop_ext(2) + gce(5) + image(0, 0, 4, 4, solid(4, 4, 1)) +
                                   gce(0) + image(0, 0, 4, 4, solid(4, 4, 2)) +
                                   gce(7) + image(0, 0, 4, 4, solid(4, 4, 3)) + TRAILER)
    # GIF87a: two frames, no extensions.
    f["gif87a.gif"] = (header(4, 4, PAL, version=b"87a") + image(0, 0, 4, 4, solid(4, 4, 1)) +
                       image(0, 0, 4, 4, solid(4, 4, 3)) + TRAILER)
    # Transparency: index 0 transparent over a blue first frame.
    f["transparent.gif"] = (header(4, 4, PAL) + gce(10) + image(0, 0, 4, 4, solid(4, 4, 3)) +
                            gce(10, transparent=0) + image(0, 0, 4, 4, [0, 1, 0, 1] * 4) + TRAILER)
    # Disposal: frame 1 full blue; frame 2 a red 2x2 at (1,1) with disposal 2;
    # frame 3 a green pixel at (0,0) with disposal 3; frame 4 a pixel at (3,3).
    f["disposal.gif"] = (header(4, 4, PAL) + gce(10) + image(0, 0, 4, 4, solid(4, 4, 3)) +
                         gce(10, disposal=2) + image(1, 1, 2, 2, solid(2, 2, 1)) +
                         gce(10, disposal=3) + image(0, 0, 1, 1, [2]) +
                         gce(10) + image(3, 3, 1, 1, [1]) + TRAILER)
    # Local colour table on the second frame: only its own pixels remain.
    f["local_table.gif"] = (header(4, 4, PAL) + gce(10) + image(0, 0, 4, 4, solid(4, 4, 1)) +
                            gce(10) + image(0, 0, 2, 2, solid(2, 2, 1), local=[(0, 0, 0), (9, 9, 9)]) + TRAILER)
    # Interlaced 8 rows: row r has index r % 4.
    f["interlaced.gif"] = header(3, 8, PAL) + gce(10) + image(0, 0, 3, 8, [r % 4 for r in range(8) for _ in range(3)],
                                                             interlace=True) + TRAILER
    # Damaged files.
    whole = f["two_frames.gif"]
    f["bad_truncated_header.gif"] = whole[:9]
    f["bad_truncated_table.gif"] = whole[:16]
    cut = header(40, 30, PAL) + gce(5) + image(0, 0, 40, 30, grad)
    f["bad_truncated_data.gif"] = cut[:len(cut) - 40]
    f["bad_code_size.gif"] = header(4, 4, PAL) + gce(10) + b"\x2C" + struct.pack("<HHHHB", 0, 0, 4, 4, 0) + \
        b"\x0F\x02\xFF\xFF\x00" + TRAILER
    f["bad_outside_screen.gif"] = (header(4, 4, PAL) + gce(10) + image(2, 2, 6, 6, solid(6, 6, 2)) +
                                   gce(10) + image(60000, 60000, 3, 3, solid(3, 3, 1)) + TRAILER)
    f["bad_undefined_code.gif"] = header(4, 4, PAL) + gce(10) + b"\x2C" + struct.pack("<HHHHB", 0, 0, 4, 4, 0) + \
        b"\x02\x02\x3C\x0F\x00" + TRAILER
    f["bad_no_colour_table.gif"] = header(4, 4, None) + gce(10) + image(0, 0, 4, 4, solid(4, 4, 1)) + TRAILER
    f["bad_huge_screen.gif"] = header(65535, 65535, PAL) + TRAILER
    f["bad_signature.gif"] = b"GIF88a" + whole[6:]
    f["bad_endless_blocks.gif"] = header(4, 4, PAL) + b"\x21\x01" + b"\xFF" * 300
    return f


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "gif")
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(files().items()):
        with open(os.path.join(out, name), "wb") as fh:
            fh.write(data)
    print(f"{len(files())} files written to {out}")


if __name__ == "__main__":
    main()
