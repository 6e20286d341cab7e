#!/usr/bin/env python3
"""Writes the sample game's pictures: a sprite sheet of a flapping bird (with its plist) and a
small bitmap font (with its .fnt). Run from anywhere; writes into ../src/res/."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "res")


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def bird_frame(wing):
    """A 32x32 bird: a brown body, a pale belly, an eye and a wing at one of four heights."""
    size = 32
    img = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            dx, dy = (x - 16) / 11.0, (y - 17) / 7.0
            if dx * dx + dy * dy <= 1.0:
                img[y][x] = (176, 104, 52, 255) if y < 18 else (236, 214, 170, 255)
    for y in range(12, 16):  # head
        for x in range(22, 28):
            img[y][x] = (150, 86, 40, 255)
    img[13][25] = (20, 20, 20, 255)
    for x in range(28, 31):  # beak
        img[14][x] = (240, 190, 40, 255)
    wing_y = [6, 10, 16, 20][wing]
    for y in range(min(wing_y, 15), max(wing_y, 15) + 2):
        for x in range(9, 17):
            img[y][x] = (120, 70, 36, 255)
    return img


def write_sheet():
    frames = [bird_frame(i) for i in range(4)]
    width, height = 32 * 4, 32
    rows = [sum((frames[i][y] for i in range(4)), []) for y in range(height)]
    write_png(os.path.join(OUT, "bird.png"), width, height, rows)
    entries = ""
    for i in range(4):
        entries += """        <key>bird{0}.png</key>
        <dict>
            <key>frame</key><string>{{{{{1},0}},{{32,32}}}}</string>
            <key>offset</key><string>{{0,0}}</string>
            <key>rotated</key><false/>
            <key>sourceColorRect</key><string>{{{{0,0}},{{32,32}}}}</string>
            <key>sourceSize</key><string>{{32,32}}</string>
        </dict>
""".format(i, i * 32)
    plist = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
{0}    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>textureFileName</key><string>bird.png</string>
        <key>size</key><string>{{128,32}}</string>
    </dict>
</dict>
</plist>
""".format(entries)
    with open(os.path.join(OUT, "bird.plist"), "w") as f:
        f.write(plist)


# 5x7 glyphs, one string per row, '#' lit.
GLYPHS = {
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ":": ["     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "],
    " ": ["     "] * 7,
}


def write_font():
    scale = 3
    cell_w, cell_h = 5 * scale + 2, 7 * scale + 2
    chars = list(GLYPHS.keys())
    cols = 8
    rows_n = (len(chars) + cols - 1) // cols
    width, height = 256, 128
    assert cols * cell_w <= width and rows_n * cell_h <= height
    img = [[(0, 0, 0, 0)] * width for _ in range(height)]
    lines = []
    for index, ch in enumerate(chars):
        cx, cy = (index % cols) * cell_w, (index // cols) * cell_h
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, c in enumerate(row):
                if c == "#":
                    for sy in range(scale):
                        for sx in range(scale):
                            img[cy + 1 + gy * scale + sy][cx + 1 + gx * scale + sx] = (255, 255, 255, 255)
        lines.append(
            "char id={0:<5} x={1:<5} y={2:<5} width={3:<5} height={4:<5} xoffset=0     yoffset=0     "
            "xadvance={5:<5} page=0  chnl=15".format(ord(ch), cx, cy, cell_w, cell_h, cell_w))
    write_png(os.path.join(OUT, "digits.png"), width, height, img)
    fnt = ('info face="Blocky" size={0} bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
           'padding=0,0,0,0 spacing=1,1\n'
           'common lineHeight={0} base={1} scaleW={2} scaleH={3} pages=1 packed=0\n'
           'page id=0 file="digits.png"\n'
           'chars count={4}\n').format(cell_h, cell_h - 2, width, height, len(chars))
    with open(os.path.join(OUT, "digits.fnt"), "w") as f:
        f.write(fnt + "\n".join(lines) + "\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_sheet()
    write_font()
    print("wrote", OUT)
