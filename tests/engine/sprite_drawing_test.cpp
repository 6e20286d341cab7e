// What sprites put on screen, drawing themselves and through a batch node: flips, rotation,
// scale, opacity and tint, frames of a sheet stored rotated or trimmed, and drawing order.
#include "sprite_support.h"

#include "base_nodes/NodeVisitor.h"

#include <functional>
#include <vector>

using namespace cocos2d;
using namespace spritetest;

namespace
{

class SpriteDrawingTest : public SpriteTest
{
protected:
    // A 16x16 image in quadrants: red top left, green top right, blue bottom left, white bottom
    // right. Nearest filtering, so scaled pixels keep their colours.
    CCTexture2D* quadrantTexture()
    {
        Picture picture(16, 16);
        picture.fill(0, 0, 8, 8, kRed);
        picture.fill(8, 0, 8, 8, kGreen);
        picture.fill(0, 8, 8, 8, kBlue);
        picture.fill(8, 8, 8, 8, kWhite);
        CCTexture2D* texture =
            CCTextureCache::sharedTextureCache()->addImage(writePng("quad.png", picture).c_str());
        if (texture)
        {
            texture->setAliasTexParameters();
        }
        return texture;
    }

    // Draws the sprite alone, or as the only child of a batch node of its texture.
    void drawSprite(CCSprite* sprite, bool batched)
    {
        clear();
        if (!batched)
        {
            sprite->visit();
            return;
        }
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sprite->getTexture());
        ASSERT_NE(batch, nullptr);
        batch->addChild(sprite);
        ASSERT_EQ(sprite->getBatchNode(), batch);
        batch->visit();
        batch->removeChild(sprite, true);
        EXPECT_EQ(sprite->getBatchNode(), nullptr);
    }

    std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> pixels(kViewSize * kViewSize * 4);
        view->readPixels(0, 0, kViewSize, kViewSize, pixels.data());
        return pixels;
    }
};

struct Expected
{
    RGBA upperLeft, upperRight, lowerLeft, lowerRight;
};

void expectQuadrants(CCEGLView* view, int cx, int cy, int d, const Expected& e)
{
    EXPECT_PIXEL_NEAR(view->readPixel(cx - d, cy + d), e.upperLeft.r, e.upperLeft.g, e.upperLeft.b, 255, 1);
    EXPECT_PIXEL_NEAR(view->readPixel(cx + d, cy + d), e.upperRight.r, e.upperRight.g, e.upperRight.b, 255,
                      1);
    EXPECT_PIXEL_NEAR(view->readPixel(cx - d, cy - d), e.lowerLeft.r, e.lowerLeft.g, e.lowerLeft.b, 255, 1);
    EXPECT_PIXEL_NEAR(view->readPixel(cx + d, cy - d), e.lowerRight.r, e.lowerRight.g, e.lowerRight.b, 255,
                      1);
}

TEST_F(SpriteDrawingTest, FlipsRotationAndScaleMoveTheQuadrantsWhereTheyBelong)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);

    struct Case
    {
        const char* name;
        bool flipX, flipY;
        float rotation, scale;
        Expected expected;
    };
    const Case cases[] = {
        {"upright", false, false, 0, 1, {kRed, kGreen, kBlue, kWhite}},
        {"flip x", true, false, 0, 1, {kGreen, kRed, kWhite, kBlue}},
        {"flip y", false, true, 0, 1, {kBlue, kWhite, kRed, kGreen}},
        {"flip both", true, true, 0, 1, {kWhite, kBlue, kGreen, kRed}},
        // Clockwise: the top-left quadrant goes to the top right.
        {"rotated 90", false, false, 90, 1, {kBlue, kRed, kWhite, kGreen}},
        {"rotated 180 flipped x", true, false, 180, 1, {kBlue, kWhite, kRed, kGreen}},
        {"scale 2", false, false, 0, 2, {kRed, kGreen, kBlue, kWhite}},
    };
    for (const Case& c : cases)
    {
        for (bool batched : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (batched ? ", batched" : ""));
            CCSprite* sprite = CCSprite::createWithTexture(texture);
            ASSERT_NE(sprite, nullptr);
            sprite->setPosition(ccp(32, 32));
            sprite->setFlipX(c.flipX);
            sprite->setFlipY(c.flipY);
            sprite->setRotation(c.rotation);
            sprite->setScale(c.scale);
            drawSprite(sprite, batched);

            int half = (int)(8 * c.scale);
            expectQuadrants(view, 32, 32, half / 2, c.expected);
            // The extent follows the scale.
            EXPECT_PIXEL_NEAR(pixel(32 - half, 32 + half - 1), c.expected.upperLeft.r, c.expected.upperLeft.g,
                              c.expected.upperLeft.b, 255, 1);
            EXPECT_PIXEL_NEAR(pixel(32 - half - 1, 32), 0, 0, 0, 255, 0);
            EXPECT_PIXEL_NEAR(pixel(32 + half, 32), 0, 0, 0, 255, 0);
        }
    }
}

TEST_F(SpriteDrawingTest, OpacityAndTintScaleTheTexels)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->hasPremultipliedAlpha());

    for (bool batched : {false, true})
    {
        SCOPED_TRACE(batched ? "batched" : "alone");
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setPosition(ccp(32, 32));
        sprite->setColor(ccc3(255, 128, 0));
        drawSprite(sprite, batched);
        // White tinted; red keeps its red, green loses half.
        EXPECT_PIXEL_NEAR(pixel(36, 28), 255, 128, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(28, 36), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(36, 36), 0, 128, 0, 255, 1);

        // Half opacity over black: premultiplied, so the colour halves too.
        sprite->setColor(ccc3(255, 255, 255));
        sprite->setOpacity(128);
        drawSprite(sprite, batched);
        EXPECT_PIXEL_NEAR(pixel(36, 28), 128, 128, 128, 255, 1);
    }
}

TEST_F(SpriteDrawingTest, RotatedAndTrimmedFramesOfASheetShowAsTheirOriginalImages)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(writeSheet().c_str());

    for (bool batched : {false, true})
    {
        SCOPED_TRACE(batched ? "batched" : "alone");
        // The arrow is stored turned; shown upright: green left half, yellow right half, white
        // top-left pixel. Anchored at its bottom left, at (10, 20): it covers x 10..25, y 20..27.
        CCSprite* arrow = CCSprite::createWithSpriteFrameName("arrow.png");
        ASSERT_NE(arrow, nullptr);
        arrow->getTexture()->setAliasTexParameters();
        EXPECT_TRUE(arrow->isTextureRectRotated());
        EXPECT_TRUE(arrow->getContentSize().equals(CCSizeMake(16, 8)));
        arrow->setAnchorPoint(CCPointZero);
        arrow->setPosition(ccp(10, 20));
        drawSprite(arrow, batched);
        EXPECT_PIXEL_NEAR(pixel(12, 22), 0, 255, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(23, 22), 255, 255, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(10, 27), 255, 255, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(11, 27), 0, 255, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(10, 28), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(26, 22), 0, 0, 0, 255, 0);

        // Flipped in x, the white pixel goes to the top right.
        arrow->setFlipX(true);
        drawSprite(arrow, batched);
        EXPECT_PIXEL_NEAR(pixel(25, 27), 255, 255, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(12, 22), 255, 255, 0, 255, 0);

        // The trimmed frame keeps the original's 16x16 size; its 8x8 content sits 2 px right of
        // and 2 px below the centre: x 6..13, y 2..9 of the content box at (30, 30).
        CCSprite* trim = CCSprite::createWithSpriteFrameName("trim.png");
        ASSERT_NE(trim, nullptr);
        EXPECT_TRUE(trim->getContentSize().equals(CCSizeMake(16, 16)));
        EXPECT_TRUE(trim->getOffsetPosition().equals(ccp(6, 2)));
        trim->setAnchorPoint(CCPointZero);
        trim->setPosition(ccp(30, 30));
        drawSprite(trim, batched);
        EXPECT_PIXEL_NEAR(pixel(36, 32), 255, 0, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(43, 39), 255, 0, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(35, 32), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(36, 31), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(44, 39), 0, 0, 0, 255, 0);

        // Flipped, the offset mirrors: x 2..9, y 6..13.
        trim->setFlipX(true);
        trim->setFlipY(true);
        EXPECT_TRUE(trim->getOffsetPosition().equals(ccp(2, 6)));
        drawSprite(trim, batched);
        EXPECT_PIXEL_NEAR(pixel(32, 36), 255, 0, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(39, 43), 255, 0, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(40, 36), 0, 0, 0, 255, 0);
    }
}

TEST_F(SpriteDrawingTest, DisplayFrameSwitchesRectAndOffsetAndIsRecognised)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(writeSheet().c_str());

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(ccp(32, 32));
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName("red.png")));
    EXPECT_FALSE(sprite->isFrameDisplayed(cache->spriteFrameByName("blue.png")));

    sprite->setDisplayFrame(cache->spriteFrameByName("trim.png"));
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName("trim.png")));
    clear();
    sprite->visit();
    // Content box 24..39; the 8x8 content at x 30..37, y 26..33.
    EXPECT_PIXEL_NEAR(pixel(31, 27), 255, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(29, 27), 0, 0, 0, 255, 0);

    // displayFrame describes what is shown; showing it again changes nothing.
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(CCRectMake(32, 0, 8, 8)));
    EXPECT_TRUE(shown->getOffset().equals(ccp(2, -2)));
    EXPECT_TRUE(shown->getOriginalSize().equals(CCSizeMake(16, 16)));
    sprite->setDisplayFrame(cache->spriteFrameByName("blue.png"));
    sprite->setDisplayFrame(shown);
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName("trim.png")));
}

// A small tree: a parent with children in front of and behind it, one of them with a child of
// its own, overlapping so that the drawing order shows.
CCSprite* buildTree(CCTexture2D* texture, CCSprite** behind, CCSprite** front)
{
    CCSprite* parent = CCSprite::createWithTexture(texture, CCRectMake(0, 0, 8, 8)); // red
    parent->setPosition(ccp(24, 24));
    parent->setScale(2);

    *behind = CCSprite::createWithTexture(texture, CCRectMake(8, 0, 8, 8)); // green
    (*behind)->setPosition(ccp(8, 8));
    (*behind)->setRotation(45);
    parent->addChild(*behind, -1);

    *front = CCSprite::createWithTexture(texture, CCRectMake(0, 8, 8, 8)); // blue
    (*front)->setPosition(ccp(2, 2));
    (*front)->setOpacity(200);
    parent->addChild(*front, 1);

    CCSprite* grandchild = CCSprite::createWithTexture(texture, CCRectMake(8, 8, 8, 8)); // white
    grandchild->setPosition(ccp(8, 0));
    grandchild->setFlipX(true);
    (*front)->addChild(grandchild, -1);

    return parent;
}

TEST_F(SpriteDrawingTest, ABatchNodeDrawsATreeOfSpritesExactlyAsTheSpritesDoThemselves)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);

    CCSprite *behind, *front, *batchedBehind, *batchedFront;
    CCNode* root = CCNode::create();
    root->addChild(buildTree(texture, &behind, &front));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 2);
    batch->addChild(buildTree(texture, &batchedBehind, &batchedFront));
    EXPECT_EQ(batch->getDescendants()->count(), 4u);

    // The changes after the first draw must reach the atlas too.
    for (int round = 0; round < 3; round++)
    {
        SCOPED_TRACE(round);
        clear();
        root->visit();
        std::vector<unsigned char> expected = frame();
        clear();
        batch->visit();
        std::vector<unsigned char> actual = frame();

        int differing = 0, drawn = 0;
        for (size_t i = 0; i < expected.size(); i += 4)
        {
            bool same = true;
            for (size_t k = i; k < i + 4; k++)
            {
                same = same && std::abs((int)expected[k] - (int)actual[k]) <= 2;
            }
            differing += !same;
            drawn += expected[i] || expected[i + 1] || expected[i + 2];
        }
        // Corners transformed on the CPU may put a pixel on the edge of the rotated sprite on the
        // other side; nothing more may differ.
        EXPECT_LE(differing, 3);
        EXPECT_GT(drawn, 300);
        // Something was drawn at all: a part of the red parent that no child covers.
        EXPECT_PIXEL_NEAR(pixel(18, 30), 255, 0, 0, 255, 0);

        if (round == 0)
        {
            // Behind goes in front; the front sprite moves.
            behind->getParent()->reorderChild(behind, 2);
            batchedBehind->getParent()->reorderChild(batchedBehind, 2);
            front->setPosition(ccp(6, 1));
            batchedFront->setPosition(ccp(6, 1));
        }
        else if (round == 1)
        {
            // Hidden sprites hide their children too.
            front->setVisible(false);
            batchedFront->setVisible(false);
            behind->setFlipY(true);
            batchedBehind->setFlipY(true);
        }
    }
}

TEST_F(SpriteDrawingTest, LaterChildrenDrawOverEarlierOnesAndZOrderWins)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* red = CCSprite::createWithTexture(texture, CCRectMake(0, 0, 8, 8));
    CCSprite* green = CCSprite::createWithTexture(texture, CCRectMake(8, 0, 8, 8));
    red->setPosition(ccp(32, 32));
    green->setPosition(ccp(34, 34));
    batch->addChild(red);
    batch->addChild(green);

    clear();
    batch->visit();
    EXPECT_PIXEL_NEAR(pixel(33, 33), 0, 255, 0, 255, 0);

    batch->reorderChild(red, 1);
    clear();
    batch->visit();
    EXPECT_PIXEL_NEAR(pixel(33, 33), 255, 0, 0, 255, 0);
    EXPECT_EQ(red->getAtlasIndex(), 1u);
    EXPECT_EQ(green->getAtlasIndex(), 0u);

    // A sprite's z-order setter reorders it in the batch the same way.
    green->setZOrder(5);
    clear();
    batch->visit();
    EXPECT_PIXEL_NEAR(pixel(33, 33), 0, 255, 0, 255, 0);
}

class DeclineAll : public NodeVisitor
{
public:
    virtual bool visit(CCNode*)
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

TEST_F(SpriteDrawingTest, ABatchNodeNeitherAsksTheVisitorNorLetsItSkipASprite)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setPosition(ccp(32, 32));
    batch->addChild(sprite);

    DeclineAll visitor;
    batch->visit(&visitor);
    EXPECT_EQ(visitor.asked, 0);
    EXPECT_PIXEL_NEAR(pixel(28, 36), 255, 0, 0, 255, 0);

    // A parent that asks declines the whole batch with it, as for any node.
    CCNode* parent = CCNode::create();
    parent->addChild(batch);
    clear();
    parent->visit(&visitor);
    EXPECT_EQ(visitor.asked, 1);
    EXPECT_PIXEL_NEAR(pixel(28, 36), 0, 0, 0, 255, 0);
}

} // namespace
