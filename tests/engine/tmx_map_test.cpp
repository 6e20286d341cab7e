// Tile maps read from TMX text: every layer encoding, the three orientations, properties and
// objects, what tiles draw and how changing them changes the picture, and the maps refused.
#include "tmx_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace cocos2d;
using namespace tmxtest;

namespace
{
// The worked example of the format: 3 x 2 cells with flip bits.
const std::vector<unsigned int> kExampleCells = {1, 2, 0, 2147483651u, 1073741825u, 2684354562u};

// A 3 x 2 orthogonal map whose one layer, "ground", carries the given data element; the encoding
// and refusal tests use it.
std::string exampleText(const std::string& data)
{
    return mapText("orthogonal", 3, 2, layerText("ground", 3, 2, data));
}

// Each test gets the sprite fixture's directory and GL view, with tiles.png written there before
// the test body runs.
class TmxMapTest : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        writePng("tiles.png", tilesetPicture());
    }

    // Builds the map from text, with dir as the base for relative sources such as tiles.png and
    // sets/items.tsx. Returns NULL when the map is refused.
    CCTMXTiledMap* map(const std::string& text)
    {
        return CCTMXTiledMap::createWithXML(text.c_str(), dir.c_str());
    }

    CCTMXTiledMap* exampleMap(const std::string& data) { return map(exampleText(data)); }

    // Clears first so that pixels from an earlier draw cannot pass for this node's.
    void draw(CCNode* node)
    {
        clear();
        node->visit();
    }
};

TEST_F(TmxMapTest, EveryEncodingGivesTheSameCells)
{
    // Our encoder's output, and the literal texts of the format's worked example.
    const std::vector<std::pair<std::string, std::string>> datas = {
        {"xml", dataElement("xml", kExampleCells)},
        {"csv", dataElement("csv", kExampleCells)},
        {"base64", dataElement("base64", kExampleCells)},
        {"zlib", dataElement("zlib", kExampleCells)},
        {"gzip", dataElement("gzip", kExampleCells)},
        {"literal base64", "<data encoding=\"base64\">\n   AQAAAAIAAAAAAAAAAwAAgAEAAEACAACg\n  </data>"},
        {"literal zlib",
         "<data encoding=\"base64\" compression=\"zlib\">\n   eJxjZGBgYGKAAGYGhgZGBgYHIH8BAAbsAWo=\n</data>"},
        {"literal gzip", "<data encoding=\"base64\" compression=\"gzip\">\n"
                         "   H4sIAAAAAAAC/2NkYGBgYoAAZgaGBkYGBgcgfwEAgDhnERgAAAA=\n</data>"},
        {"csv with spaces",
         "<data encoding=\"csv\">\n 1, 2 ,0,\n  2147483651,1073741825,2684354562\n</data>"},
    };
    for (const auto& d : datas)
    {
        SCOPED_TRACE(d.first);
        // Each text is read twice. The map info keeps each cell's raw 32-bit value with its flip
        // bits, while the built layer answers plain GIDs and reports the flags apart.
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(
            mapText("orthogonal", 3, 2, layerText("ground", 3, 2, d.second)).c_str(), dir.c_str());
        ASSERT_TRUE(info != NULL);
        CCTMXLayerInfo* layerInfo = (CCTMXLayerInfo*)info->getLayers()->objectAtIndex(0);
        ASSERT_TRUE(layerInfo->m_pTiles != NULL);
        // Six cells for 3 × 2; a decoder that yields a different count or order fails here.
        EXPECT_EQ(kExampleCells, std::vector<unsigned int>(layerInfo->m_pTiles, layerInfo->m_pTiles + 6));

        CCTMXTiledMap* tmx = exampleMap(d.second);
        ASSERT_TRUE(tmx != NULL);
        CCTMXLayer* layer = tmx->layerNamed("ground");
        ASSERT_TRUE(layer != NULL);
        // Index by index, these are the values of kExampleCells with their flag bits split off.
        const unsigned int gids[6] = {1, 2, 0, 3, 1, 2};
        const unsigned int flags[6] = {0,
                                       0,
                                       0,
                                       kCCTMXTileHorizontalFlag,
                                       kCCTMXTileVerticalFlag,
                                       kCCTMXTileHorizontalFlag | kCCTMXTileDiagonalFlag};
        for (int i = 0; i < 6; i++)
        {
            ccTMXTileFlags f;
            // Cell i is at column i % 3, row i / 3, so index 3 is (0, 1).
            EXPECT_EQ(gids[i], layer->tileGIDAt(ccp(i % 3, i / 3), &f)) << i;
            EXPECT_EQ(flags[i], (unsigned int)f) << i;
        }
        // One quad per tile that is not empty, however often the tiles are set up.
        EXPECT_EQ(5u, layer->getTextureAtlas()->getTotalQuads());
        // Calling setupTiles again must rebuild, not append: there are still 5 quads for the 5
        // non-empty cells.
        layer->setupTiles();
        EXPECT_EQ(5u, layer->getTextureAtlas()->getTotalQuads());
    }
}

TEST_F(TmxMapTest, PositionsFollowTheOrientation)
{
    struct Case
    {
        const char* orientation;
        int orientationValue;
        CCPoint cell;
        CCPoint position;
    };
    // Bottom-left corners, y up; the map is 2 x 2 (isometric) or 3 x 2 tiles of 8 x 8.
    const Case cases[] = {
        {"orthogonal", CCTMXOrientationOrtho, ccp(0, 0), ccp(0, 8)},
        {"orthogonal", CCTMXOrientationOrtho, ccp(2, 1), ccp(16, 0)},
        {"isometric", CCTMXOrientationIso, ccp(0, 0), ccp(4, 8)},
        {"isometric", CCTMXOrientationIso, ccp(1, 0), ccp(8, 4)},
        {"isometric", CCTMXOrientationIso, ccp(0, 1), ccp(0, 4)},
        {"isometric", CCTMXOrientationIso, ccp(1, 1), ccp(4, 0)},
        // Columns 3/4 of a tile apart, odd columns half a tile lower.
        {"hexagonal", CCTMXOrientationHex, ccp(0, 0), ccp(0, 8)},
        {"hexagonal", CCTMXOrientationHex, ccp(1, 0), ccp(6, 4)},
        {"hexagonal", CCTMXOrientationHex, ccp(2, 1), ccp(12, 0)},
        {"hexagonal", CCTMXOrientationHex, ccp(1, 1), ccp(6, -4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string((int)c.cell.x) + "," +
                     std::to_string((int)c.cell.y));
        // Isometric cases use a 2 x 2 map, and their expected positions depend on that width.
        int w = std::string(c.orientation) == "isometric" ? 2 : 3;
        // GID 1 everywhere, so every cell has a tile and tileAt below returns a sprite.
        std::vector<unsigned int> cells(w * 2, 1);
        CCTMXTiledMap* tmx =
            map(mapText(c.orientation, w, 2, layerText("l", w, 2, dataElement("zlib", cells))));
        ASSERT_TRUE(tmx != NULL);
        // Orientation values are orthogonal 0, hexagonal 1 and isometric 2.
        EXPECT_EQ(c.orientationValue, tmx->getMapOrientation());
        CCTMXLayer* layer = tmx->layerNamed("l");
        ASSERT_TRUE(layer != NULL);
        // Worked: orthogonal (2, 1) gives x = 2 × 8 = 16 and y = (2 − 1 − 1) × 8 = 0. The
        // isometric cases fit x = 4(1 + x − y), y = 4(2 − x − y). Hexagonal (1, 1) gives x = 6 and
        // y = 0 − 4 = −4.
        EXPECT_EQ(c.position.x, layer->positionAt(c.cell).x);
        EXPECT_EQ(c.position.y, layer->positionAt(c.cell).y);
        // The tile's sprite stands there too.
        CCSprite* tile = layer->tileAt(c.cell);
        ASSERT_TRUE(tile != NULL);
        EXPECT_EQ(c.position.x, tile->getPosition().x);
        EXPECT_EQ(c.position.y, tile->getPosition().y);
    }
}

// The quads a map is built with are those its tiles' sprites draw: corners, texture corners (flips
// included), colour with the layer's opacity and the vertex z of "cc_vertexz".
TEST_F(TmxMapTest, BuiltQuadsAreWhatTheTileSpritesDraw)
{
    struct Case
    {
        const char* orientation;
        const char* vertexz; // the layer's "cc_vertexz", or "" for none
        float opacity;
        // z of the tile at (x, y) of the 3 x 2 layer
        float (*z)(int x, int y);
    };
    // Automatic z counts rows from the bottom: orthogonal gives −(2 − y) and isometric −(5 − (x +
    // y)), with 5 = 3 + 2. Hexagonal stays 0.
    const Case cases[] = {
        {"orthogonal", "", 1.0f, [](int, int) { return 0.0f; }},
        {"orthogonal", "-7", 0.5f, [](int, int) { return -7.0f; }},
        {"orthogonal", "automatic", 1.0f, [](int, int y) { return -(float)(2 - y); }},
        {"isometric", "automatic", 1.0f, [](int x, int y) { return -(float)(5 - (x + y)); }},
        {"isometric", "3", 0.25f, [](int, int) { return 3.0f; }},
        {"hexagonal", "automatic", 1.0f, [](int, int) { return 0.0f; }},
    };
    // Every flip, one empty cell, GIDs of all four tiles.
    const std::vector<unsigned int> cells = {1,
                                             2 | kCCTMXTileHorizontalFlag,
                                             0,
                                             3 | kCCTMXTileVerticalFlag,
                                             4 | kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag,
                                             1 | kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.orientation) + " vertexz '" + c.vertexz + "' opacity " +
                     std::to_string(c.opacity));
        // The empty case writes no property element at all, so the default z is what is tested.
        std::string props = *c.vertexz ? std::string("<properties><property name=\"cc_vertexz\" value=\"") +
                                             c.vertexz + "\"/></properties>\n"
                                       : "";
        // std::to_string writes 1.000000, 0.500000 or 0.250000, which the reader must take as the
        // layer's opacity.
        std::string extra = " opacity=\"" + std::to_string(c.opacity) + "\"";
        CCTMXTiledMap* tmx = map(
            mapText(c.orientation, 3, 2, layerText("l", 3, 2, props + dataElement("zlib", cells), extra)));
        ASSERT_TRUE(tmx != NULL);
        CCTMXLayer* layer = tmx->layerNamed("l");
        ASSERT_TRUE(layer != NULL);
        CCTextureAtlas* atlas = layer->getTextureAtlas();
        // Five of the six cells are non-empty.
        ASSERT_EQ(5u, atlas->getTotalQuads());
        std::vector<ccV3F_C4B_T2F_Quad> built(atlas->getQuads(), atlas->getQuads() + 5);

        // Truncation turns 0.5 into 127, and the checks allow 1 either way for rounding in the
        // engine.
        GLubyte alpha = (GLubyte)(c.opacity * 255);
        unsigned int k = 0;
        // k advances only on non-empty cells. This relies on the atlas holding its quads in
        // row-major cell order, skipping the empty cell.
        for (int i = 0; i < 6; i++)
        {
            if (cells[i] == 0)
            {
                continue;
            }
            int x = i % 3, y = i / 3;
            SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
            const ccV3F_C4B_T2F_Quad& q = built[k++];
            CCSprite* tile = layer->tileAt(ccp((float)x, (float)y));
            ASSERT_TRUE(tile != NULL);
            // Marking the sprite dirty makes updateTransform recompute its quad from its position,
            // flips and colour, rather than return an older one.
            tile->setDirty(true);
            tile->updateTransform();
            const ccV3F_C4B_T2F_Quad s = tile->getQuad();
            // Corners are compared in the same bl, br, tl, tr order on both sides, so a flip that
            // swaps texture corners on one side only fails.
            const ccV3F_C4B_T2F* a[4] = {&q.bl, &q.br, &q.tl, &q.tr};
            const ccV3F_C4B_T2F* b[4] = {&s.bl, &s.br, &s.tl, &s.tr};
            for (int v = 0; v < 4; v++)
            {
                SCOPED_TRACE("corner " + std::to_string(v));
                EXPECT_NEAR(b[v]->vertices.x, a[v]->vertices.x, 1e-4);
                EXPECT_NEAR(b[v]->vertices.y, a[v]->vertices.y, 1e-4);
                EXPECT_EQ(c.z(x, y), a[v]->vertices.z);
                EXPECT_EQ(c.z(x, y), b[v]->vertices.z);
                EXPECT_FLOAT_EQ(b[v]->texCoords.u, a[v]->texCoords.u);
                EXPECT_FLOAT_EQ(b[v]->texCoords.v, a[v]->texCoords.v);
                EXPECT_NEAR(b[v]->colors.r, a[v]->colors.r, 1);
                EXPECT_NEAR(b[v]->colors.g, a[v]->colors.g, 1);
                EXPECT_NEAR(alpha, a[v]->colors.a, 1);
                EXPECT_NEAR(alpha, b[v]->colors.a, 1);
            }
            // The cell's corner, and the quad's lower-left corner for the unturned tiles.
            if (!(cells[i] & kCCTMXTileDiagonalFlag))
            {
                CCPoint corner = layer->positionAt(ccp((float)x, (float)y));
                // The minimum over two opposite corners yields the lower-left corner whichever way
                // round they are stored.
                float left = std::min(q.bl.vertices.x, q.tr.vertices.x);
                float bottom = std::min(q.bl.vertices.y, q.tr.vertices.y);
                EXPECT_EQ(corner.x, left);
                EXPECT_EQ(corner.y, bottom);
            }
        }
    }
}

TEST_F(TmxMapTest, PropertiesAndObjects)
{
    // The tileset's own properties and those of tile id 2 (GID 3, since firstgid is 1) are not map
    // properties. The hidden layer has visible="0". The objects are a plain one, a tile, a polygon
    // and a polyline.
    std::string text =
        "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"4\" height=\"4\" "
        "tilewidth=\"8\" tileheight=\"8\">\n"
        " <properties><property name=\"level\" value=\"seven\"/>"
        "<property name=\"story\">first line\nsecond line</property></properties>\n"
        " <tileset firstgid=\"1\" name=\"ground\" tilewidth=\"8\" tileheight=\"8\">\n"
        "  <properties><property name=\"ignored\" value=\"1\"/></properties>\n"
        "  <image source=\"tiles.png\"/>\n"
        "  <tile id=\"2\"><properties><property name=\"solid\" value=\"yes\"/></properties></tile>\n"
        " </tileset>\n"
        " <layer name=\"ground\" width=\"4\" height=\"4\">\n"
        "  <properties><property name=\"depth\" value=\"3\"/></properties>\n  " +
        dataElement("csv", std::vector<unsigned int>(16, 3)) +
        "\n </layer>\n"
        " <layer name=\"hidden\" width=\"4\" height=\"4\" visible=\"0\">" +
        dataElement("csv", std::vector<unsigned int>(16, 0)) +
        "</layer>\n"
        " <objectgroup name=\"objs\" width=\"4\" height=\"4\">\n"
        "  <properties><property name=\"kind\" value=\"spawns\"/></properties>\n"
        "  <object name=\"spawn\" type=\"start\" x=\"8\" y=\"8\" width=\"8\" height=\"8\">\n"
        "   <properties><property name=\"hp\" value=\"10\"/></properties>\n"
        "  </object>\n"
        "  <object name=\"door\" gid=\"2\" x=\"16\" y=\"24\"/>\n"
        "  <object name=\"area\" x=\"4\" y=\"4\"><polygon points=\"0,0 8,0 8,6\"/></object>\n"
        "  <object name=\"path\" x=\"2\" y=\"2\"><polyline points=\"0,0 5,7\"/></object>\n"
        " </objectgroup>\n"
        "</map>\n";
    CCTMXTiledMap* tmx = map(text);
    ASSERT_TRUE(tmx != NULL);

    EXPECT_STREQ("seven", tmx->propertyNamed("level")->getCString());
    // A property's element text, newline included, is its value when it has no value attribute.
    EXPECT_STREQ("first line\nsecond line", tmx->propertyNamed("story")->getCString());
    EXPECT_TRUE(tmx->propertyNamed("ignored") == NULL);
    EXPECT_TRUE(tmx->propertyNamed("missing") == NULL);
    ASSERT_TRUE(tmx->propertiesForGID(3) != NULL);
    EXPECT_STREQ("yes", tmx->propertiesForGID(3)->valueForKey("solid")->getCString());
    EXPECT_TRUE(tmx->propertiesForGID(1) == NULL);

    // The hidden layer is not made; the map is as large as its layers.
    EXPECT_EQ(1u, tmx->getChildrenCount());
    EXPECT_TRUE(tmx->layerNamed("hidden") == NULL);
    EXPECT_STREQ("3", tmx->layerNamed("ground")->propertyNamed("depth")->getCString());
    // 4 tiles of 8 px each way.
    EXPECT_EQ(32, tmx->getContentSize().width);
    EXPECT_EQ(32, tmx->getContentSize().height);

    CCTMXObjectGroup* group = tmx->objectGroupNamed("objs");
    ASSERT_TRUE(group != NULL);
    EXPECT_TRUE(tmx->objectGroupNamed("other") == NULL);
    EXPECT_STREQ("spawns", group->propertyNamed("kind")->getCString());
    ASSERT_EQ(4u, group->getObjects()->count());

    CCDictionary* spawn = group->objectNamed("spawn");
    ASSERT_TRUE(spawn != NULL);
    EXPECT_STREQ("start", spawn->valueForKey("type")->getCString());
    EXPECT_STREQ("8", spawn->valueForKey("x")->getCString());
    // y counted up from the map's bottom edge to the object's bottom: 32 - 8 - 8.
    EXPECT_STREQ("16", spawn->valueForKey("y")->getCString());
    EXPECT_STREQ("8", spawn->valueForKey("width")->getCString());
    EXPECT_STREQ("10", spawn->valueForKey("hp")->getCString());

    CCDictionary* door = group->objectNamed("door");
    EXPECT_STREQ("2", door->valueForKey("gid")->getCString());
    // The door has no height: 32 − 24 − 0 = 8.
    EXPECT_STREQ("8", door->valueForKey("y")->getCString());
    // An object without a type still has the key, with an empty string.
    EXPECT_STREQ("", door->valueForKey("type")->getCString());

    CCArray* points = (CCArray*)group->objectNamed("area")->objectForKey("points");
    ASSERT_TRUE(points != NULL);
    ASSERT_EQ(3u, points->count());
    // Point coordinates stay as written, relative to the object and not turned around: "8,6" reads
    // back as x 8 and y 6.
    EXPECT_STREQ("8", ((CCDictionary*)points->objectAtIndex(2))->valueForKey("x")->getCString());
    EXPECT_STREQ("6", ((CCDictionary*)points->objectAtIndex(2))->valueForKey("y")->getCString());
    // Polyline points go under polylinePoints, polygon points under points.
    CCArray* line = (CCArray*)group->objectNamed("path")->objectForKey("polylinePoints");
    ASSERT_TRUE(line != NULL);
    EXPECT_EQ(2u, line->count());
    EXPECT_STREQ("7", ((CCDictionary*)line->objectAtIndex(1))->valueForKey("y")->getCString());
}

TEST_F(TmxMapTest, BadMapsAreRefusedWithOneLine)
{
    // Five or seven cells against the six a 3 x 2 layer needs. beyond holds GID 5, past the tiles
    // the map's tileset provides.
    std::vector<unsigned int> five(5, 1);
    std::vector<unsigned int> six(6, 1);
    std::vector<unsigned int> beyond = {1, 2, 3, 4, 5, 1};
    // 8 MiB of zero bytes deflates to a short stream that would inflate far beyond the 24 bytes
    // that six cells take.
    std::string bomb = base64(deflateBytes(std::string(8 << 20, '\0'), false));
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Worked sizes: 4097 × 4097 = 16,785,409 cells, just over 2^24 = 16,777,216. 65536 × 65536 =
    // 2^32, which is 0 in 32-bit unsigned arithmetic.
    const Case cases[] = {
        {"unknown encoding", exampleText("<data encoding=\"hex\">01</data>")},
        {"unknown compression",
         exampleText("<data encoding=\"base64\" compression=\"bzip2\">" + base64(le32(six)) + "</data>")},
        {"short data", exampleText(dataElement("base64", five))},
        {"short inflated data", exampleText(dataElement("zlib", five))},
        {"long inflated data", exampleText(dataElement("gzip", std::vector<unsigned int>(7, 1)))},
        {"inflate bomb", exampleText("<data encoding=\"base64\" compression=\"zlib\">" + bomb + "</data>")},
        {"corrupt stream", exampleText("<data encoding=\"base64\" compression=\"zlib\">" +
                                       base64("\x78\x9c garbage garbage") + "</data>")},
        {"bad base64", exampleText("<data encoding=\"base64\">@@@@</data>")},
        {"empty data", exampleText("<data encoding=\"base64\"></data>")},
        {"bad csv", exampleText("<data encoding=\"csv\">1,x,0,1,1,1</data>")},
        {"csv too long", exampleText("<data encoding=\"csv\">1,1,1,1,1,1,1</data>")},
        {"csv negative", exampleText("<data encoding=\"csv\">1,1,1,1,1,-1</data>")},
        {"too few xml tiles", exampleText(dataElement("xml", five))},
        {"too many xml tiles", exampleText(dataElement("xml", std::vector<unsigned int>(7, 1)))},
        {"gid beyond every tileset", exampleText(dataElement("csv", beyond))},
        {"layer without data", mapText("orthogonal", 3, 2, "<layer name=\"l\" width=\"3\" height=\"2\"/>")},
        {"missing tileset image",
         mapText("orthogonal", 3, 2, layerText("l", 3, 2, dataElement("csv", six)),
                 "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
                 "<image source=\"nope.png\"/></tileset>")},
        {"missing tileset file", mapText("orthogonal", 3, 2, layerText("l", 3, 2, dataElement("csv", six)),
                                         "<tileset firstgid=\"1\" source=\"nope.tsx\"/>")},
        {"zero tile size", mapText("orthogonal", 3, 2, layerText("l", 3, 2, dataElement("csv", six)),
                                   "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"0\" tileheight=\"8\">"
                                   "<image source=\"tiles.png\"/></tileset>")},
        {"map above 2^24 tiles", mapText("orthogonal", 4097, 4097, "")},
        {"layer above 2^24 tiles", mapText("orthogonal", 3, 2, layerText("l", 65536, 65536, ""))},
        {"negative size", mapText("orthogonal", -3, 2, "")},
        {"unknown orientation", mapText("staggered", 3, 2, layerText("l", 3, 2, dataElement("csv", six)))},
        {"not well-formed", mapText("orthogonal", 3, 2, "<layer>")},
        {"no map", "<?xml version=\"1.0\"?><tileset/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCTMXTiledMap* tmx = NULL;
        // Each refused map must produce exactly one counted log line on stdout, so neither silence
        // nor a cascade of messages passes.
        std::string out = captureStdout([&] { tmx = map(c.text); });
        EXPECT_TRUE(tmx == NULL);
        EXPECT_EQ(1, tmxLogLines(out)) << out;
    }
}

TEST_F(TmxMapTest, ChangingTilesChangesWhatIsDrawn)
{
    GLTEST_REQUIRE_VIEW(view);
    // Row 0 (top, drawn at y 8..16): red green blue yellow; row 1: empty red empty green.
    std::vector<unsigned int> cells = {1, 2, 3, 4, 0, 1, 0, 2};
    CCTMXTiledMap* tmx = map(mapText("orthogonal", 4, 2, layerText("l", 4, 2, dataElement("base64", cells))));
    ASSERT_TRUE(tmx != NULL);
    CCTMXLayer* layer = tmx->layerNamed("l");
    // Cell (x, y) has its centre at (8x + 4, 8(1 - y) + 4).
    auto centre = [&](int x, int y) { return pixel(8 * x + 4, 8 * (1 - y) + 4); };

    draw(tmx);
    // Cell (0, 1) is empty and shows the cleared black. For example, centre(3, 0) is pixel (28,
    // 12).
    EXPECT_PIXEL_NEAR(centre(0, 0), 255, 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(1, 0), 0, 255, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(2, 0), 0, 0, 255, 255, 1);
    EXPECT_PIXEL_NEAR(centre(3, 0), 255, 255, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(0, 1), 0, 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(1, 1), 255, 0, 0, 255, 1);
    // The white corner of tile 1 is at its top-left.
    EXPECT_PIXEL_NEAR(pixel(0, 15), 255, 255, 255, 255, 1);

    layer->setTileGID(4, ccp(0, 1)); // into an empty cell
    layer->setTileGID(3, ccp(1, 1)); // over a tile
    layer->removeTileAt(ccp(1, 0));
    // This is a horizontal flip on an existing tile; after the redraw, the checks find the white
    // corner mirrored.
    layer->setTileGID(1, ccp(3, 1), kCCTMXTileHorizontalFlag);
    // removeTileAt leaves GID 0 in the cell.
    EXPECT_EQ(0u, layer->tileGIDAt(ccp(1, 0)));
    EXPECT_EQ(4u, layer->tileGIDAt(ccp(0, 1)));
    draw(tmx);
    EXPECT_PIXEL_NEAR(centre(0, 1), 255, 255, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(1, 1), 0, 0, 255, 255, 1);
    EXPECT_PIXEL_NEAR(centre(1, 0), 0, 0, 0, 255, 1);
    // Mirrored: the white corner moved to the top-right of cell (3, 1).
    EXPECT_PIXEL_NEAR(pixel(31, 7), 255, 255, 255, 255, 1);
    // Pixel (24, 7) is the cell's top-left, which is now red after the mirror.
    EXPECT_PIXEL_NEAR(pixel(24, 7), 255, 0, 0, 255, 1);
    // The neighbours kept their tiles.
    EXPECT_PIXEL_NEAR(centre(2, 0), 0, 0, 255, 255, 1);
    EXPECT_PIXEL_NEAR(centre(3, 0), 255, 255, 0, 255, 1);

    // A tile's sprite moves and hides its tile; removing the cell removes the sprite.
    CCSprite* sprite = layer->tileAt(ccp(2, 0));
    ASSERT_TRUE(sprite != NULL);
    EXPECT_TRUE(layer->tileAt(ccp(1, 0)) == NULL);
    EXPECT_EQ(sprite, layer->tileAt(ccp(2, 0)));
    // Hiding the sprite hides the drawn tile too, while the neighbour (3, 0) keeps drawing.
    sprite->setVisible(false);
    draw(tmx);
    EXPECT_PIXEL_NEAR(centre(2, 0), 0, 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(centre(3, 0), 255, 255, 0, 255, 1);
    layer->removeTileAt(ccp(2, 0));
    // Removing the cell removed the only sprite made, leaving the layer with no children.
    EXPECT_EQ(0u, layer->getChildrenCount());
    // The cell can take a tile again after its sprite is gone.
    layer->setTileGID(2, ccp(2, 0));
    draw(tmx);
    EXPECT_PIXEL_NEAR(centre(2, 0), 0, 255, 0, 255, 1);

    // A GID outside the tileset is refused and changes nothing.
    layer->setTileGID(9, ccp(0, 0));
    EXPECT_EQ(1u, layer->tileGIDAt(ccp(0, 0)));
}

TEST_F(TmxMapTest, DiagonalFlipsTurnTheTile)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        unsigned int flags;
        int whiteX, whiteY; // where the white corner lands, in the 8x8 cell at the origin
    };
    // pixel(x, y) counts y upward, so (0, 7) is the top-left of the single 8 x 8 cell and (3, 3)
    // lies in its red body.
    const Case cases[] = {
        {0, 0, 7},
        {kCCTMXTileVerticalFlag, 0, 0},
        {kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag, 7, 0},
        // transposed: stays at the top-left; D+H: a quarter turn clockwise, to the top-right.
        {kCCTMXTileDiagonalFlag, 0, 7},
        {kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag, 7, 7},
        {kCCTMXTileDiagonalFlag | kCCTMXTileVerticalFlag, 0, 0},
        {kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag, 7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The flag bits go on top of GID 1 in the one cell of a 1 x 1 map.
        std::vector<unsigned int> cells = {1 | c.flags};
        CCTMXTiledMap* tmx =
            map(mapText("orthogonal", 1, 1, layerText("l", 1, 1, dataElement("csv", cells))));
        ASSERT_TRUE(tmx != NULL);
        draw(tmx);
        EXPECT_PIXEL_NEAR(pixel(c.whiteX, c.whiteY), 255, 255, 255, 255, 1);
        // Red at (3, 3) shows that the flips turned the tile without replacing it.
        EXPECT_PIXEL_NEAR(pixel(3, 3), 255, 0, 0, 255, 1);
        // tileAt's sprite keeps the flips.
        tmx->layerNamed("l")->tileAt(ccp(0, 0));
        draw(tmx);
        EXPECT_PIXEL_NEAR(pixel(c.whiteX, c.whiteY), 255, 255, 255, 255, 1);
    }
}

TEST_F(TmxMapTest, ExternalTilesetWithMarginAndSpacing)
{
    GLTEST_REQUIRE_VIEW(view);
    // ASSERT_EQ(0) needs sets not to exist in dir yet.
    ASSERT_EQ(0, mkdir((dir + "sets").c_str(), 0700));
    writePng("sets/items.png", tilesetPicture(1, 2));
    // The image source in the .tsx is resolved against the .tsx's own folder, sets/, where
    // items.png was written.
    ASSERT_TRUE(spritetest::writeText(
        dir + "sets/items.tsx",
        "<?xml version=\"1.0\"?>\n<tileset name=\"items\" tilewidth=\"8\" "
        "tileheight=\"8\" spacing=\"2\" margin=\"1\">\n"
        " <image source=\"items.png\"/>\n"
        " <tile id=\"3\"><properties><property name=\"k\" value=\"v\"/></properties></tile>\n"
        "</tileset>\n"));
    // GIDs 5 to 8 are local tiles 0 to 3 of the tileset, since its firstgid is 5.
    std::vector<unsigned int> cells = {5, 6, 7, 8};
    CCTMXTiledMap* tmx = map(mapText("orthogonal", 4, 1, layerText("l", 4, 1, dataElement("zlib", cells)),
                                     "<tileset firstgid=\"5\" source=\"sets/items.tsx\"/>\n"));
    ASSERT_TRUE(tmx != NULL);
    CCTMXLayer* layer = tmx->layerNamed("l");
    CCTMXTilesetInfo* tileset = layer->getTileSet();
    EXPECT_EQ(5u, tileset->m_uFirstGid);
    EXPECT_EQ(4u, tileset->tileCount());
    // Local tile 3 is column 1, row 1 of two columns: 1 margin + 1 × (8 + 2 spacing) = 11 on each
    // axis.
    CCRect r = tileset->rectForGID(8);
    EXPECT_EQ(11, r.origin.x);
    EXPECT_EQ(11, r.origin.y);
    // Tile id 3's properties answer for GID 5 + 3 = 8.
    EXPECT_STREQ("v", tmx->propertiesForGID(8)->valueForKey("k")->getCString());

    draw(tmx);
    const RGBA colours[4] = {spritetest::kRed, spritetest::kGreen, spritetest::kBlue, spritetest::kYellow};
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        // No magenta from the margin or the gaps at the cell's edges.
        for (int x : {8 * i, 8 * i + 7})
        {
            for (int y : {0, 7})
            {
                if (i == 0 && x == 0 && y == 7)
                {
                    continue; // the white corner
                }
                EXPECT_PIXEL_NEAR(pixel(x, y), colours[i].r, colours[i].g, colours[i].b, 255, 1);
            }
        }
    }
}

TEST_F(TmxMapTest, MapFileThroughTheFileUtilities)
{
    std::vector<unsigned int> cells = {1, 2, 3, 4};
    // The map is written as a file and read through create, which loads it via the file utilities.
    ASSERT_TRUE(spritetest::writeText(
        dir + "level.tmx", mapText("orthogonal", 2, 2, layerText("l", 2, 2, dataElement("gzip", cells)))));
    CCTMXTiledMap* tmx = CCTMXTiledMap::create((dir + "level.tmx").c_str());
    ASSERT_TRUE(tmx != NULL);
    // (1, 1) is row-major index 3, whose value is 4.
    EXPECT_EQ(4u, tmx->layerNamed("l")->tileGIDAt(ccp(1, 1)));
    EXPECT_EQ(2, tmx->getMapSize().width);
    EXPECT_EQ(8, tmx->getTileSize().height);

    // A missing file is refused with a single logged line, like the bad texts above.
    std::string out = captureStdout([&] { tmx = CCTMXTiledMap::create((dir + "absent.tmx").c_str()); });
    EXPECT_TRUE(tmx == NULL);
    EXPECT_EQ(1, tmxLogLines(out)) << out;
}
} // namespace
