// The texture atlas's quad operations and drawing, and the batch node's bookkeeping: atlas
// indices in drawing order, growth, removal, and children it cannot draw.
#include "sprite_support.h"

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTextureAtlas.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace spritetest;

namespace
{

// A quad whose bottom-left vertex x identifies it.
ccV3F_C4B_T2F_Quad quadTagged(float tag)
{
    ccV3F_C4B_T2F_Quad q;
    // Zero every field first so that two quads differ only in their tag; a tag of 0 is then the
    // same as an untouched quad's x.
    memset(&q, 0, sizeof(q));
    q.bl.vertices.x = tag;
    return q;
}

// Reads each quad's tag back, in atlas order, for the quads in use only (getTotalQuads, not the
// capacity); the float x is cut to an int.
std::vector<int> tags(CCTextureAtlas* atlas)
{
    std::vector<int> out;
    ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (unsigned int i = 0; i < atlas->getTotalQuads(); i++)
    {
        out.push_back((int)quads[i].bl.vertices.x);
    }
    return out;
}

class TextureAtlasTest : public SpriteTest
{
protected:
    CCTexture2D* whiteTexture()
    {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(
            writePng("white.png", Picture(4, 4, kWhite)).c_str());
        if (texture)
        {
            texture->setAliasTexParameters();
        }
        return texture;
    }
};

TEST_F(TextureAtlasTest, QuadOperationsKeepTheOrderTheySay)
{
    // Nothing here draws and no view is required, so the texture is left without image data.
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 4);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 4u);

    for (int i = 0; i < 4; i++)
    {
        ccV3F_C4B_T2F_Quad q = quadTagged((float)i);
        // Appending at the current total fills the capacity of 4 in order 0, 1, 2, 3.
        atlas->insertQuad(&q, atlas->getTotalQuads());
    }
    EXPECT_EQ(tags(atlas), (std::vector<int>{0, 1, 2, 3}));

    // Moves the quad at index 0 to index 2 and shifts the two between down by one: {0,1,2,3}
    // becomes {1,2,0,3}.
    atlas->insertQuadFromIndex(0, 2);
    EXPECT_EQ(tags(atlas), (std::vector<int>{1, 2, 0, 3}));
    // The same the other way: the quad at 3 (tag 3) goes to the front and the rest shift up,
    // giving {3,1,2,0}.
    atlas->insertQuadFromIndex(3, 0);
    EXPECT_EQ(tags(atlas), (std::vector<int>{3, 1, 2, 0}));
    // Moves the block of two starting at 0 ({3,1}) to start at 2, so {2,0} slides down: {2,0,3,1}.
    atlas->moveQuadsFromIndex(0, 2, 2);
    EXPECT_EQ(tags(atlas), (std::vector<int>{2, 0, 3, 1}));
    // Moving the block at 2 back to 0 undoes the step above exactly.
    atlas->moveQuadsFromIndex(2, 2, 0);
    EXPECT_EQ(tags(atlas), (std::vector<int>{3, 1, 2, 0}));

    // Removing index 1 (tag 1) closes the gap: {3,2,0}.
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(tags(atlas), (std::vector<int>{3, 2, 0}));
    // Removes two quads starting at index 0, leaving tag 0 alone.
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(tags(atlas), (std::vector<int>{0}));

    // Growing keeps the quads; shrinking cuts them.
    ccV3F_C4B_T2F_Quad more[3] = {quadTagged(7), quadTagged(8), quadTagged(9)};
    // Growing to 6 leaves room for three more; inserting them at 0 pushes tag 0 to index 3.
    ASSERT_TRUE(atlas->resizeCapacity(6));
    atlas->insertQuads(more, 0, 3);
    EXPECT_EQ(tags(atlas), (std::vector<int>{7, 8, 9, 0}));
    // Shrinking to 2 drops indices 2 and 3 (tags 9 and 0) and lowers the total to 2.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(tags(atlas), (std::vector<int>{7, 8}));
    ccV3F_C4B_T2F_Quad late = quadTagged(5);
    // updateQuad overwrites in place and shifts nothing.
    atlas->updateQuad(&late, 1);
    EXPECT_EQ(tags(atlas), (std::vector<int>{7, 5}));

    // Out of range: refused, nothing changes (where assertions do not stop the process).
#ifdef NDEBUG
    atlas->insertQuad(&late, 5);
    atlas->removeQuadAtIndex(9);
    atlas->removeQuadsAtIndex(1, 5);
    atlas->updateQuad(&late, 2);
    EXPECT_EQ(tags(atlas), (std::vector<int>{7, 5}));
#endif

    // Emptying the atlas keeps its capacity.
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(atlas->getCapacity(), 2u);
}

TEST_F(TextureAtlasTest, DrawsTheQuadsInUseIncludingThoseBeyondWhat16BitIndicesReach)
{
    GLTEST_REQUIRE_VIEW(view);
    CCTexture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    // drawQuads is called directly, outside any node, so the test binds the program and sets its
    // built-in uniforms itself.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);

    // More quads than one draw call can index; all collapsed but three, one near each end and
    // one past the first 16384.
    const unsigned int count = kCCTextureAtlasMaxQuadsPerDraw + 10;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, count);
    ASSERT_NE(atlas, nullptr);
    ccV3F_C4B_T2F_Quad empty;
    memset(&empty, 0, sizeof(empty));
    // Zeroed quads put all four vertices at the origin and cover no pixel, so only the three
    // squares below show.
    for (unsigned int i = 0; i < count; i++)
    {
        atlas->updateQuad(&empty, i);
    }

    // An 8x8 square at x, y in one colour; the texture is white, so the vertex colour is what
    // appears.
    auto square = [](float x, float y, GLubyte r, GLubyte g, GLubyte b)
    {
        ccV3F_C4B_T2F_Quad q;
        ccColor4B c = {r, g, b, 255};
        q.bl = {vertex3(x, y, 0), c, tex2(0, 1)};
        q.br = {vertex3(x + 8, y, 0), c, tex2(1, 1)};
        q.tl = {vertex3(x, y + 8, 0), c, tex2(0, 0)};
        q.tr = {vertex3(x + 8, y + 8, 0), c, tex2(1, 0)};
        return q;
    };
    ccV3F_C4B_T2F_Quad a = square(4, 4, 255, 0, 0);
    ccV3F_C4B_T2F_Quad b = square(20, 4, 0, 255, 0);
    ccV3F_C4B_T2F_Quad c = square(36, 4, 0, 0, 255);
    atlas->updateQuad(&a, 1);
    // This index lies past the first kCCTextureAtlasMaxQuadsPerDraw quads: green shows only if
    // drawing goes on beyond the first call; blue at count - 1 checks the very last quad.
    atlas->updateQuad(&b, kCCTextureAtlasMaxQuadsPerDraw + 1);
    atlas->updateQuad(&c, count - 1);

    program->use();
    program->setUniformsForBuiltins();
    atlas->drawQuads();
    EXPECT_PIXEL_NEAR(pixel(8, 8), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(24, 8), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(40, 8), 0, 0, 255, 255, 0);

    // A change after the first upload is drawn; a range draws only its quads.
    ccV3F_C4B_T2F_Quad moved = square(20, 30, 255, 255, 0);
    // Changed after the atlas has already been drawn once, so the new quad must be uploaded again
    // to show.
    atlas->updateQuad(&moved, kCCTextureAtlasMaxQuadsPerDraw + 1);
    clear();
    // Draws quads kCCTextureAtlasMaxQuadsPerDraw to that plus 3, which holds the moved yellow
    // square but not index 1 or count - 1; green's old place stays empty because that quad moved.
    atlas->drawNumberOfQuads(4, kCCTextureAtlasMaxQuadsPerDraw);
    EXPECT_PIXEL_NEAR(pixel(24, 34), 255, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(24, 8), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(8, 8), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(pixel(40, 8), 0, 0, 0, 255, 0);
}

// Two 1x1 white textures as separate objects, so a sprite of other has a texture of its own that
// the batch node must refuse.
class SpriteBatchNodeTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        texture = new CCTexture2D();
        texture->autorelease();
        other = new CCTexture2D();
        other->autorelease();
        const unsigned char white[4] = {255, 255, 255, 255};
        // Image data is given only when a view exists; every test below checks for the view first.
        if (view)
        {
            texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSizeMake(1, 1));
            other->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSizeMake(1, 1));
        }
    }

    CCSprite* sprite(int tag)
    {
        CCSprite* s = CCSprite::createWithTexture(texture, CCRectMake(0, 0, 1, 1));
        s->setTag(tag);
        return s;
    }

    // Tags of the descendants in atlas order, each checked against its own atlas index.
    std::vector<int> order(CCSpriteBatchNode* batch)
    {
        std::vector<int> out;
        CCArray* descendants = batch->getDescendants();
        for (unsigned int i = 0; i < descendants->count(); i++)
        {
            CCSprite* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            // A sprite's atlas index must equal its place among the descendants, and it must point
            // at this batch node.
            EXPECT_EQ(s->getAtlasIndex(), i) << "tag " << s->getTag();
            EXPECT_EQ(s->getBatchNode(), batch);
            out.push_back(s->getTag());
        }
        // No quads left over beyond the descendants.
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), descendants->count());
        return out;
    }

    CCTexture2D* texture = NULL;
    CCTexture2D* other = NULL;
};

TEST_F(SpriteBatchNodeTest, AtlasIndicesFollowTheDrawingOrderOfTheWholeTree)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 2);
    CCSprite* a = sprite(1);
    CCSprite* b = sprite(2);
    CCSprite* c = sprite(3);
    // a and c share z 5, so they keep the order they were added in.
    batch->addChild(a, 5);
    batch->addChild(b, -1);
    batch->addChild(c, 5);
    // Children below and above a batched sprite, and below one of those.
    CCSprite* a1 = sprite(11);
    CCSprite* a2 = sprite(12);
    CCSprite* a21 = sprite(121);
    a->addChild(a1, 1);
    a->addChild(a2, -2);
    a2->addChild(a21, -1);
    // Added before the parent joins: comes along with it.
    CCSprite* d = sprite(4);
    CCSprite* d1 = sprite(41);
    d->addChild(d1, -1);
    batch->addChild(d, 0);
    // The atlas grew past its capacity of 2.
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 8u);

    batch->sortAllChildren();
    // Batch children by z are b(-1), d(0), a(5), c(5); d1 (z -1) comes before d, and inside a, a2
    // (-2) with a21 (-1) before it comes first, then a, then a1 (1): 2, 41, 4, 121, 12, 1, 11, 3.
    EXPECT_EQ(order(batch), (std::vector<int>{2, 41, 4, 121, 12, 1, 11, 3}));

    // Reordering inside a batched sprite and among the batch node's children.
    a->reorderChild(a1, -5);
    batch->reorderChild(b, 9);
    batch->sortAllChildren();
    // a1 at -5 now comes before a2 inside a, and b at 9 moves after c: 41, 4 | 11, 121, 12, 1 | 3
    // | 2.
    EXPECT_EQ(order(batch), (std::vector<int>{41, 4, 11, 121, 12, 1, 3, 2}));

    // Removing a sprite takes its subtree's quads out; they draw themselves again.
    batch->removeChild(a, true);
    EXPECT_EQ(order(batch), (std::vector<int>{41, 4, 3, 2}));
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(a21->getBatchNode(), nullptr);
    EXPECT_EQ(a21->getAtlasIndex(), CCSpriteIndexNotInitialized);

    // Inside a batched sprite too.
    d->removeChild(d1, true);
    // The remaining indices are renumbered 0 to 2.
    EXPECT_EQ(order(batch), (std::vector<int>{4, 3, 2}));

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(order(batch), std::vector<int>());
    EXPECT_EQ(d->getBatchNode(), nullptr);
}

// The drawing order of a tree: children below zero before their parent, the rest after it.
void treeOrder(CCNode* node, bool isBatch, std::vector<int>* out)
{
    CCArray* children = node->getChildren();
    // A node without children may have no children array at all.
    unsigned int n = children ? children->count() : 0;
    unsigned int i = 0;
    for (; i < n && static_cast<CCNode*>(children->objectAtIndex(i))->getZOrder() < 0; i++)
    {
        treeOrder(static_cast<CCNode*>(children->objectAtIndex(i)), false, out);
    }
    if (!isBatch)
    {
        out->push_back(node->getTag());
    }
    for (; i < n; i++)
    {
        treeOrder(static_cast<CCNode*>(children->objectAtIndex(i)), false, out);
    }
}

TEST_F(SpriteBatchNodeTest, RandomEditsKeepQuadsAndIndicesInDrawingOrder)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 1);
    std::vector<CCSprite*> members;
    // A fixed seed makes every run take the same 400 steps.
    std::mt19937 random(1234);
    auto pick = [&](size_t n) { return (size_t)(random() % n); };
    int nextTag = 1;

    for (int step = 0; step < 400; step++)
    {
        // Values 0 to 4 add, 5 and 6 reorder, 7 removes and 8 and 9 move; with no members left, it
        // always adds.
        unsigned int op = random() % 10;
        if (op < 5 || members.empty())
        {
            // A new sprite under the batch node or under a batched sprite, somewhere of its own.
            CCSprite* s = sprite(nextTag++);
            s->setPosition(ccp((float)(nextTag % 50), (float)(nextTag / 50)));
            // An odd op puts the sprite under the batch node, an even one under a member picked at
            // random; z ranges from -2 to 2.
            CCNode* parent =
                members.empty() || op % 2 ? (CCNode*)batch : (CCNode*)members[pick(members.size())];
            parent->addChild(s, (int)(random() % 5) - 2);
            members.push_back(s);
        }
        else if (op < 7)
        {
            // Reorder a sprite among its brothers.
            CCSprite* s = members[pick(members.size())];
            s->getParent()->reorderChild(s, (int)(random() % 5) - 2);
        }
        else if (op < 8)
        {
            // Remove a sprite with its subtree.
            CCSprite* s = members[pick(members.size())];
            // Keeps only the members whose parent chain does not reach s; s itself is dropped, and
            // so is its whole subtree.
            std::vector<CCSprite*> kept;
            for (CCSprite* m : members)
            {
                CCNode* p = m;
                while (p && p != s)
                {
                    p = p->getParent();
                }
                if (!p)
                {
                    kept.push_back(m);
                }
            }
            s->removeFromParentAndCleanup(true);
            members = kept;
        }
        else
        {
            // Move one: its quad changes.
            CCSprite* s = members[pick(members.size())];
            s->setPosition(ccp((float)(random() % 60), (float)(random() % 60)));
        }

        // Checks every seventh step and the last one; the batch is visited first so reorders and
        // moves reach the atlas before it is compared.
        if (step % 7 == 0 || step == 399)
        {
            SCOPED_TRACE(step);
            batch->visit();
            std::vector<int> expected;
            treeOrder(batch, true, &expected);
            ASSERT_EQ(order(batch), expected);
            // Each quad in the atlas is the one of the sprite at that index.
            ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
            CCArray* descendants = batch->getDescendants();
            for (unsigned int i = 0; i < descendants->count(); i++)
            {
                ccV3F_C4B_T2F_Quad q = static_cast<CCSprite*>(descendants->objectAtIndex(i))->getQuad();
                // Byte-for-byte comparison, so a quad left stale by a move or sitting at the wrong
                // index fails.
                ASSERT_EQ(memcmp(&q, &quads[i], sizeof(q)), 0) << "quad " << i;
            }
        }
    }
    // The edits must not have emptied the tree.
    EXPECT_GT(batch->getDescendants()->count(), 20u);
}

TEST_F(SpriteBatchNodeTest, ChildrenItCannotDrawAreRefused)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* member = sprite(1);
    batch->addChild(member);
    CCSprite* stranger = CCSprite::createWithTexture(other, CCRectMake(0, 0, 1, 1));
    CCNode* plain = CCNode::create();

    ScopedFakeEngine scoped;
    // In debug builds each call must die with the message; with NDEBUG it returns, and the checks
    // below confirm nothing was attached.
    EXPECT_DEBUG_DEATH(batch->addChild(stranger), "handleAssert: CCSprite is not using the same texture id");
    EXPECT_DEBUG_DEATH(batch->addChild(plain), "handleAssert: CCSpriteBatchNode only supports CCSprites");
    EXPECT_DEBUG_DEATH(member->addChild(plain), "handleAssert: CCSprite only supports CCSprites as children");
#ifdef NDEBUG
    EXPECT_EQ(stranger->getParent(), nullptr);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(stranger->getBatchNode(), nullptr);
    EXPECT_EQ(order(batch), (std::vector<int>{1}));
#endif

    // A sprite already in a batch cannot join another one.
    CCSpriteBatchNode* second = CCSpriteBatchNode::createWithTexture(texture);
    // An empty pattern accepts any message.
    EXPECT_DEBUG_DEATH(second->addChild(member), "");
#ifdef NDEBUG
    EXPECT_EQ(member->getBatchNode(), batch);
    EXPECT_EQ(second->getDescendants()->count(), 0u);
#endif

    // A batch node of an image that cannot be loaded is not made.
    EXPECT_EQ(CCSpriteBatchNode::create((dir + "missing.png").c_str()), nullptr);
}

TEST_F(SpriteBatchNodeTest, ASpriteOutlivingItsBatchNodeDrawsItselfAgain)
{
    GLTEST_REQUIRE_VIEW(view);
    CCSprite* survivor = sprite(1);
    // The extra reference keeps survivor alive past the pool pop.
    survivor->retain();
    {
        // Popping this pool drains the batch node's autorelease; with nothing else holding it, it
        // is freed while survivor is still its child.
        CCPoolManager::sharedPoolManager()->push();
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
        batch->addChild(survivor);
        EXPECT_EQ(survivor->getBatchNode(), batch);
        batch->removeFromParent();
        CCPoolManager::sharedPoolManager()->pop();
    }
    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    EXPECT_EQ(survivor->getParent(), nullptr);
    survivor->setPosition(ccp(10, 10));
    // A 1x1 texture scaled 4 around its centre covers x and y 8 to 12, drawn by the sprite itself
    // now.
    survivor->setScale(4);
    survivor->visit();
    EXPECT_PIXEL_NEAR(pixel(10, 10), 255, 255, 255, 255, 0);
    survivor->release();
}

} // namespace
