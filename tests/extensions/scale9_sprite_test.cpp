// The nine-slice sprite: the nine parts drawn at a stretched size (from a file and from a rotated
// sprite-sheet frame), sizes and insets, and colour.
#include "engine/menu_support.h"

#include "cocos-ext.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using menutest::LuaTouchPathTest;

namespace
{

// The 12x12 test image: nine 4x4 blocks, each of its own colour; block (row, column) from the top.
ccColor4B blockColour(int row, int column)
{
    static const ccColor4B colours[3][3] = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {{255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}},
        {{255, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255}},
    };
    return colours[row][column];
}

ccColor4B blocks(int x, int y)
{
    return blockColour(y / 4, x / 4);
}

class Scale9SpriteTest : public LuaTouchPathTest
{
protected:
    // Places the sprite with its bottom-left corner at (100, 100) and a size of 40x28.
    void place(CCScale9Sprite* sprite)
    {
        ASSERT_NE(nullptr, sprite);
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(ccp(100, 100));
        sprite->setPreferredSize(CCSizeMake(40, 28));
        scene->addChild(sprite);
    }

    // Each part is drawn where it belongs: corners 4x4, edges stretched one way, centre both.
    void expectNineParts(const char* what)
    {
        render();
        // Sample points in the middle of each part: x 102 | 120 | 138, y 126 | 114 | 102 (top down).
        const int xs[3] = {102, 120, 138};
        const int ys[3] = {126, 114, 102};
        for (int row = 0; row < 3; row++)
        {
            for (int col = 0; col < 3; col++)
            {
                ccColor4B want = blockColour(row, col);
                ccColor4B got = pixel(xs[col], ys[row]);
                EXPECT_NEAR(want.r, got.r, 2) << what << " part " << row << "," << col;
                EXPECT_NEAR(want.g, got.g, 2) << what << " part " << row << "," << col;
                EXPECT_NEAR(want.b, got.b, 2) << what << " part " << row << "," << col;
            }
        }
        // Nothing outside the 40x28 box.
        EXPECT_PIXEL_NEAR(pixel(98, 114), 0, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(142, 114), 0, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(120, 130), 0, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(120, 98), 0, 0, 0, 255, 1);
    }
};

TEST_F(Scale9SpriteTest, NinePartsFromAFile)
{
    std::string file = png("blocks.png", 12, 12, blocks);
    CCScale9Sprite* sprite = CCScale9Sprite::create(file.c_str(), CCRectZero, CCRectMake(4, 4, 4, 4));
    place(sprite);
    EXPECT_TRUE(CCSizeMake(12, 12).equals(sprite->getOriginalSize()));
    EXPECT_TRUE(CCSizeMake(40, 28).equals(sprite->getPreferredSize()));
    EXPECT_TRUE(CCSizeMake(40, 28).equals(sprite->getContentSize()));
    expectNineParts("file");

    // Without cap insets the middle third is stretched: the same picture here.
    scene->removeChild(sprite, true);
    place(CCScale9Sprite::create(file.c_str()));
    expectNineParts("default insets");
}

TEST_F(Scale9SpriteTest, NinePartsFromARotatedFrame)
{
    // The 12x12 image stored turned a quarter clockwise at (4, 2) of a 20x16 sheet: upright pixel
    // (x, y), rows from the top, lands at sheet (4 + (11 - y), 2 + x).
    std::string file = png("sheet.png", 20, 16,
                           [](int sx, int sy)
                           {
                               int x = sy - 2;
                               int y = 11 - (sx - 4);
                               if (x < 0 || x > 11 || y < 0 || y > 11)
                               {
                                   return ccc4(0, 0, 0, 0);
                               }
                               return blocks(x, y);
                           });
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file.c_str());
    ASSERT_NE(nullptr, texture);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRectMake(4, 2, 12, 12), true,
                                                            CCPointZero, CCSizeMake(12, 12));
    CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame, CCRectMake(4, 4, 4, 4));
    place(sprite);
    expectNineParts("rotated frame");
}

TEST_F(Scale9SpriteTest, InsetsAndSizesShapeTheParts)
{
    std::string file = png("blocks.png", 12, 12, blocks);
    CCScale9Sprite* sprite = CCScale9Sprite::create(file.c_str(), CCRectZero, CCRectMake(4, 4, 4, 4));
    ASSERT_NE(nullptr, sprite);

    // Insets from the edges: left 2, top 3, right 5, bottom 1.
    sprite->setInsetLeft(2);
    sprite->setInsetTop(3);
    sprite->setInsetRight(5);
    sprite->setInsetBottom(1);
    EXPECT_TRUE(CCRectMake(2, 3, 5, 8).equals(sprite->getCapInsets()));
    struct Part
    {
        int row, col;
        float w, h;
    };
    const Part parts[] = {{0, 0, 2, 3}, {0, 1, 5, 3}, {0, 2, 5, 3}, {1, 0, 2, 8}, {1, 1, 5, 8},
                          {1, 2, 5, 8}, {2, 0, 2, 1}, {2, 1, 5, 1}, {2, 2, 5, 1}};
    for (const Part& p : parts)
    {
        CCSize s = sprite->getSliceSprite(p.row, p.col)->getContentSize();
        EXPECT_FLOAT_EQ(p.w, s.width) << p.row << "," << p.col;
        EXPECT_FLOAT_EQ(p.h, s.height) << p.row << "," << p.col;
    }
    // The size set before the insets changed is kept.
    EXPECT_TRUE(CCSizeMake(12, 12).equals(sprite->getContentSize()));

    // Insets past the image are cut back to it.
    sprite->setCapInsets(CCRectMake(8, 8, 20, 20));
    EXPECT_FLOAT_EQ(4, sprite->getSliceSprite(1, 1)->getContentSize().width);
    EXPECT_FLOAT_EQ(0, sprite->getSliceSprite(2, 2)->getContentSize().width);

    // Smaller than its corners: the middle shrinks to nothing instead of turning over.
    sprite->setCapInsets(CCRectMake(4, 4, 4, 4));
    sprite->setPreferredSize(CCSizeMake(6, 6));
    sprite->visit();
    EXPECT_FLOAT_EQ(0, sprite->getSliceSprite(1, 1)->getScaleX());
    EXPECT_FLOAT_EQ(0, sprite->getSliceSprite(1, 1)->getScaleY());
    EXPECT_FLOAT_EQ(4, sprite->getSliceSprite(0, 2)->getPosition().x);

    // A copy with other insets has the same image.
    CCScale9Sprite* copy = sprite->resizableSpriteWithCapInsets(CCRectMake(1, 1, 10, 10));
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(CCSizeMake(12, 12).equals(copy->getOriginalSize()));
    EXPECT_FLOAT_EQ(1, copy->getSliceSprite(0, 0)->getContentSize().width);
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachEveryPart)
{
    std::string white = png("white.png", 12, 12, ccc4(255, 255, 255, 255));
    CCScale9Sprite* sprite = CCScale9Sprite::create(white.c_str());
    place(sprite);
    sprite->setColor(ccc3(0, 128, 255));
    render();
    EXPECT_PIXEL_NEAR(pixel(102, 102), 0, 128, 255, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(120, 114), 0, 128, 255, 255, 2);
    sprite->setOpacity(0);
    render();
    EXPECT_PIXEL_NEAR(pixel(138, 126), 0, 0, 0, 255, 2);

    // A new frame keeps the colour.
    std::string red = png("red.png", 12, 12, ccc4(255, 0, 0, 255));
    sprite->setOpacity(255);
    sprite->setSpriteFrame(CCSpriteFrame::create(red.c_str(), CCRectMake(0, 0, 12, 12)));
    sprite->setPreferredSize(CCSizeMake(40, 28));
    render();
    EXPECT_PIXEL_NEAR(pixel(120, 114), 0, 0, 0, 255, 2);
    sprite->setColor(ccWHITE);
    render();
    EXPECT_PIXEL_NEAR(pixel(120, 114), 255, 0, 0, 255, 2);
}

} // namespace
