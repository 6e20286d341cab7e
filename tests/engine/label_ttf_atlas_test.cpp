// Labels drawing their glyphs from the shared glyph atlas: what they draw against their own
// texture, when the texture is made and what it holds, batching, and glyphs leaving the atlas.
#include "CCDirector.h"
#include "CCImage.h"
#include "gl_support.h"
#include "label_nodes/CCGlyphAtlas.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "node_test_support.h"
#include "platform/CCTextGlyphs.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{
const int kViewSize = 128;

// A label that tells whether it holds a texture without asking for one.
class ProbeLabel : public CCLabelTTF
{
public:
    static ProbeLabel* create(const char* text, const char* font, float size)
    {
        ProbeLabel* label = new ProbeLabel();
        label->autorelease();
        return label->initWithString(text, font, size) ? label : nullptr;
    }
    CCTexture2D* held() const { return m_pobTexture; }
};

// How many glyph bitmaps cover each pixel of a text's image (rows from the top).
class OverlapSink : public CCTextGlyphSink
{
public:
    void begin(int w, int h) override
    {
        width = w;
        height = h;
        count.assign((size_t)w * h, 0);
    }
    bool wantsBitmap(const void*, unsigned int) override { return true; }
    void bitmap(const void*, unsigned int, const CCTextGlyphBitmap& b) override { m_last = b; }
    void place(const void*, unsigned int, int originX, int baseline) override
    {
        for (int row = 0; row < m_last.rows; row++)
        {
            for (int col = 0; col < m_last.width; col++)
            {
                const unsigned char* src = m_last.buffer + (long)row * m_last.pitch;
                bool covered = m_last.mono ? (src[col >> 3] & (0x80 >> (col & 7))) != 0 : src[col] != 0;
                int x = originX + m_last.left + col, y = baseline - m_last.top + row;
                if (covered && x >= 0 && x < width && y >= 0 && y < height)
                {
                    count[(size_t)y * width + x]++;
                }
            }
        }
    }
    int width = 0, height = 0;
    std::vector<int> count;

private:
    CCTextGlyphBitmap m_last = {};
};

class LabelAtlasTest : public nodetest::NodeTest
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(kViewSize, kViewSize);
        GLTEST_REQUIRE_VIEW(m_pView);
    }

    // The frame after drawing the node at (x, y) from its bottom-left corner, on black or grey.
    std::vector<unsigned char> drawn(CCNode* node, int x = 4, int y = 4, float background = 0)
    {
        gltest::pixelProjection(kViewSize, kViewSize);
        glClearColor(background, background, background, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->setAnchorPoint(ccp(0, 0));
        node->setPosition(ccp((float)x, (float)y));
        node->visit();
        std::vector<unsigned char> pixels((size_t)kViewSize * kViewSize * 4);
        EXPECT_TRUE(m_pView->readPixels(0, 0, kViewSize, kViewSize, pixels.data()));
        return pixels;
    }

    CCEGLView* m_pView = nullptr;
};

int maxChannelDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, size_t at)
{
    int most = 0;
    for (int k = 0; k < 3; k++)
    {
        most = std::max(most, std::abs((int)a[at + k] - (int)b[at + k]));
    }
    return most;
}
} // namespace

// A label drawn from the atlas equals the same label drawn from its own texture, except where two
// glyphs' pixels overlap: the texture holds the larger coverage there, the quads blend both. For
// coverages a >= b the quads give a + b(1 - a) instead of a, at most a quarter more (a = b = 0.5).
TEST_F(LabelAtlasTest, DrawnFromTheAtlasAsFromItsTextureSaveWhereGlyphsOverlap)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* font;
        float size;
        bool flipX, flipY;
        ccColor3B colour, fill;
        GLubyte opacity;
        CCSize dimensions;
        CCTextAlignment alignment;
        bool overlaps; // the text has glyphs whose pixels overlap
    };
    const ccColor3B white = ccc3(255, 255, 255);
    const Case cases[] = {
        {"plain", "Hello, 123", "Arial", 20, false, false, white, white, 255, CCSizeZero,
         kCCTextAlignmentLeft, false},
        {"tinted, faded", "Tinted text", "Arial", 18, false, false, ccc3(255, 128, 0), white, 160, CCSizeZero,
         kCCTextAlignmentLeft, false},
        {"fill colour", "Fill 42", "Times New Roman", 22, false, false, white, ccc3(40, 200, 90), 255,
         CCSizeZero, kCCTextAlignmentLeft, false},
        {"flipped both ways", "Flip gy", "Arial", 20, true, true, white, white, 255, CCSizeZero,
         kCCTextAlignmentLeft, false},
        {"two lines in dimensions, glyphs cut", "Wrapped words\nand more", "Arial", 20, false, false, white,
         white, 255, CCSizeMake(70, 30), kCCTextAlignmentCenter, false},
        {"italic, overlapping", "fjfAVfy", "Arial-ItalicMT", 30, false, false, white, white, 255, CCSizeZero,
         kCCTextAlignmentLeft, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeLabel* labels[2];
        for (ProbeLabel*& label : labels)
        {
            label = ProbeLabel::create(c.text, c.font, c.size);
            ASSERT_NE(nullptr, label);
            label->setDimensions(c.dimensions);
            label->setHorizontalAlignment(c.alignment);
            label->setFontFillColor(c.fill);
            label->setFlipX(c.flipX);
            label->setFlipY(c.flipY);
            label->setColor(c.colour);
            label->setOpacity(c.opacity);
        }
        ASSERT_NE(nullptr, labels[1]->getTexture());
        std::vector<unsigned char> atlas = drawn(labels[0]);
        std::vector<unsigned char> own = drawn(labels[1]);
        EXPECT_EQ(nullptr, labels[0]->held());

        OverlapSink overlap;
        ccFontDefinition* definition = labels[0]->getTextDefinition();
        ASSERT_TRUE(ccTextLayoutGlyphs(c.text, (int)c.dimensions.width, (int)c.dimensions.height,
                                       ccImageTextAlign(definition->m_alignment, definition->m_vertAlignment),
                                       c.font, definition->m_fontSize, overlap));
        delete definition;
        ASSERT_EQ(overlap.width, (int)labels[0]->getContentSize().width);
        ASSERT_EQ(overlap.height, (int)labels[0]->getContentSize().height);

        int lit = 0, differing = 0, overlapping = 0, most = 0;
        for (int y = 0; y < kViewSize; y++)
        {
            for (int x = 0; x < kViewSize; x++)
            {
                size_t at = ((size_t)y * kViewSize + x) * 4;
                lit += own[at] > 40 || own[at + 1] > 40 || own[at + 2] > 40;
                // The image pixel under (x, y), mirrored as the label is.
                int ix = x - 4, iy = overlap.height - 1 - (y - 4);
                if (c.flipX)
                {
                    ix = overlap.width - 1 - ix;
                }
                if (c.flipY)
                {
                    iy = overlap.height - 1 - iy;
                }
                bool inImage = ix >= 0 && ix < overlap.width && iy >= 0 && iy < overlap.height;
                bool twoGlyphs = inImage && overlap.count[(size_t)iy * overlap.width + ix] > 1;
                overlapping += twoGlyphs && own[at] + own[at + 1] + own[at + 2] > 0;
                int diff = maxChannelDifference(atlas, own, at);
                if (diff == 0)
                {
                    continue;
                }
                differing++;
                most = std::max(most, diff);
                EXPECT_TRUE(twoGlyphs) << "pixel (" << x << ", " << y << ") differs by " << diff;
                // Quads blend once more: never darker, at most a quarter of full brightness more.
                for (int k = 0; k < 3; k++)
                {
                    EXPECT_GE(atlas[at + k], own[at + k]);
                }
                EXPECT_LE(diff, 64 + 1);
            }
        }
        EXPECT_GT(lit, 30);
        if (c.overlaps)
        {
            EXPECT_GT(overlapping, 0) << "the text was meant to have overlapping glyphs";
            EXPECT_GT(differing, 0);
        }
        else
        {
            EXPECT_EQ(0, differing) << "most " << most;
        }
    }
}

// Between pixels or scaled, filtering mixes neighbouring texels. The quads reach one texel past
// their glyphs, so they filter as the texture does (to rounding), except where the filtered pixels
// of two glyphs meet (blended once more, a quarter at most), and at the label's outermost pixels:
// the texture repeats its edge texels where the atlas has transparent ones, so where a glyph
// touches or is cut by the label's edge those pixels differ by up to half the edge texel.
TEST_F(LabelAtlasTest, BetweenPixelsOnlyTheEdgesOfTheLabelDifferBeyondRounding)
{
    struct Case
    {
        const char* name;
        const char* text;
        float x, y, scale;
        CCSize dimensions;
        // Largest differences allowed inside and at the edge.
        int inside, atEdge;
    };
    const Case cases[] = {
        {"between pixels", "Hello, 123", 4.3f, 4.6f, 1, CCSizeZero, 2, 2},
        {"scaled", "Hello, 123", 4, 4, 1.5f, CCSizeZero, 2, 2},
        {"descenders on the bottom edge, scaled", "Tygjq", 4.5f, 4.5f, 1.3f, CCSizeZero, 65, 128},
        {"glyphs cut by the dimensions", "Wrapped words\nand more", 4.5f, 4.5f, 1, CCSizeMake(70, 30), 65,
         128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> frames[2];
        CCSize size;
        for (int own = 0; own < 2; own++)
        {
            CCLabelTTF* label = CCLabelTTF::create(c.text, "Arial", 20);
            ASSERT_NE(nullptr, label);
            label->setDimensions(c.dimensions);
            if (own)
            {
                label->getTexture();
            }
            label->setScale(c.scale);
            gltest::pixelProjection(kViewSize, kViewSize);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            label->setAnchorPoint(ccp(0, 0));
            label->setPosition(ccp(c.x, c.y));
            label->visit();
            frames[own].resize((size_t)kViewSize * kViewSize * 4);
            ASSERT_TRUE(m_pView->readPixels(0, 0, kViewSize, kViewSize, frames[own].data()));
            size = label->getContentSize();
        }
        const float right = c.x + size.width * c.scale, top = c.y + size.height * c.scale;
        int inside = 0, atEdge = 0;
        for (int y = 0; y < kViewSize; y++)
        {
            for (int x = 0; x < kViewSize; x++)
            {
                int diff = maxChannelDifference(frames[0], frames[1], ((size_t)y * kViewSize + x) * 4);
                const float cx = x + 0.5f, cy = y + 0.5f;
                bool edge = std::min(std::min(std::abs(cx - c.x), std::abs(cx - right)),
                                     std::min(std::abs(cy - c.y), std::abs(cy - top))) < 1.0f;
                (edge ? atEdge : inside) = std::max(edge ? atEdge : inside, diff);
            }
        }
        RecordProperty(std::string(c.name) + " inside", inside);
        RecordProperty(std::string(c.name) + " at the edge", atEdge);
        EXPECT_LE(inside, c.inside);
        EXPECT_LE(atEdge, c.atEdge);
    }
}

// Asked for, the texture holds exactly the pixels a texture rendered from the label's settings
// has, and from then on the label draws from its texture.
TEST_F(LabelAtlasTest, TextureMadeOnDemandHoldsTheTextsPixelsAndStays)
{
    ProbeLabel* label = ProbeLabel::create("On demand, 7", "Arial", 19);
    ASSERT_NE(nullptr, label);
    label->setFontFillColor(ccc3(250, 120, 30));
    const CCSize size = label->getContentSize();
    const ccBlendFunc blend = label->getBlendFunc();
    drawn(label);
    ASSERT_EQ(nullptr, label->held());

    CCTexture2D* texture = label->getTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, label->held());
    ccFontDefinition* definition = label->getTextDefinition();
    CCTexture2D reference;
    ASSERT_TRUE(reference.initWithString(label->getString(), definition));
    delete definition;
    EXPECT_EQ(reference.getPixelsWide(), texture->getPixelsWide());
    EXPECT_EQ(reference.getPixelsHigh(), texture->getPixelsHigh());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(size.width, label->getContentSize().width);
    EXPECT_EQ(size.height, label->getContentSize().height);
    EXPECT_EQ(blend.src, label->getBlendFunc().src);
    EXPECT_EQ(blend.dst, label->getBlendFunc().dst);

    // Copied as they are (no blending): the same bytes.
    auto copied = [&](CCTexture2D* t)
    {
        gltest::pixelProjection(kViewSize, kViewSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        t->drawAtPoint(ccp(3, 5));
        std::vector<unsigned char> pixels((size_t)kViewSize * kViewSize * 4);
        EXPECT_TRUE(m_pView->readPixels(0, 0, kViewSize, kViewSize, pixels.data()));
        return pixels;
    };
    EXPECT_TRUE(copied(texture) == copied(&reference));

    label->setString("Changed");
    EXPECT_NE(nullptr, label->held());
}

// Plain labels draw nothing of their own: a row of them is one draw, and none gets a texture.
// Stroked text, a program or blend function of the label's own, or a partial rectangle draw from
// the label's texture.
TEST_F(LabelAtlasTest, LabelsDrawTogetherUnlessTheyNeedTheirTexture)
{
    CCNode* root = CCNode::create();
    std::vector<ProbeLabel*> labels;
    for (int i = 0; i < 20; i++)
    {
        ProbeLabel* label = ProbeLabel::create(("row " + std::to_string(i)).c_str(), "Arial", 12);
        ASSERT_NE(nullptr, label);
        label->setPosition(ccp((float)(i % 4) * 30, (float)(i / 4) * 14));
        root->addChild(label);
        labels.push_back(label);
    }
    gltest::pixelProjection(kViewSize, kViewSize);
    unsigned int before = g_uNumberOfDraws;
    root->visit();
    EXPECT_EQ(1u, g_uNumberOfDraws - before);
    for (ProbeLabel* label : labels)
    {
        EXPECT_EQ(nullptr, label->held());
    }

    struct Case
    {
        const char* name;
        void (*change)(CCLabelTTF*);
    };
    const Case cases[] = {
        {"stroke", [](CCLabelTTF* l) { l->enableStroke(ccc3(255, 0, 0), 2); }},
        {"shadow", [](CCLabelTTF* l) { l->enableShadow(CCSizeMake(2, -2), 0.5f, 0); }},
        {"multiplying blend",
         [](CCLabelTTF* l) {
             l->setBlendFunc({GL_DST_COLOR, GL_ZERO});
         }},
        {"program of its own",
         [](CCLabelTTF* l)
         {
             l->setShaderProgram(
                 CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureA8Color));
         }},
        {"part of the rectangle", [](CCLabelTTF* l) { l->setTextureRect(CCRectMake(2, 2, 10, 8)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One label asked for its texture before the change, one after: both draw the same.
        ProbeLabel* label = ProbeLabel::create("Own 12", "Arial", 20);
        ProbeLabel* reference = ProbeLabel::create("Own 12", "Arial", 20);
        ASSERT_NE(nullptr, label);
        ASSERT_NE(nullptr, reference);
        reference->getTexture();
        c.change(label);
        c.change(reference);
        ccBlendFunc blend = label->getBlendFunc();
        CCSize size = label->getContentSize();
        std::vector<unsigned char> pixels = drawn(label, 4, 4, 0.5f);
        EXPECT_NE(nullptr, label->held());
        EXPECT_EQ(blend.src, label->getBlendFunc().src);
        EXPECT_EQ(blend.dst, label->getBlendFunc().dst);
        EXPECT_EQ(size.width, label->getContentSize().width);
        EXPECT_EQ(size.height, label->getContentSize().height);
        EXPECT_TRUE(pixels == drawn(reference, 4, 4, 0.5f));
        int shown = 0;
        for (size_t at = 0; at < pixels.size(); at++)
        {
            shown += at % 4 != 3 && std::abs(pixels[at] - 128) > 1;
        }
        EXPECT_GT(shown, 30);
    }
}

namespace
{
class LabelAtlasFrameTest : public LabelAtlasTest
{
protected:
    void SetUp() override
    {
        LabelAtlasTest::SetUp();
        if (m_pView)
        {
            m_frames.reset(new gltest::ViewDirector(m_pView, kViewSize, kViewSize));
        }
    }
    void TearDown() override
    {
        m_frames.reset();
        LabelAtlasTest::TearDown();
    }
    std::unique_ptr<gltest::ViewDirector> m_frames;
};
} // namespace

// When the pages are full, the page drawn from least recently makes room, and a label whose
// glyphs it held places them again when next drawn; so does every label after a purge.
TEST_F(LabelAtlasFrameTest, GlyphsLeavingTheAtlasArePlacedAgain)
{
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = CCScene::create();
    ProbeLabel* kept = ProbeLabel::create("Held 0123", "Arial", 24);
    ProbeLabel* reference = ProbeLabel::create("Held 0123", "Arial", 24);
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, reference);
    // Held across the frames, which empty the autorelease pool.
    kept->retain();
    reference->retain();
    reference->getTexture();
    kept->setAnchorPoint(ccp(0, 0));
    kept->setPosition(ccp(2, 2));
    scene->addChild(kept);
    director->runWithScene(scene);
    director->mainLoop();

    CCGlyphAtlas* atlas = CCGlyphAtlas::sharedGlyphAtlas();
    const unsigned int generation = atlas->generation();
    // Large glyphs of many sizes, each size for one frame, until a page is emptied; the kept
    // label is out of the scene meanwhile, so its page is the least recently drawn.
    kept->removeFromParent();
    const char* glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int frames = 0;
    for (int size = 90; atlas->generation() == generation && size < 400; size += 3, frames++)
    {
        CCLabelTTF* filler = CCLabelTTF::create(glyphs, "Arial", (float)size);
        ASSERT_NE(nullptr, filler);
        scene->addChild(filler);
        director->mainLoop();
        filler->removeFromParent();
    }
    ASSERT_NE(generation, atlas->generation()) << "no page was emptied after " << frames << " frames";
    EXPECT_EQ(CCGlyphAtlas::kMaxPages, atlas->pageCount());

    auto matchesReference = [&]
    {
        std::vector<unsigned char> fromAtlas = drawn(kept);
        std::vector<unsigned char> fromTexture = drawn(reference);
        EXPECT_EQ(nullptr, kept->held());
        EXPECT_TRUE(fromAtlas == fromTexture);
    };
    matchesReference();
    CCGlyphAtlas::purgeSharedGlyphAtlas();
    matchesReference();
    kept->release();
    reference->release();
}
