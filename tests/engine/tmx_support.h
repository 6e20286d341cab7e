// Shared set-up of the tile-map tests: a tileset image of four coloured 8x8 tiles, maps written as
// text with their layer data in any encoding, and helpers to read what a map holds.
#ifndef KESTREL_TESTS_TMX_SUPPORT_H
#define KESTREL_TESTS_TMX_SUPPORT_H

#include "sprite_support.h"

#include "support/base64.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

namespace tmxtest
{
using spritetest::Picture;
using spritetest::RGBA;

// The tileset: 16x16, four 8x8 tiles. GID 1 red (top-left), 2 green, 3 blue, 4 yellow; GID 1 has
// a white top-left pixel so that flips can be seen.
inline Picture tilesetPicture(int margin = 0, int spacing = 0)
{
    int size = 2 * margin + 16 + spacing;
    Picture p(size, size, spritetest::kMagenta);
    const RGBA colours[4] = {spritetest::kRed, spritetest::kGreen, spritetest::kBlue, spritetest::kYellow};
    for (int i = 0; i < 4; i++)
    {
        p.fill(margin + (i % 2) * (8 + spacing), margin + (i / 2) * (8 + spacing), 8, 8, colours[i]);
    }
    p.set(margin, margin, spritetest::kWhite);
    return p;
}

inline std::string le32(const std::vector<unsigned int>& cells)
{
    std::string raw;
    for (unsigned int c : cells)
    {
        for (int b = 0; b < 4; b++)
        {
            raw.push_back((char)((c >> (8 * b)) & 0xFF));
        }
    }
    return raw;
}

// gzip when `gzip`, zlib otherwise.
inline std::string deflateBytes(const std::string& raw, bool gzip)
{
    z_stream s = {};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, raw.size()) + 32, '\0');
    s.next_in = (Bytef*)raw.data();
    s.avail_in = (uInt)raw.size();
    s.next_out = (Bytef*)&out[0];
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

inline std::string base64(const std::string& bytes)
{
    char* text = NULL;
    int n = cocos2d::base64Encode((const unsigned char*)bytes.data(), (unsigned int)bytes.size(), &text);
    std::string out(text ? text : "", n > 0 ? (size_t)n : 0);
    free(text);
    return out;
}

// The <data> element of a layer in one encoding: "xml", "csv", "base64", "zlib" or "gzip".
inline std::string dataElement(const std::string& encoding, const std::vector<unsigned int>& cells)
{
    if (encoding == "xml")
    {
        std::string s = "<data>\n";
        for (unsigned int c : cells)
        {
            s += "  <tile gid=\"" + std::to_string(c) + "\"/>\n";
        }
        return s + "</data>";
    }
    if (encoding == "csv")
    {
        std::string s = "<data encoding=\"csv\">\n";
        for (size_t i = 0; i < cells.size(); i++)
        {
            s += std::to_string(cells[i]) + (i + 1 < cells.size() ? ",\n" : "\n");
        }
        return s + "</data>";
    }
    if (encoding == "base64")
    {
        return "<data encoding=\"base64\">\n   " + base64(le32(cells)) + "\n  </data>";
    }
    bool gzip = encoding == "gzip";
    return "<data encoding=\"base64\" compression=\"" + encoding + "\">\n   " +
           base64(deflateBytes(le32(cells), gzip)) + "\n  </data>";
}

// A map of one tileset ("tiles.png", the picture above) and the given layers' XML.
inline std::string mapText(const std::string& orientation, int w, int h, const std::string& layers,
                           const std::string& tileset = "")
{
    std::string ts = tileset.empty()
                         ? "<tileset firstgid=\"1\" name=\"ground\" tilewidth=\"8\" tileheight=\"8\">\n"
                           " <image source=\"tiles.png\" width=\"16\" height=\"16\"/>\n"
                           " <tile id=\"2\"><properties><property name=\"solid\" value=\"yes\"/>"
                           "</properties></tile>\n"
                           "</tileset>\n"
                         : tileset;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" tilewidth=\"8\" tileheight=\"8\">\n" + ts + layers + "</map>\n";
}

inline std::string layerText(const std::string& name, int w, int h, const std::string& data,
                             const std::string& extra = "")
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\"" + extra + ">\n" + data + "\n</layer>\n";
}

// Lines of captured output that carry the map reader's own messages.
inline int tmxLogLines(const std::string& out)
{
    int n = 0;
    size_t pos = 0;
    while ((pos = out.find("TMX:", pos)) != std::string::npos)
    {
        ++n;
        ++pos;
    }
    return n;
}

inline std::string captureStdout(const std::function<void()>& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

} // namespace tmxtest

#endif
