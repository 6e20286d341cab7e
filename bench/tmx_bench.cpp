// Tile maps, two measures in one run:
//  - loading a 256 x 256 map of two base64 + zlib layers (the reader: XML, base64, inflate, cells)
//    against decoding and inflating the same two layers' text alone, the floor; and building the
//    whole map (GL texture and the layers' quads) against the same floor, on warm memory (the
//    allocator keeps what the last iteration freed, as in a game that loaded a map before) and on
//    cold memory (freed pages go back to the system before each iteration, so every page the build
//    writes is a fresh one, as on a game's first map); touching that many fresh pages alone is shown
//    beside it, since what a fresh page costs depends on the machine;
//  - drawing one 960 x 640 screen of a four-layer orthogonal map of 32-pixel tiles against the same
//    quads drawn by one sprite batch node.
// Prints the ratios at the end.
#include "CCEGLView.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/base64.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>
#include <zlib.h>

using namespace cocos2d;
using namespace benchsupport;

namespace
{
const int kViewW = 960;
const int kViewH = 640;
const int kTile = 32;
const int kTilesetColumns = 8; // 64 tiles of 32 x 32 in a 256 x 256 image

std::string s_dir;

// Cells of a layer: GIDs 1..64 in a pattern that does not compress to nothing, some empty.
std::vector<unsigned int> layerCells(int w, int h, int seed)
{
    std::vector<unsigned int> cells((size_t)w * h);
    unsigned int state = 2166136261u ^ (unsigned)seed;
    for (size_t i = 0; i < cells.size(); i++)
    {
        state = state * 1664525u + 1013904223u;
        unsigned int v = (state >> 24) % 70;
        cells[i] = v >= 64 ? 0 : v + 1;
    }
    return cells;
}

std::string zlibBase64(const std::vector<unsigned int>& cells)
{
    std::string raw;
    for (unsigned int c : cells)
    {
        for (int b = 0; b < 4; b++)
        {
            raw.push_back((char)((c >> (8 * b)) & 0xFF));
        }
    }
    uLongf packedLength = compressBound(raw.size());
    std::string packed(packedLength, '\0');
    compress2((Bytef*)&packed[0], &packedLength, (const Bytef*)raw.data(), raw.size(), 6);
    packed.resize(packedLength);
    char* text = NULL;
    int n = base64Encode((const unsigned char*)packed.data(), (unsigned int)packed.size(), &text);
    std::string out(text, n);
    free(text);
    // Written as the editor does: wrapped in white space.
    return "\n   " + out + "\n  ";
}

struct MapText
{
    std::string xml;
    std::vector<std::string> layerData;
};

MapText mapText(int w, int h, int layers)
{
    MapText m;
    m.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" "
            "width=\"" +
            std::to_string(w) + "\" height=\"" + std::to_string(h) +
            "\" tilewidth=\"32\" tileheight=\"32\">\n"
            " <tileset firstgid=\"1\" name=\"ground\" tilewidth=\"32\" tileheight=\"32\">\n"
            "  <image source=\"tiles.png\" width=\"256\" height=\"256\"/>\n </tileset>\n";
    for (int l = 0; l < layers; l++)
    {
        std::string data = zlibBase64(layerCells(w, h, l));
        m.layerData.push_back(data);
        m.xml += " <layer name=\"layer" + std::to_string(l) + "\" width=\"" + std::to_string(w) +
                 "\" height=\"" + std::to_string(h) +
                 "\">\n  <data encoding=\"base64\" compression=\"zlib\">" + data + "</data>\n </layer>\n";
    }
    m.xml += "</map>\n";
    return m;
}

bool writeTileset(const std::string& path)
{
    const int size = kTile * kTilesetColumns;
    std::vector<unsigned char> pixels((size_t)size * size * 4);
    for (int y = 0; y < size; y++)
    {
        for (int x = 0; x < size; x++)
        {
            int tile = (y / kTile) * kTilesetColumns + x / kTile;
            unsigned char* p = &pixels[((size_t)y * size + x) * 4];
            p[0] = (unsigned char)(tile * 4);
            p[1] = (unsigned char)(255 - tile * 3);
            p[2] = (unsigned char)((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    CCImage* image = new CCImage();
    bool ok =
        image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, size, size, 8) &&
        image->saveToFile(path.c_str(), false);
    image->release();
    return ok;
}

// The view, the projection and the tileset, once per process.
bool setUp()
{
    static int state = 0;
    if (state == 0)
    {
        state = -1;
        CCEGLView::setStartupOptions(true, kViewW, kViewH);
        if (!CCEGLView::sharedOpenGLView())
        {
            return false;
        }
        char pattern[] = "/tmp/kestrel_tmx_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
        {
            return false;
        }
        s_dir = std::string(made) + "/";
        if (!writeTileset(s_dir + "tiles.png"))
        {
            return false;
        }
        kmMat4 ortho;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmMat4OrthographicProjection(&ortho, 0, kViewW, 0, kViewH, -1024, 1024);
        kmGLLoadMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glViewport(0, 0, kViewW, kViewH);
        CCPoolManager::sharedPoolManager()->push();
        state = 1;
    }
    return state == 1;
}

const MapText& bigMap()
{
    static MapText m = mapText(256, 256, 2);
    return m;
}

// -- Loading ----------------------------------------------------------------------------------------

void BM_InflateLayersAlone(benchmark::State& state)
{
    const MapText& m = bigMap();
    std::vector<unsigned int> cells(256 * 256);
    for (auto _ : state)
    {
        for (const std::string& text : m.layerData)
        {
            unsigned char* decoded = NULL;
            int n = base64Decode((const unsigned char*)text.data(), (unsigned int)text.size(), &decoded);
            uLongf length = cells.size() * 4;
            uncompress((Bytef*)cells.data(), &length, decoded, (uLong)n);
            free(decoded);
            benchmark::DoNotOptimize(cells.data());
        }
    }
}

// The floor with its output made anew, on fresh pages, as a reader does (the other half of the cold
// comparison).
void BM_InflateLayersAloneCold(benchmark::State& state)
{
    const MapText& m = bigMap();
    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        for (const std::string& text : m.layerData)
        {
            unsigned char* decoded = NULL;
            int n = base64Decode((const unsigned char*)text.data(), (unsigned int)text.size(), &decoded);
            uLongf length = 256 * 256 * 4;
            Bytef* cells = (Bytef*)malloc(length);
            uncompress(cells, &length, decoded, (uLong)n);
            free(decoded);
            benchmark::DoNotOptimize(cells);
            free(cells);
        }
    }
}

void BM_ReadMap(benchmark::State& state)
{
    const MapText& m = bigMap();
    for (auto _ : state)
    {
        CCPoolManager::sharedPoolManager()->push();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(m.xml.c_str(), "/nonexistent/");
        if (!info)
        {
            state.SkipWithError("the map was not read");
        }
        benchmark::DoNotOptimize(info);
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void buildMap(benchmark::State& state, bool cold)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const MapText& m = bigMap();
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        CCPoolManager::sharedPoolManager()->push();
        CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(m.xml.c_str(), s_dir.c_str());
        if (!map)
        {
            state.SkipWithError("the map was not made");
        }
        benchmark::DoNotOptimize(map);
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void BM_BuildMap(benchmark::State& state)
{
    buildMap(state, false);
}

void BM_BuildMapCold(benchmark::State& state)
{
    buildMap(state, true);
}

// What writing the two layers' quads costs on fresh pages, nothing else: each layer's atlas storage
// made as the layer makes it, and every byte of it written once.
void BM_TouchFreshQuadPages(benchmark::State& state)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage((s_dir + "tiles.png").c_str());
    const unsigned int quads = 256 * 256;
    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        // Both alive at once, as the map's two layers are.
        CCTextureAtlas* atlases[2];
        for (CCTextureAtlas*& atlas : atlases)
        {
            atlas = new CCTextureAtlas();
            atlas->initWithTexture(texture, 1);
            atlas->resizeCapacityUncleared(quads);
            memset(atlas->getQuads(), 1, sizeof(ccV3F_C4B_T2F_Quad) * quads);
            benchmark::DoNotOptimize(atlas->getQuads());
        }
        for (CCTextureAtlas* atlas : atlases)
        {
            atlas->release();
        }
    }
}

// -- Drawing ----------------------------------------------------------------------------------------

CCNode* screenMap()
{
    static CCTMXTiledMap* map = NULL;
    if (!map)
    {
        MapText m = mapText(kViewW / kTile, kViewH / kTile, 4);
        map = CCTMXTiledMap::createWithXML(m.xml.c_str(), s_dir.c_str());
        CC_SAFE_RETAIN(map);
    }
    return map;
}

// The same quads (texture rectangles and positions of every tile of every layer, in the layers'
// order) as sprites of one batch node.
CCNode* sameQuadsInOneBatch()
{
    static CCSpriteBatchNode* batch = NULL;
    if (!batch)
    {
        CCTMXTiledMap* map = static_cast<CCTMXTiledMap*>(screenMap());
        if (!map)
        {
            return NULL;
        }
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage((s_dir + "tiles.png").c_str());
        batch = CCSpriteBatchNode::createWithTexture(texture, 4 * 600);
        batch->retain();
        for (int l = 0; l < 4; l++)
        {
            CCTMXLayer* layer = map->layerNamed(("layer" + std::to_string(l)).c_str());
            for (int y = 0; y < kViewH / kTile; y++)
            {
                for (int x = 0; x < kViewW / kTile; x++)
                {
                    unsigned int gid = layer->tileGIDAt(CCPoint((float)x, (float)y));
                    if (gid == 0)
                    {
                        continue;
                    }
                    CCSprite* sprite =
                        CCSprite::createWithTexture(texture, layer->getTileSet()->rectForGID(gid));
                    sprite->setAnchorPoint(CCPointZero);
                    sprite->setPosition(layer->positionAt(CCPoint((float)x, (float)y)));
                    batch->addChild(sprite);
                }
            }
        }
    }
    return batch;
}

void drawFrames(benchmark::State& state, CCNode* (*scene)())
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    CCNode* root = scene();
    if (!root)
    {
        state.SkipWithError("the scene was not made");
        return;
    }
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit();
        glFinish();
    }
    ccGLInvalidateStateCache();
}

void BM_DrawMapScreen(benchmark::State& state)
{
    drawFrames(state, screenMap);
}

void BM_DrawSameQuadsOneBatch(benchmark::State& state)
{
    drawFrames(state, sameQuadsInOneBatch);
}

void runs(benchmark::internal::Benchmark* b)
{
    b->Repetitions(8)->MinTime(0.2)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(keepFastest);
}

BENCHMARK(BM_InflateLayersAlone)->Apply(runs);
BENCHMARK(BM_ReadMap)->Apply(runs);
BENCHMARK(BM_InflateLayersAloneCold)->Apply(runs);
BENCHMARK(BM_BuildMap)->Apply(runs);
BENCHMARK(BM_BuildMapCold)->Apply(runs);
BENCHMARK(BM_TouchFreshQuadPages)->Apply(runs);
BENCHMARK(BM_DrawMapScreen)->Apply(runs);
BENCHMARK(BM_DrawSameQuadsOneBatch)->Apply(runs);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process (no hand-back at the heap's top, no separate mappings for
    // large blocks), so loops run on warm pages; the cold benchmarks hand it back themselves.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double floor = reporter.fastest["BM_InflateLayersAlone"];
    double read = reporter.fastest["BM_ReadMap"];
    double build = reporter.fastest["BM_BuildMap"];
    double map = reporter.fastest["BM_DrawMapScreen"];
    double batch = reporter.fastest["BM_DrawSameQuadsOneBatch"];
    if (floor > 0 && read > 0)
    {
        printAtMost("loading a 256x256 two-layer base64+zlib map / inflating its layers alone", read / floor,
                    3.0);
    }
    double floorCpu = reporter.fastestCpu["BM_InflateLayersAlone"];
    if (floorCpu > 0 && reporter.fastestCpu["BM_ReadMap"] > 0)
    {
        // Both are the main thread's work alone: its time is the fairer measure on a busy machine.
        printAtMost("the same, main-thread time", reporter.fastestCpu["BM_ReadMap"] / floorCpu, 3.0);
    }
    if (floor > 0 && build > 0)
    {
        printAtMost(
            "building that map (texture and quads included) / inflating its layers alone, warm memory",
            build / floor, 3.0);
    }
    double floorCold = reporter.fastest["BM_InflateLayersAloneCold"];
    double buildCold = reporter.fastest["BM_BuildMapCold"];
    double fresh = reporter.fastest["BM_TouchFreshQuadPages"];
    if (floorCold > 0 && buildCold > 0)
    {
        printAtMost("the same on cold memory (fresh pages, floor's output on fresh pages too)",
                    buildCold / floorCold, 3.0);
    }
    if (floorCold > 0 && fresh > 0)
    {
        std::printf(
            "writing the layers' quad storage once on fresh pages, nothing else / the cold floor: %.3f\n",
            fresh / floorCold);
        std::printf("cold build / (cold floor + that quad storage written): %.3f\n",
                    buildCold / (floorCold + fresh));
    }
    if (map > 0 && batch > 0)
    {
        printAtMost("drawing a screen of a four-layer map / the same quads in one batch node", map / batch,
                    1.2);
    }
    else
    {
        std::printf("drawing ratios: not both scenes ran\n");
    }
    return 0;
}
