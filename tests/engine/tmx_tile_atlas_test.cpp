// CCTileMapAtlas: a map read from a small TGA image (plain and run-length encoded, either row
// order), drawn from a tile image; cells changed with setTile; bad map files refused.
#include "tmx_support.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using namespace tmxtest;

namespace
{
// A TGA file of RGB cells given bottom row first, as true colour (24 or 32 bits), optionally
// run-length encoded and optionally stored top row first.
std::string tgaFile(int w, int h, const std::vector<ccColor3B>& bottomUp, int bits, bool rle, bool topFirst)
{
    std::string f(18, '\0');
    f[2] = (char)(rle ? 10 : 2);
    f[12] = (char)w;
    f[14] = (char)h;
    f[16] = (char)bits;
    f[17] = (char)((topFirst ? 0x20 : 0) | (bits == 32 ? 8 : 0));
    for (int row = 0; row < h; row++)
    {
        int y = topFirst ? h - 1 - row : row;
        for (int x = 0; x < w; x++)
        {
            const ccColor3B& c = bottomUp[y * w + x];
            if (rle)
            {
                f.push_back((char)0); // a raw packet of one pixel
            }
            f.push_back((char)c.b);
            f.push_back((char)c.g);
            f.push_back((char)c.r);
            if (bits == 32)
            {
                f.push_back((char)255);
            }
        }
    }
    return f;
}

class TileMapAtlasTest : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        tiles = writePng("tiles.png", tilesetPicture());
    }
    std::string tiles;
};

TEST_F(TileMapAtlasTest, DrawsTheMapInEveryStorageForm)
{
    GLTEST_REQUIRE_VIEW(view);
    // Bottom row: item 1 (green), empty; top row: item 2 (blue), item 3 (yellow).
    const std::vector<ccColor3B> cells = {ccc3(1, 0, 0), ccc3(0, 0, 0), ccc3(2, 0, 0), ccc3(3, 9, 9)};
    struct Form
    {
        int bits;
        bool rle;
        bool topFirst;
    };
    const Form forms[] = {{24, false, false}, {24, true, false}, {32, false, true}, {32, true, true}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(std::to_string(form.bits) + (form.rle ? " rle" : "") +
                     (form.topFirst ? " top-first" : ""));
        std::string path = dir + "map.tga";
        ASSERT_TRUE(spritetest::writeText(path, tgaFile(2, 2, cells, form.bits, form.rle, form.topFirst)));
        CCTileMapAtlas* atlas = CCTileMapAtlas::create(tiles.c_str(), path.c_str(), 8, 8);
        ASSERT_TRUE(atlas != NULL);
        EXPECT_EQ(16, atlas->getContentSize().width);
        EXPECT_EQ(3u, atlas->getQuadsToDraw());
        EXPECT_EQ(2, atlas->tileAt(ccp(0, 1)).r);
        EXPECT_EQ(9, atlas->tileAt(ccp(1, 1)).g);

        clear();
        atlas->visit();
        EXPECT_PIXEL_NEAR(pixel(4, 4), 0, 255, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(12, 4), 0, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(4, 12), 0, 0, 255, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(12, 12), 255, 255, 0, 255, 1);

        // A cell with a tile changes; an empty one cannot get one.
        atlas->setTile(ccc3(3, 0, 0), ccp(0, 0));
        atlas->setTile(ccc3(1, 0, 0), ccp(1, 0));
        EXPECT_EQ(3, atlas->tileAt(ccp(0, 0)).r);
        EXPECT_EQ(0, atlas->tileAt(ccp(1, 0)).r);
        clear();
        atlas->visit();
        EXPECT_PIXEL_NEAR(pixel(4, 4), 255, 255, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(12, 4), 0, 0, 0, 255, 1);

        // Without the map the tiles stay.
        atlas->releaseMap();
        EXPECT_TRUE(atlas->getTGAInfo() == NULL);
        clear();
        atlas->visit();
        EXPECT_PIXEL_NEAR(pixel(4, 4), 255, 255, 0, 255, 1);
    }
}

TEST_F(TileMapAtlasTest, BadMapFilesAreRefused)
{
    const std::vector<ccColor3B> cells = {ccc3(1, 0, 0), ccc3(0, 0, 0), ccc3(2, 0, 0), ccc3(3, 0, 0)};
    std::string good = tgaFile(2, 2, cells, 24, false, false);
    std::string truncated = good.substr(0, good.size() - 1);
    std::string rleShort = tgaFile(2, 2, cells, 24, true, false);
    rleShort.resize(rleShort.size() - 2);
    std::string rleOverrun = tgaFile(2, 2, cells, 24, true, false);
    rleOverrun[22] = (char)0x83; // after one pixel, a run of four: one more than fits
    std::string indexed = good;
    indexed[2] = 1;
    std::string huge = good;
    huge[12] = (char)0xFF;
    huge[13] = (char)0x7F;
    huge[14] = (char)0xFF;
    huge[15] = (char)0x7F;
    std::string depth = good;
    depth[16] = 16;
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", truncated},
        {"short run-length data", rleShort},
        {"run past the end", rleOverrun},
        {"indexed colour", indexed},
        {"32767 x 32767 in 60 bytes", huge},
        {"16-bit", depth},
        {"header only", good.substr(0, 10)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        std::string path = dir + "bad.tga";
        ASSERT_TRUE(spritetest::writeText(path, c.second));
        EXPECT_TRUE(CCTileMapAtlas::create(tiles.c_str(), path.c_str(), 8, 8) == NULL);
    }
    EXPECT_TRUE(CCTileMapAtlas::create(tiles.c_str(), (dir + "absent.tga").c_str(), 8, 8) == NULL);
    std::string path = dir + "good.tga";
    ASSERT_TRUE(spritetest::writeText(path, good));
    EXPECT_TRUE(CCTileMapAtlas::create((dir + "absent.png").c_str(), path.c_str(), 8, 8) == NULL);
    EXPECT_TRUE(CCTileMapAtlas::create(tiles.c_str(), path.c_str(), 0, 8) == NULL);
}
} // namespace
