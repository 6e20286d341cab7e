// What coloured layers, gradients and sprites put on screen (headless GL, pixels read back).
#include "gl_support.h"
#include "node_test_support.h"

#include "CCImage.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "support/CCPointExtension.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <string>

using namespace cocos2d;

namespace
{

const int kSize = 64;

class NodeDrawingTest : public nodetest::NodeTest
{
protected:
    CCEGLView* view = NULL;

    void SetUp() override
    {
        view = gltest::headlessView(kSize, kSize);
        if (view)
        {
            gltest::pixelProjection(kSize, kSize);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // A 2x2 texture: top row red, green; bottom row blue, white (rows are given top first).
    static CCTexture2D* quadrantTexture()
    {
        const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSizeMake(2, 2));
        texture->setAliasTexParameters();
        texture->autorelease();
        return texture;
    }
};

TEST_F(NodeDrawingTest, ColourLayerFillsItsContentRectangle)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 255, 0, 255), 32, 16);
    ASSERT_NE(layer, (CCLayerColor*)NULL);
    layer->setPosition(ccp(8, 8));
    layer->visit();

    EXPECT_PIXEL_NEAR(view->readPixel(9, 9), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(39, 23), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(41, 9), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(9, 25), 0, 0, 0, 255, 0);

    // Half opacity blends over what is there; a cascaded parent opacity counts too.
    glClear(GL_COLOR_BUFFER_BIT);
    layer->setOpacity(128);
    layer->visit();
    // (Destination alpha blends too: 128/255 of 128 plus half of 255.)
    EXPECT_PIXEL_NEAR(view->readPixel(20, 15), 0, 128, 0, 191, 2);

    CCLayerRGBA* parent = CCLayerRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(layer);
    layer->setCascadeOpacityEnabled(true);
    layer->setOpacity(255);
    parent->setOpacity(0);
    glClear(GL_COLOR_BUFFER_BIT);
    layer->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(20, 15), 0, 0, 0, 255, 0);
}

TEST_F(NodeDrawingTest, GradientRunsFromTheStartColourAlongItsVector)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    ASSERT_NE(gradient, (CCLayerGradient*)NULL);
    gradient->setContentSize(CCSizeMake(kSize, kSize));

    // Along (0, -1): the start colour at the top, the end colour at the bottom.
    gradient->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(32, kSize - 1), 255, 0, 0, 255, 6);
    EXPECT_PIXEL_NEAR(view->readPixel(32, 0), 0, 0, 255, 255, 6);
    EXPECT_PIXEL_NEAR(view->readPixel(32, 32), 127, 0, 127, 255, 6);

    // Along (1, 0): start at the left; the end colour and opacity can change afterwards.
    gradient->setVector(ccp(1, 0));
    gradient->setEndColor(ccc3(0, 255, 0));
    glClear(GL_COLOR_BUFFER_BIT);
    gradient->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(0, 32), 255, 0, 0, 255, 6);
    EXPECT_PIXEL_NEAR(view->readPixel(kSize - 1, 32), 0, 255, 0, 255, 6);

    gradient->setEndOpacity(0);
    glClear(GL_COLOR_BUFFER_BIT);
    gradient->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(kSize - 1, 32), 0, 0, 0, 255, 6);

    // Diagonal: with compressed interpolation the far corners reach both colours.
    gradient->setEndOpacity(255);
    gradient->setVector(ccp(1, 1));
    glClear(GL_COLOR_BUFFER_BIT);
    gradient->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(0, 0), 255, 0, 0, 255, 8);
    EXPECT_PIXEL_NEAR(view->readPixel(kSize - 1, kSize - 1), 0, 255, 0, 255, 8);

    // Without it, an axis-aligned gradient stops short of both colours at the edges.
    gradient->setVector(ccp(1, 0));
    gradient->setCompressedInterpolation(false);
    glClear(GL_COLOR_BUFFER_BIT);
    gradient->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(kSize - 1, 32), 37, 218, 0, 255, 6);
    EXPECT_PIXEL_NEAR(view->readPixel(0, 32), 218, 37, 0, 255, 6);
}

TEST_F(NodeDrawingTest, SpriteDrawsItsTextureRectangleFlippedAndTinted)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSprite* sprite = CCSprite::createWithTexture(quadrantTexture());
    ASSERT_NE(sprite, (CCSprite*)NULL);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 2);
    sprite->setScale(16);
    sprite->setPosition(ccp(16, 16)); // centred: covers 0..32 on both axes

    sprite->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(4, 28), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(28, 28), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(4, 4), 0, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(28, 4), 255, 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(40, 40), 0, 0, 0, 255, 0);

    sprite->setFlipX(true);
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(4, 28), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(28, 4), 0, 0, 255, 255, 0);

    sprite->setFlipX(false);
    sprite->setFlipY(true);
    sprite->setColor(ccc3(255, 0, 0));
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(4, 28), 0, 0, 0, 255, 0);    // blue, tinted red
    EXPECT_PIXEL_NEAR(view->readPixel(28, 28), 255, 0, 0, 255, 0); // white, tinted red

    // One texel: the top-right one, green.
    sprite->setFlipY(false);
    sprite->setColor(ccWHITE);
    sprite->setTextureRect(CCRectMake(1, 0, 1, 1));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(16, 16), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(4, 4), 0, 0, 0, 255, 0);
}

TEST_F(NodeDrawingTest, SpriteFromAnImageFile)
{
    GLTEST_REQUIRE_VIEW(view);
    // A 4x2 image: the left half yellow, the right half cyan.
    unsigned char rgba[4 * 2 * 4];
    for (int i = 0; i < 8; i++)
    {
        bool left = (i % 4) < 2;
        unsigned char* p = rgba + i * 4;
        p[0] = left ? 255 : 0;
        p[1] = 255;
        p[2] = left ? 0 : 255;
        p[3] = 255;
    }
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(rgba, sizeof(rgba), CCImage::kFmtRawData, 4, 2));
    std::string path = gltest::tempDir() + "halves.png";
    ASSERT_TRUE(image->saveToFile(path.c_str()));
    image->release();

    CCSprite* whole = CCSprite::create(path.c_str());
    ASSERT_NE(whole, (CCSprite*)NULL);
    EXPECT_FLOAT_EQ(whole->getContentSize().width, 4);
    EXPECT_FLOAT_EQ(whole->getContentSize().height, 2);

    CCSprite* rightHalf = CCSprite::create(path.c_str(), CCRectMake(2, 0, 2, 2));
    ASSERT_NE(rightHalf, (CCSprite*)NULL);
    // Nearest texels: linear filtering would mix in the left half at the edge.
    rightHalf->getTexture()->setAliasTexParameters();
    rightHalf->setAnchorPoint(ccp(0, 0));
    rightHalf->setScale(8);
    rightHalf->visit();
    EXPECT_PIXEL_NEAR(view->readPixel(2, 2), 0, 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(14, 14), 0, 255, 255, 255, 0);

    EXPECT_EQ(CCSprite::create((gltest::tempDir() + "missing.png").c_str()), (CCSprite*)NULL);
}

} // namespace
