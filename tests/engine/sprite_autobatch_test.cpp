// Sprites outside batch nodes are collected and drawn together by the renderer: the picture must
// stay what drawing them one by one in visit order gives, across everything that draws or changes
// GL state in between (colour layers, batch nodes, clipping nodes, render textures, grids, blend
// functions, depth), whatever their transforms; and the draw counter counts real draws.
#include "sprite_support.h"

#include "CCApplication.h"
#include "CCDirector.h"
#include "effects/CCGrid.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccQuadBatch.h"

#include <functional>
#include <memory>
#include <vector>

using namespace cocos2d;
using namespace spritetest;

namespace
{


std::vector<unsigned char> readFrame(CCEGLView* view, int w, int h)
{
    std::vector<unsigned char> pixels((size_t)w * h * 4);
    view->readPixels(0, 0, w, h, pixels.data());
    return pixels;
}

// Largest difference of one channel between two frames, and how many pixels differ at all.
void compareFrames(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int& maxDiff,
                   int& differing)
{
    maxDiff = 0;
    differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i += 4)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; c++)
        {
            worst = std::max(worst, std::abs((int)a[i + c] - (int)b[i + c]));
        }
        maxDiff = std::max(maxDiff, worst);
        differing += worst > 0 ? 1 : 0;
    }
}

// A node whose drawing is a function.
class CallbackNode : public CCNode
{
public:
    static CallbackNode* create(std::function<void()> fn)
    {
        CallbackNode* node = new CallbackNode();
        node->init();
        node->autorelease();
        node->m_fn = fn;
        return node;
    }
    void draw(NodeVisitor* visitor = NULL) override { m_fn(); }

private:
    std::function<void()> m_fn;
};

class SpriteAutoBatchTest : public SpriteTest
{
protected:
    void TearDown() override
    {
        ccQuadBatchSetEnabled(true);
        SpriteTest::TearDown();
    }

    // A white 8x8 texture: sprites get their colour from their tint.
    CCTexture2D* whiteTexture()
    {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(
            writePng("white.png", Picture(8, 8, kWhite)).c_str());
        if (texture)
        {
            texture->setAliasTexParameters();
        }
        return texture;
    }

    // A sprite of the texture, tinted, covering the rectangle x, y, w, h of the frame.
    static CCSprite* rect(CCTexture2D* texture, float x, float y, float w, float h, const RGBA& c)
    {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(ccp(x, y));
        sprite->setScaleX(w / sprite->getContentSize().width);
        sprite->setScaleY(h / sprite->getContentSize().height);
        sprite->setColor(ccc3(c.r, c.g, c.b));
        return sprite;
    }

    // The tree drawn from a cleared frame with collecting on or off; returns the frame and the
    // number of draws counted.
    std::vector<unsigned char> render(CCNode* root, bool collect, unsigned int* draws = NULL)
    {
        ccQuadBatchSetEnabled(collect);
        clear();
        unsigned int before = g_uNumberOfDraws;
        root->visit();
        if (draws)
        {
            *draws = g_uNumberOfDraws - before;
        }
        EXPECT_EQ(ccQuadBatchPendingCount(), 0u) << "the outermost visit draws what it collected";
        return readFrame(view, kViewSize, kViewSize);
    }

    // Draws the tree collected and one by one: the frames must match, and are checked against
    // the expected colours of a few pixels.
    void expectSameAsUnbatched(CCNode* root, const std::vector<std::pair<CCPoint, RGBA>>& expected)
    {
        std::vector<unsigned char> single = render(root, false);
        std::vector<unsigned char> collected = render(root, true);
        int maxDiff = 0, differing = 0;
        compareFrames(single, collected, maxDiff, differing);
        EXPECT_LE(maxDiff, 1) << differing << " pixels differ";
        for (const auto& e : expected)
        {
            SCOPED_TRACE(testing::Message() << "pixel (" << e.first.x << ", " << e.first.y << ")");
            EXPECT_PIXEL_NEAR(pixel((int)e.first.x, (int)e.first.y), e.second.r, e.second.g, e.second.b, 255,
                              1);
        }
    }
};

TEST_F(SpriteAutoBatchTest, ALayerBetweenTwoSpritesOfOneTextureStaysBetweenThem)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    root->addChild(rect(texture, 4, 8, 24, 16, kRed));
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 255, 0, 255), 24, 16);
    layer->setPosition(ccp(16, 8));
    root->addChild(layer);
    root->addChild(rect(texture, 32, 8, 24, 16, kBlue));

    expectSameAsUnbatched(root, {{ccp(10, 16), kRed},
                                 {ccp(20, 16), kGreen},
                                 {ccp(36, 16), kBlue},
                                 {ccp(50, 16), kBlue},
                                 {ccp(60, 16), kBlack},
                                 {ccp(20, 30), kBlack}});
}

TEST_F(SpriteAutoBatchTest, ABatchNodeOfTheSameTextureStaysBetweenTheSpritesAroundIt)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    root->addChild(rect(texture, 4, 8, 24, 16, kRed));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    batch->addChild(rect(texture, 16, 8, 24, 16, kGreen));
    root->addChild(batch);
    root->addChild(rect(texture, 32, 8, 24, 16, kBlue));

    expectSameAsUnbatched(root, {{ccp(10, 16), kRed}, {ccp(20, 16), kGreen}, {ccp(36, 16), kBlue}});
}

TEST_F(SpriteAutoBatchTest, SpritesInsideAClippingNodeAreClippedAndThoseAroundItAreNot)
{
    GLTEST_REQUIRE_VIEW(view);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);

    CCNode* root = CCNode::create();
    root->addChild(rect(texture, 0, 0, 64, 64, kRed));
    // The stencil (a sprite of the same texture) keeps the left half.
    CCClippingNode* clip = CCClippingNode::create(rect(texture, 0, 0, 32, 64, kWhite));
    clip->addChild(rect(texture, 0, 16, 64, 32, kBlue));
    root->addChild(clip);
    root->addChild(rect(texture, 40, 24, 8, 8, kGreen));

    expectSameAsUnbatched(root, {{ccp(8, 32), kBlue},
                                 {ccp(8, 8), kRed},
                                 {ccp(36, 40), kRed},
                                 {ccp(44, 28), kGreen},
                                 {ccp(56, 32), kRed}});
}

TEST_F(SpriteAutoBatchTest, SpritesInsideARenderTextureGoIntoItAndTheOthersToTheScreen)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCRenderTexture* target = CCRenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);

    for (bool collect : {false, true})
    {
        SCOPED_TRACE(collect ? "collected" : "one by one");
        ccQuadBatchSetEnabled(collect);
        clear();
        // Red on the screen where, in the target's own pixels, nothing is drawn: a red quad
        // still waiting when the target is bound would land there.
        CCSprite* before = rect(texture, 4, 4, 12, 12, kRed);
        CCSprite* inside = rect(texture, 16, 0, 16, 32, kBlue);
        CCSprite* after = rect(texture, 40, 40, 8, 8, kGreen);
        // All inside one outer visit, so nothing but the target's own calls draws the quads.
        CallbackNode* root = CallbackNode::create(
            [&]()
            {
                before->visit();
                target->beginWithClear(0, 0, 0, 0);
                inside->visit();
                target->end();
                after->visit();
            });
        root->visit();

        CCImage* image = target->newCCImage(false);
        ASSERT_NE(image, nullptr);
        const unsigned char* data = image->getData();
        int w = image->getWidth();
        // Rows from the bottom (not flipped): the left half is empty, the right half blue.
        const unsigned char* leftPixel = data + ((size_t)8 * w + 8) * 4;
        const unsigned char* rightPixel = data + ((size_t)8 * w + 24) * 4;
        EXPECT_EQ(leftPixel[0] + leftPixel[1] + leftPixel[2] + leftPixel[3], 0);
        EXPECT_EQ(rightPixel[0], 0);
        EXPECT_EQ(rightPixel[2], 255);
        image->release();

        EXPECT_PIXEL_NEAR(pixel(8, 8), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(44, 44), 0, 255, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(24, 8), 0, 0, 0, 255, 0);
    }
}

TEST_F(SpriteAutoBatchTest, BlendFunctionsApplyToTheirOwnSpritesInOrder)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    CCSprite* red = rect(texture, 4, 8, 24, 16, kRed);
    CCSprite* green = rect(texture, 16, 8, 24, 16, kGreen);
    CCSprite* blue = rect(texture, 32, 8, 24, 16, kBlue);
    ccBlendFunc additive = {GL_ONE, GL_ONE};
    green->setBlendFunc(additive);
    root->addChild(red);
    root->addChild(green);
    root->addChild(blue);

    // Green adds onto red; blue covers green.
    expectSameAsUnbatched(root, {{ccp(10, 16), kRed}, {ccp(20, 16), kYellow}, {ccp(36, 16), kBlue}});
}

TEST_F(SpriteAutoBatchTest, TransformedSpritesDrawAsTheyDoOneByOne)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(writeSheet().c_str());
    CCNode* root = CCNode::create();
    CCNode* parent = CCNode::create();
    parent->setPosition(ccp(32, 32));
    parent->setRotation(17);
    parent->setScale(1.25f);
    root->addChild(parent);
    const char* names[] = {"arrow.png", "trim.png"};
    for (int i = 0; i < 12; i++)
    {
        CCSprite* sprite = CCSprite::createWithSpriteFrameName(names[i % 2]);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(ccp(-20 + (i % 4) * 13, -18 + (i / 4) * 14));
        sprite->setRotation((float)(i * 29));
        sprite->setScaleX(0.6f + 0.1f * (i % 5));
        sprite->setScaleY(1.3f - 0.1f * (i % 3));
        sprite->setSkewX((float)((i % 3) * 12));
        sprite->setSkewY((float)((i % 2) * -9));
        sprite->setFlipX(i % 3 == 0);
        sprite->setOpacity((GLubyte)(255 - i * 9));
        parent->addChild(sprite, i % 3);
    }
    std::vector<unsigned char> single = render(root, false);
    unsigned int draws = 0;
    std::vector<unsigned char> collected = render(root, true, &draws);
    int maxDiff = 0, differing = 0;
    compareFrames(single, collected, maxDiff, differing);
    EXPECT_LE(maxDiff, 1) << differing << " pixels differ";
    // Both frames come from one sheet texture: one draw.
    EXPECT_EQ(draws, 1u);
    // Something was drawn at all.
    int lit = 0;
    for (size_t i = 0; i < collected.size(); i += 4)
    {
        lit += (collected[i] | collected[i + 1] | collected[i + 2]) ? 1 : 0;
    }
    EXPECT_GT(lit, 200);
}

TEST_F(SpriteAutoBatchTest, VertexZStaysWithTheCollectedQuads)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    // The projection maps z 0.5 nearer than z -0.5: the blue sprite, drawn later but further
    // away, is hidden where they overlap.
    CCSprite* nearRed = rect(texture, 8, 8, 32, 32, kRed);
    nearRed->setVertexZ(0.5f);
    CCSprite* farBlue = rect(texture, 24, 24, 32, 32, kBlue);
    farBlue->setVertexZ(-0.5f);
    root->addChild(nearRed);
    root->addChild(farBlue);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (bool collect : {false, true})
    {
        SCOPED_TRACE(collect ? "collected" : "one by one");
        glClear(GL_DEPTH_BUFFER_BIT);
        render(root, collect);
        EXPECT_PIXEL_NEAR(pixel(32, 32), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(48, 48), 0, 0, 255, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(12, 12), 255, 0, 0, 255, 1);
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SpriteAutoBatchTest, DrawCounterCountsTheDrawsThatHappen)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* white = whiteTexture();
    CCTexture2D* other =
        CCTextureCache::sharedTextureCache()->addImage(writePng("other.png", Picture(8, 8, kRed)).c_str());
    ASSERT_NE(white, nullptr);
    ASSERT_NE(other, nullptr);

    struct Case
    {
        const char* name;
        int sprites;
        bool alternate, layerInMiddle, collect;
        unsigned int draws;
    };
    const Case cases[] = {
        // Counts include the last, blue sprite of the white texture.
        {"one texture", 50, false, false, true, 1},
        {"alternating textures", 50, true, false, true, 51},
        {"a layer in the middle", 50, false, true, true, 3},
        {"collecting off", 50, false, false, false, 51},
        // A full run is drawn and a new one started.
        {"more than one run holds", (int)kCCQuadBatchCapacity + 10, false, false, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCNode* root = CCNode::create();
        for (int i = 0; i < c.sprites; i++)
        {
            if (c.layerInMiddle && i == c.sprites / 2)
            {
                root->addChild(CCLayerColor::create(ccc4(0, 0, 0, 255), 1, 1));
            }
            root->addChild(rect(c.alternate && i % 2 ? other : white, (float)(i % 60), 10, 4, 4, kGreen));
        }
        // The last sprite is on screen: the final partial run was drawn.
        root->addChild(rect(white, 50, 50, 4, 4, kBlue));
        unsigned int draws = 0;
        render(root, c.collect, &draws);
        EXPECT_EQ(draws, c.draws);
        EXPECT_PIXEL_NEAR(pixel(52, 52), 0, 0, 255, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(2, 12), 0, 255, 0, 255, 1);
    }
}

TEST_F(SpriteAutoBatchTest, ACustomProgramIsNeverCollected)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    for (int i = 0; i < 4; i++)
    {
        CCSprite* sprite = rect(texture, (float)(i * 10), 10, 8, 8, kGreen);
        // A built-in program other than the plain one.
        sprite->setShaderProgram(
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
        root->addChild(sprite);
    }
    unsigned int draws = 0;
    render(root, true, &draws);
    EXPECT_EQ(draws, 4u);
    EXPECT_PIXEL_NEAR(pixel(34, 14), 0, 255, 0, 255, 1);
}

#ifdef KESTREL_GL_PENDING_CHECK
TEST_F(SpriteAutoBatchTest, DrawingDirectlyWhileQuadsWaitAbortsInDebugBuilds)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            CCSprite* sprite = rect(texture, 0, 0, 8, 8, kGreen);
            sprite->draw();
            glClear(GL_COLOR_BUFFER_BIT);
        },
        "glClear with 1 sprite quads not drawn yet");
    // The same for a frame whose start still waits for its first GL work.
    EXPECT_DEATH(
        {
            ccGLSetFrameStart([] {});
            glClear(GL_COLOR_BUFFER_BIT);
        },
        "glClear before the frame started");
}
#endif

// A grid on a parent: what is drawn before the parent stays out of the grid, what the parent's
// children draw goes through it, what comes after is drawn over it.
class SpriteAutoBatchGridTest : public SpriteAutoBatchTest
{
protected:
    void SetUp() override
    {
        SpriteAutoBatchTest::SetUp();
        if (!view)
        {
            return;
        }
        frames.reset(new gltest::ViewDirector(view, kViewSize, kViewSize));
        director = frames->director();
    }

    void TearDown() override
    {
        frames.reset();
        SpriteAutoBatchTest::TearDown();
    }

    std::unique_ptr<gltest::ViewDirector> frames;
    CCDirector* director = NULL;
};

TEST_F(SpriteAutoBatchGridTest, AGridOnAParentTakesOnlyItsChildren)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(
        writePng("gridwhite.png", Picture(8, 8, kWhite)).c_str());
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();
    auto rectOf = [&](float x, float y, float w, float h, const RGBA& c)
    {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(ccp(x, y));
        sprite->setScaleX(w / 8);
        sprite->setScaleY(h / 8);
        sprite->setColor(ccc3(c.r, c.g, c.b));
        return sprite;
    };

    CCScene* scene = CCScene::create();
    scene->addChild(rectOf(4, 16, 16, 16, kRed));
    CCNode* parent = CCNode::create();
    parent->addChild(rectOf(40, 16, 16, 16, kBlue));
    scene->addChild(parent);
    scene->addChild(rectOf(40, 40, 8, 8, kGreen));
    director->runWithScene(scene);

    // A one-cell grid mirrored left to right.
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(1, 1));
    ASSERT_NE(grid, nullptr);
    for (int i = 0; i <= 1; i++)
    {
        for (int j = 0; j <= 1; j++)
        {
            grid->setVertex(ccp(i, j), grid->originalVertex(ccp(1 - i, j)));
        }
    }
    parent->setGrid(grid);
    grid->setActive(true);

    for (bool collect : {false, true})
    {
        SCOPED_TRACE(collect ? "collected" : "one by one");
        ccQuadBatchSetEnabled(collect);
        director->mainLoop();
        // Blue mirrored to x 8..24, over red; red alone at 4..8; blue's own place empty.
        EXPECT_PIXEL_NEAR(pixel(6, 24), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(12, 24), 0, 0, 255, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(48, 24), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(44, 44), 0, 255, 0, 255, 1);
    }
}

// The frame starts with its first GL work, whatever state that work finds: a scissor box or write
// masks left set do not keep the screen from being cleared whole, and are left as they were.
using FrameStartTest = SpriteAutoBatchGridTest;

TEST_F(FrameStartTest, TheWholeScreenIsClearedWhateverStateTheFirstGLWorkFinds)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    CCScene* scene = CCScene::create();
    CCSprite* cover = rect(texture, 0, 0, kViewSize, kViewSize, kRed);
    scene->addChild(cover);
    director->runWithScene(scene);
    director->mainLoop();
    director->mainLoop();
    EXPECT_PIXEL_NEAR(pixel(32, 32), 255, 0, 0, 255, 1);

    cover->setVisible(false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    director->mainLoop();
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_PIXEL_NEAR(pixel(32, 32), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(4, 4), 0, 0, 0, 255, 0);
    EXPECT_TRUE(scissor);
    EXPECT_EQ(box[2], 8);
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
}

} // namespace
