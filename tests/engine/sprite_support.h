// Shared set-up of the sprite tests: a headless view with a pixel projection, a hand-stepped
// clock, a fresh folder for the images and property lists a test writes, and a small sprite
// sheet whose frames have known colours.
#ifndef KESTREL_TESTS_SPRITE_SUPPORT_H
#define KESTREL_TESTS_SPRITE_SUPPORT_H

#include "gl_support.h"
#include "support_fake_engine.h"

#include "CCImage.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCClock.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <cstdio>
#include <string>
#include <vector>

namespace spritetest
{

struct RGBA
{
    unsigned char r, g, b, a;
};

const RGBA kRed = {255, 0, 0, 255};
const RGBA kGreen = {0, 255, 0, 255};
const RGBA kBlack = {0, 0, 0, 255};
const RGBA kBlue = {0, 0, 255, 255};
const RGBA kYellow = {255, 255, 0, 255};
const RGBA kWhite = {255, 255, 255, 255};
const RGBA kMagenta = {255, 0, 255, 255};
const RGBA kClear = {0, 0, 0, 0};

// An RGBA image in memory, rows from the top, as image files store them.
class Picture
{
public:
    Picture(int w, int h, RGBA fill = kClear) : width(w), height(h), pixels((size_t)w * h, fill) {}

    void fill(int x, int y, int w, int h, RGBA c)
    {
        for (int j = y; j < y + h; j++)
        {
            for (int i = x; i < x + w; i++)
            {
                pixels[(size_t)j * width + i] = c;
            }
        }
    }
    RGBA at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    void set(int x, int y, RGBA c) { pixels[(size_t)y * width + x] = c; }

    bool savePng(const std::string& path) const
    {
        cocos2d::CCImage* image = new cocos2d::CCImage();
        bool ok = image->initWithImageData((void*)pixels.data(), (int)(pixels.size() * 4),
                                           cocos2d::CCImage::kFmtRawData, width, height, 8) &&
                  image->saveToFile(path.c_str(), false);
        image->release();
        return ok;
    }

    int width;
    int height;
    std::vector<RGBA> pixels;
};

inline bool writeText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

/**
 * The test sheet, 64x32 pixels:
 *  - "red.png": 16x16 at (0, 0), red.
 *  - "blue.png": 16x16 at (0, 16), blue.
 *  - "arrow.png": a 16x8 image stored turned a quarter clockwise (8x16 at (16, 0)); upright,
 *    its left half is green and its right half yellow, with a white top-left pixel.
 *  - "trim.png": an 8x8 magenta rectangle at (32, 0), trimmed from a 16x16 image; its centre
 *    is 2 px right of and 2 px below the original's centre.
 */
inline Picture sheetPicture()
{
    Picture sheet(64, 32);
    sheet.fill(0, 0, 16, 16, kRed);
    sheet.fill(0, 16, 16, 16, kBlue);

    // The upright arrow image, then turned clockwise into the sheet: upright (x, y), rows from
    // the top, lands at sheet (16 + (7 - y), x).
    Picture arrow(16, 8);
    arrow.fill(0, 0, 8, 8, kGreen);
    arrow.fill(8, 0, 8, 8, kYellow);
    arrow.set(0, 0, kWhite);
    for (int y = 0; y < 8; y++)
    {
        for (int x = 0; x < 16; x++)
        {
            sheet.set(16 + (7 - y), x, arrow.at(x, y));
        }
    }

    sheet.fill(32, 0, 8, 8, kMagenta);
    return sheet;
}

// The test sheet's property list in format 2 (frame, offset, rotated, sourceSize).
inline std::string sheetPlist(const std::string& textureFileName)
{
    std::string meta = textureFileName.empty()
                           ? std::string()
                           : "<key>textureFileName</key><string>" + textureFileName + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>frames</key><dict>\n"
           "<key>red.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
           "<key>sourceSize</key><string>{16,16}</string></dict>\n"
           "<key>blue.png</key><dict><key>frame</key><string>{{0,16},{16,16}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
           "<key>sourceSize</key><string>{16,16}</string></dict>\n"
           "<key>arrow.png</key><dict><key>frame</key><string>{{16,0},{16,8}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
           "<key>sourceSize</key><string>{16,8}</string></dict>\n"
           "<key>trim.png</key><dict><key>frame</key><string>{{32,0},{8,8}}</string>"
           "<key>offset</key><string>{2,-2}</string><key>rotated</key><false/>"
           "<key>sourceSize</key><string>{16,16}</string></dict>\n"
           "</dict>\n"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>" +
           meta +
           "</dict>\n"
           "</dict></plist>\n";
}

// Drawing tests: a view of kViewSize pixels, one pixel per point, cleared to black; the clock
// is a manual one; caches are emptied afterwards.
class SpriteTest : public ::testing::Test
{
protected:
    static const int kViewSize = 64;

    void SetUp() override
    {
        cocos2d::CCPoolManager::sharedPoolManager()->push();
        cocos2d::CCClock::setCurrent(&clock);
        clock.set(1000.0);
        view = gltest::headlessView(kViewSize, kViewSize);
        if (view)
        {
            gltest::pixelProjection(kViewSize, kViewSize);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        dir = gltest::tempDir();
    }

    void TearDown() override
    {
        cocos2d::CCAnimationCache::sharedAnimationCache()->removeAllAnimations();
        cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
        for (size_t i = 0; i < written.size(); i++)
        {
            cocos2d::CCTextureCache::sharedTextureCache()->removeTextureForKey(written[i].c_str());
        }
        cocos2d::CCClock::setCurrent(NULL);
        cocos2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
    }

    // Writes the sheet image and its property list; returns the list's full path.
    std::string writeSheet(const std::string& base = "sheet", bool withTextureName = true)
    {
        std::string png = dir + base + ".png";
        std::string plist = dir + base + ".plist";
        EXPECT_TRUE(sheetPicture().savePng(png));
        EXPECT_TRUE(writeText(plist, sheetPlist(withTextureName ? base + ".png" : std::string())));
        written.push_back(png);
        return plist;
    }

    std::string writePng(const std::string& name, const Picture& picture)
    {
        std::string path = dir + name;
        EXPECT_TRUE(picture.savePng(path));
        written.push_back(path);
        return path;
    }

    cocos2d::CCTexture2D* cachedTexture(const std::string& path)
    {
        return cocos2d::CCTextureCache::sharedTextureCache()->textureForKey(path.c_str());
    }

    cocos2d::ccColor4B pixel(int x, int y) { return view->readPixel(x, y); }

    void clear() { glClear(GL_COLOR_BUFFER_BIT); }

    cocos2d::CCManualClock clock;
    cocos2d::CCEGLView* view = NULL;
    std::string dir;
    std::vector<std::string> written;
};

} // namespace spritetest

#endif
